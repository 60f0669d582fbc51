/*
 * Loads an XML document from a file or from text into a pugixml tree and keeps a message when that
 * fails. A file is read whole under a size limit and then takes the same path as text. Both ways
 * close the previous document first, so after a failure the reader is closed and does not go on
 * showing old content.
 */
#include "kyobjects/CKyXmlReader.h"

#include "kycore/InputFile.h"

#include "kyobjects/KyText.h"
#include "xml/KyXmlImpl.h"

#include <fstream>

CKyXmlReader::CKyXmlReader() : m_pImpl(std::make_unique<Impl>()) {}

CKyXmlReader::~CKyXmlReader() = default;

int CKyXmlReader::Init(std::u16string_view path)
{
    Close();
    const auto file = ky::toPath(path);
    std::string bytes;
    // An empty path is reported as a missing file without touching the disk.
    const kycore::InputStatus status = path.empty() ? kycore::InputStatus::Missing
                                                    : kycore::readInputFile(file, static_cast<std::size_t>(kMaxFileBytes), bytes);
    switch (status) {
    case kycore::InputStatus::Ok: break;
    case kycore::InputStatus::TooLarge: m_pImpl->error = "the file is too large"; return 0;
    case kycore::InputStatus::NotRegular: m_pImpl->error = "the path does not name a regular file"; return 0;
    case kycore::InputStatus::Missing: m_pImpl->error = "the file cannot be opened"; return 0;
    case kycore::InputStatus::CannotRead: m_pImpl->error = "the file cannot be read"; return 0;
    }
    return InitFromText(bytes);
}

int CKyXmlReader::InitFromText(std::string_view text)
{
    Close();
    if (static_cast<long long>(text.size()) > kMaxFileBytes) {
        m_pImpl->error = "the text is too large";
        return 0;
    }
    // load_buffer parses its own copy, so the caller's text, such as the local buffer in Init, may
    // go away afterwards.
    const auto result = m_pImpl->doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result || !m_pImpl->doc.document_element()) {
        m_pImpl->error = result ? "the document has no root element" : result.description();
        // pugixml can leave a partly built tree after a parse error, so it is dropped.
        m_pImpl->doc.reset();
        return 0;
    }
    m_pImpl->error.clear();
    m_pImpl->open = true;
    return 1;
}

// The error text stays, so it can still be read after closing.
void CKyXmlReader::Close()
{
    m_pImpl->doc.reset();
    m_pImpl->open = false;
}

bool CKyXmlReader::IsOpen() const
{
    return m_pImpl->open;
}

const std::string& CKyXmlReader::Error() const
{
    return m_pImpl->error;
}
