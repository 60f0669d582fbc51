// FNV-1a hashes of byte ranges: the checksums that the system's binary files carry and the names
// made from content. A range that comes in parts is hashed by handing each part the hash of
// those before it. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kycore {

inline constexpr std::uint32_t kFnv1a32Start = 2166136261u;
inline constexpr std::uint64_t kFnv1a64Start = 1469598103934665603ull;

template <typename Hash, Hash Prime>
Hash fnv1a(const void* data, std::size_t length, Hash hash)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= bytes[i];
        hash *= Prime;
    }
    return hash;
}

inline std::uint32_t fnv1a32(const void* data, std::size_t length, std::uint32_t hash = kFnv1a32Start)
{
    return fnv1a<std::uint32_t, 16777619u>(data, length, hash);
}

inline std::uint64_t fnv1a64(const void* data, std::size_t length, std::uint64_t hash = kFnv1a64Start)
{
    return fnv1a<std::uint64_t, 1099511628211ull>(data, length, hash);
}

}  // namespace kycore
