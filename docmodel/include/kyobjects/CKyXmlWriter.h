// Builds an XML document in memory and writes it to a file on Close. The library's file
// writers (CKyDoc::WriteLightingScheme and others) add their content between Init and Close.
// The file is written to a temporary file beside the target and renamed into place, so a
// failed write never destroys the previous file. One thread at a time.
#pragma once

#include "KyVersion.h"

#include <memory>
#include <string_view>

class KY_EXPORT CKyXmlWriter {
public:
    CKyXmlWriter();
    ~CKyXmlWriter();
    CKyXmlWriter(const CKyXmlWriter&) = delete;
    CKyXmlWriter& operator=(const CKyXmlWriter&) = delete;

    // Starts a document for path (UTF-16). flags: 0 (no other value is defined; others are
    // refused). indent: -1 the default indentation (two spaces), 0 none, 1 ... 16 spaces.
    // Returns nonzero when ready. The lighting tab passes (path, 0, -1).
    int Init(std::u16string_view path, int flags = 0, int indent = -1);
    // Writes the document; nonzero when the file was written. Nothing is written when no
    // content was added or Init failed. The writer can be initialised again afterwards.
    int Close();
    bool IsOpen() const;

    struct Impl;
    Impl* impl() { return m_pImpl.get(); }

private:
    std::unique_ptr<Impl> m_pImpl;
};
