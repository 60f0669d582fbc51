// Simple measures of a written picture for tests that compare renders: its mean grey level
// (0-255) and its roughness, the sum of the grey differences of horizontal neighbours.
#pragma once

#include <QImage>

#include <cstdlib>

namespace zem::test {

inline double meanGray(const QImage& image) {
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
    return image.isNull() ? 0.0 : sum / (double(image.width()) * image.height());
}

inline double grayRoughness(const QImage& image) {
    double r = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 1; x < image.width(); ++x) r += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y)));
    return r;
}

}  // namespace zem::test
