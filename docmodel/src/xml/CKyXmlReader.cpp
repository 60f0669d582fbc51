/*
 * Loads an XML document from a file or from memory into a pugixml tree. Init reads the whole file
 * and hands its bytes to InitFromText, so both share the parsing and the root check. Each returns
 * 1 on success, or 0 with a message in Error.
 */
#include "kyobjects/CKyXmlReader.h"

#include "kyobjects/KyText.h"
#include "xml/KyXmlImpl.h"

#include <fstream>

CKyXmlReader::CKyXmlReader() : m_pImpl(std::make_unique<Impl>()) {}

CKyXmlReader::~CKyXmlReader() = default;

int CKyXmlReader::Init(std::u16string_view path)
{
    Close();
    const auto file = ky::toPath(path);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (path.empty() || ec) {
        m_pImpl->error = "the file cannot be opened";
        return 0;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > static_cast<std::uintmax_t>(kMaxFileBytes)) {
        m_pImpl->error = "the file is too large";
        return 0;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (!in || static_cast<std::uintmax_t>(in.gcount()) != size) {
        m_pImpl->error = "the file cannot be read";
        return 0;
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
    const auto result = m_pImpl->doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    // Well-formed text without a root element is also refused, and the tree is emptied again.
    if (!result || !m_pImpl->doc.document_element()) {
        m_pImpl->error = result ? "the document has no root element" : result.description();
        m_pImpl->doc.reset();
        return 0;
    }
    m_pImpl->error.clear();
    m_pImpl->open = true;
    return 1;
}

// Leaves the error text alone; only a successful load clears it.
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
