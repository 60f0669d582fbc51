// What the advanced editor's picture pages share: drawing a map's picture, the auto-embed setting
// and the three storage choices of a map ("Linked and Embedded", "Linked", "Embedded").
// UI thread only.
#pragma once

#include <QPixmap>
#include <QSize>

class CKyImageMap;
class QAction;

namespace zem::advanced {

// The map's picture (from PictureFile) scaled into `size`; null when it cannot be drawn.
QPixmap picture(const CKyImageMap& map, QSize size);
// The settings value "Embed" of the product's key; 1 when it is missing or unreadable.
int autoEmbed();
// Ticks the one storage item that describes the map (none for a map neither linked nor embedded).
void tickStorage(const CKyImageMap& map, QAction* linkedAndEmbedded, QAction* linked, QAction* embedded);
// Sets the map's storage and reloads it from its file (a missing file keeps the picture it has).
void applyStorage(CKyImageMap& map, int linked, int embedded);
// The picture file filter of the map dialogs.
QString imageFilter();

}  // namespace zem::advanced
