// The material file *.KyMaterial: versioned XML holding a whole CKyMaterial (docs/formats.md,
// "Material files"). Reading is all or nothing and defensive: anything truncated, oversized,
// of another version or simply wrong is refused and the target material is left as it was.
// Writing goes to a temporary file beside the target, which is then renamed into place.
// Stateless; any thread, one material at a time.
#pragma once

#include "KyVersion.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CKyMaterial;

class KY_EXPORT CKyMaterialFile {
public:
    static constexpr int kVersion = 1;
    static constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;      // 1 GiB
    static constexpr std::size_t kMaxThumbnailBytes = std::size_t(16) << 20; // 16 MiB
    static constexpr int kMaxNodes = 4096;
    static constexpr std::size_t kMaxPathLength = 4096;

    // Why a read failed (or kOk).
    enum Result { kOk = 0, kCannotOpen, kTooLarge, kNotXml, kForeign, kWrongVersion, kBroken, kBadPicture, kCannotWrite };

    // Reads the file into `material`; kOk on success, otherwise the material is unchanged.
    static Result Read(const char16_t* path, CKyMaterial& material);
    // Reads file content held in memory. `folder` (may be empty) is where linked pictures
    // with relative or missing paths are looked for.
    static Result ReadMemory(const void* data, std::size_t length, const std::u16string& folder, CKyMaterial& material);

    // Writes the whole material (the cursor is ignored).
    static Result Write(const CKyMaterial& material, const char16_t* path);
    // The file content Write would write.
    static std::string ToXml(const CKyMaterial& material);
    // The same, with the names of pictures that lie in `folder` or below it written relative to
    // it (a project file that travels with its textures); other names are written as they are.
    static std::string ToXml(const CKyMaterial& material, const std::u16string& folder);
};
