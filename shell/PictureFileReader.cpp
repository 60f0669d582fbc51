#include "PictureFileReader.h"

#include "kycore/InputFile.h"

#include <QFile>
#include <QFileInfo>

#include <string>

namespace zem {

namespace {

// The largest picture file the libraries read (CKyImageMap::kMaxFileBytes).
constexpr std::size_t kMaxPictureBytes = std::size_t(256) << 20;

}  // namespace

PictureFileReader::PictureFileReader(const QString& path)
{
    std::string bytes;
    if (!path.isEmpty()
        && kycore::readInputFile(QFile::encodeName(path).toStdString(), kMaxPictureBytes, bytes) == kycore::InputStatus::Ok) {
        m_bytes = QByteArray(bytes.data(), qsizetype(bytes.size()));
        m_opened = true;
    }
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    // Formats without a signature (Targa) are known by the file's suffix.
    m_reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
}

QImage PictureFileReader::read(const QString& path)
{
    PictureFileReader file(path);
    return file.opened() ? file.reader().read() : QImage();
}

}  // namespace zem
