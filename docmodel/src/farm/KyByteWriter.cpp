/*
 * Appends tagged sections to the writer's buffer; the checksum covers the payload alone, not its
 * tag or length.
 */
#include "farm/KyByteWriter.h"

#include "kycore/Checksum.h"

namespace ky {

void ByteWriter::section(const char tag[4], std::string_view payload)
{
    raw(std::string_view(tag, 4));
    u64(payload.size());
    raw(payload);
    u32(checksum(payload));
}

std::uint32_t checksum(std::string_view bytes)
{
    return kycore::fnv1a32(bytes.data(), bytes.size());
}

}  // namespace ky
