/*
 * Maps each kind to a fixed editor template number; a value outside the enum gets 5, like Solid.
 */
#include "DrawingMaterial.h"

int DrawingMaterial::editorTemplate() const {
    switch (kind) {
    case Kind::Metal: return 1;
    case Kind::Glass: return 2;
    case Kind::Textured: return 3;
    case Kind::Solid: return 5;
    case Kind::Plastic: return 6;
    case Kind::Glossy: return 7;
    case Kind::Emissive: return 0;
    }
    return 5;
}
