/*
 * Builds an XML document in memory and writes it out in one go. Init checks its arguments and adds
 * the declaration, and nothing reaches the disk until Close, which fails if no root element was
 * added.
 */
#include "kyobjects/CKyXmlWriter.h"

#include "core/AtomicFile.h"
#include "kyobjects/KyText.h"
#include "xml/KyXmlImpl.h"

#include <sstream>

CKyXmlWriter::CKyXmlWriter() : m_pImpl(std::make_unique<Impl>()) {}

CKyXmlWriter::~CKyXmlWriter() = default;

int CKyXmlWriter::Init(std::u16string_view path, int flags, int indent)
{
    m_pImpl->doc.reset();
    m_pImpl->open = false;
    if (path.empty() || flags != 0 || indent < -1 || indent > 16)
        return 0;
    m_pImpl->path = ky::toPath(path);
    if (m_pImpl->path.filename().empty())
        return 0;
    // An indent of -1 selects two spaces. Zero is kept and makes Close write raw output without
    // line breaks.
    m_pImpl->indent = indent == -1 ? 2 : indent;
    auto decl = m_pImpl->doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    m_pImpl->open = true;
    return 1;
}

int CKyXmlWriter::Close()
{
    if (!m_pImpl->open)
        return 0;
    // Cleared first, so a second Close returns 0 even after a failure.
    m_pImpl->open = false;
    if (!m_pImpl->doc.document_element())
        return 0;
    std::ostringstream out;
    const std::string indent(static_cast<std::size_t>(m_pImpl->indent), ' ');
    const unsigned format = m_pImpl->indent > 0 ? pugi::format_indent : pugi::format_raw;
    m_pImpl->doc.save(out, indent.c_str(), format, pugi::encoding_utf8);
    const bool ok = ky::writeFileAtomically(m_pImpl->path, out.str());
    m_pImpl->doc.reset();
    return ok ? 1 : 0;
}

bool CKyXmlWriter::IsOpen() const
{
    return m_pImpl->open;
}
