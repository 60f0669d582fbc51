// Vertices that agree bit for bit in every value given become one: the render's copy of a
// document mesh whose faces each bring their own vertices then costs no more than one whose
// faces share them, and every face keeps exactly the values it had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ky {

struct VertexWeld {
    std::vector<std::uint32_t> kept;   // the first vertex of each kind, in the order of the input
    std::vector<std::uint32_t> remap;  // per input vertex, its index in kept
};

// Each vertex v has `words` 32-bit values (at most 8), which valuesOf(v, out) writes to out.
// Vertices with equal values map to the first of them. Large inputs are welded in parallel;
// the result does not depend on the number of threads. Empty when no two vertices agree.
template <typename ValuesOf>
VertexWeld weldVertices(std::size_t vertices, int words, const ValuesOf& valuesOf);

// The non-template part: vertex hashes are computed by the caller's valuesOf through this.
using VertexValues = void (*)(const void* context, std::size_t vertex, std::uint32_t* out);
VertexWeld weldVertices(std::size_t vertices, int words, VertexValues valuesOf, const void* context);

template <typename ValuesOf>
VertexWeld weldVertices(std::size_t vertices, int words, const ValuesOf& valuesOf)
{
    return weldVertices(
        vertices, words,
        [](const void* context, std::size_t v, std::uint32_t* out) { (*static_cast<const ValuesOf*>(context))(v, out); },
        &valuesOf);
}

}  // namespace ky
