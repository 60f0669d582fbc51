/*
 * Gives the picture pages stateless helpers that read a map's picture for display, turn its linked
 * and embedded flags into menu ticks and back into a reload, and supply the embed setting and file
 * filter.
 */
#include "AdvancedPictures.h"

#include "shell/PictureFileReader.h"

#include "AdvancedControls.h"
#include "shell/FileFilter.h"

#include <kyobjects/CKyImageMap.h>
#include <kyobjects/SettingsStore.h>

#include <QAction>
#include <QImage>
#include <QImageReader>

namespace zem::advanced {

QPixmap picture(const CKyImageMap& map, QSize size) {
    const QString file = QString::fromUtf16(map.PictureFile());
    if (file.isEmpty()) return {};
    PictureFileReader source(file);
    source.reader().setAutoTransform(true);
    // Reading is tried only when the source opened; a failed open or decode leaves the null image
    // tested next.
    const QImage image = source.opened() ? source.reader().read() : QImage();
    if (image.isNull()) return {};
    // The aspect ratio is kept, so a 400 x 200 picture asked for at 100 x 100 comes out 100 x 50.
    return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

int autoEmbed() { return SettingsStore().readInt(u"Embed").value_or(1); }

void tickStorage(const CKyImageMap& map, QAction* linkedAndEmbedded, QAction* linked, QAction* embedded) {
    linkedAndEmbedded->setChecked(map.Linked() && map.Embedded());
    linked->setChecked(map.Linked() && !map.Embedded());
    embedded->setChecked(!map.Linked() && map.Embedded());
}

void applyStorage(CKyImageMap& map, int linked, int embedded) {
    map.SetLinked(linked);
    map.SetEmbedded(embedded);
    const std::u16string file = map.FileName();
    if (!file.empty()) map.Load(file.c_str());
}

QString imageFilter() { return zem::qtFileFilter(QStringLiteral("Image Files|*.jpg;*.png;*.tif;*.bmp")); }

}  // namespace zem::advanced
