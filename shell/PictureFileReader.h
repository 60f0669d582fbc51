// Pictures the windows show (texture previews, the viewport's texture colours, background
// pictures) read from files that come from outside: the file is read through the libraries'
// one reader of outside files (regular files only, so a pipe under a picture's name cannot
// block the window) and decoded from memory by Qt's readers, which keep to their allocation
// limit. GUI thread; the object owns the bytes for as long as its reader is used.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace zem {

class PictureFileReader {
public:
    explicit PictureFileReader(const QString& path);
    PictureFileReader(const PictureFileReader&) = delete;
    PictureFileReader& operator=(const PictureFileReader&) = delete;

    // False when the file could not be read at all (missing, not a regular file, too large).
    bool opened() const { return m_opened; }
    // The reader over the file's bytes: size(), setScaledSize(), read() as usual.
    QImageReader& reader() { return m_reader; }

    // The whole picture, or a null image when the file cannot be read or decoded.
    static QImage read(const QString& path);

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QImageReader m_reader;
    bool m_opened = false;
};

}  // namespace zem
