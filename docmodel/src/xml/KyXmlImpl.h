// Inside the library: the pugixml documents behind CKyXmlWriter and CKyXmlReader, for the
// file readers and writers of the document model.
#pragma once

#include "kyobjects/CKyXmlReader.h"
#include "kyobjects/CKyXmlWriter.h"

#include <pugixml.hpp>

#include <filesystem>
#include <string>

struct CKyXmlWriter::Impl {
    pugi::xml_document doc;
    std::filesystem::path path;
    int indent = 2;
    bool open = false;
};

struct CKyXmlReader::Impl {
    pugi::xml_document doc;
    std::string error;
    bool open = false;
};
