// Reads a whole XML file into memory for the library's file readers
// (CKyDoc::ReadLightingScheme and others). Files are untrusted: size is limited and a file
// that is not well-formed XML is refused. One thread at a time.
#pragma once

#include "KyVersion.h"

#include <memory>
#include <string>
#include <string_view>

class KY_EXPORT CKyXmlReader {
public:
    static constexpr long long kMaxFileBytes = 32ll << 20;

    CKyXmlReader();
    ~CKyXmlReader();
    CKyXmlReader(const CKyXmlReader&) = delete;
    CKyXmlReader& operator=(const CKyXmlReader&) = delete;

    // Reads and parses the file (UTF-16 path). Nonzero when it is well-formed XML.
    int Init(std::u16string_view path);
    // Parses text held in memory instead of a file (same rules).
    int InitFromText(std::string_view text);
    // Lets go of the document.
    void Close();
    bool IsOpen() const;
    // Why the last Init failed (empty after success).
    const std::string& Error() const;

    struct Impl;
    Impl* impl() { return m_pImpl.get(); }

private:
    std::unique_ptr<Impl> m_pImpl;
};
