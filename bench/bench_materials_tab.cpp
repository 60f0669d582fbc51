// The materials tab listing 1,000 materials that each carry a stored 192 x 192 thumbnail, as the
// host lists them on Reset. Target: under 1 s. Ratio: against decoding the same thumbnails alone.
#include "BenchStats.h"
#include "host/CCPInput.h"
#include "host/CCPServices.h"
#include "materials/tabMaterials.h"

#include <kyobjects/CKyMaterial.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using benchstats::median;
using benchstats::seconds;

// Gives every material its own JPEG thumbnail once, outside the timings, then runs five rounds
// that each time a full refill of the list and, separately, a bare decode of the same bytes. The
// medians decide both the printed figures and the exit status.
int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kCount = 1000;
    // Sized once and never grown, so the addresses handed to AddItem in every run stay valid.
    std::vector<CKyMaterial> materials(kCount);
    std::vector<std::u16string> names;
    for (int i = 0; i < kCount; ++i) {
        QImage picture(192, 192, QImage::Format_RGB888);
        picture.fill(QColor::fromHsv(i % 360, 160, 200));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 99);
        CKyMaterial::SetThumbnail(&materials[i], reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                  static_cast<int>(jpeg.size()));
        // Names count down, from "Material 1000" at i = 0 to "Material 0001" at i = 999, so items
        // arrive in reverse name order; the zero padding makes text order equal number order.
        names.push_back(QStringLiteral("Material %1").arg(kCount - i, 4, 10, QLatin1Char('0')).toStdU16String());
    }
    tabMaterials tab;
    std::vector<double> resets, decodes;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Inside the timed span: from the second run on, it also pays for removing the previous
        // run's 1,000 items.
        tab.materialList->clear();
        for (int i = 0; i < kCount; ++i) tab.AddItem(names[i].c_str(), &materials[i], 0);
        resets.push_back(seconds(std::chrono::steady_clock::now() - start));
        const auto decodeStart = std::chrono::steady_clock::now();
        for (const CKyMaterial& m : materials) {
            QImage decoded;
            decoded.loadFromData(m.m_pThumbnail, m.m_ThumbnailLength, "JPEG");
        }
        decodes.push_back(seconds(std::chrono::steady_clock::now() - decodeStart));
    }
    std::printf("materials tab Reset, %d materials with 192x192 thumbnails: median %.3f s (target < 1 s)\n", kCount,
                median(resets));
    std::printf("  decoding the thumbnails alone: median %.3f s; listing / decoding = %.2f\n", median(decodes),
                median(resets) / median(decodes));
    // A median of 1 s or more gives exit status 1, so a calling script can detect the missed
    // target.
    return median(resets) < 1.0 ? 0 : 1;
}
