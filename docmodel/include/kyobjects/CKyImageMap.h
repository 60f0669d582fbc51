// An image map: a picture (decoded pixels, its file name and optionally the file's own bytes)
// plus how a material or decal applies it (type, strength, tiling, orientation, channels and
// masking). A value object: windows construct, copy and destroy their own maps; a material
// keeps its own copies. Copies share the decoded pixels and the embedded bytes (both immutable),
// so copying is cheap and a change to one copy never shows in another.
// Not synchronised: one thread at a time per object; distinct copies may be used on distinct
// threads.
//
// Units: lengths in metres, angles in radians, fractions 0..1, colours three floats 0..1.
// Float setters ignore values that are not finite (NaN, infinity): the stored value stays.
// Picture coordinates: x from the left, y from the BOTTOM row (row 0 is drawn at the bottom).
#pragma once

#include "CKyImagePixels.h"
#include "KyVersion.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KY_EXPORT CKyImageMap {
public:
    // How the picture is applied.
    enum MapKind { kStandard = 0, kNormal = 1, kDisplacement = 2 };
    // Which part of the picture shows (PixelOpacity).
    enum MaskingType { kMaskNone = 0, kMaskColor = 1, kMaskAlpha = 2 };

    // Results of Load (> 0 loaded; <= 0 nothing changed).
    enum LoadResult {
        kLoaded = 1,
        kCannotRead = 0,   // no such file, or it cannot be read
        kUnsupported = -1, // not a picture type this library decodes
        kBroken = -2       // a supported type, but damaged, truncated or beyond the size limits
    };

    // Largest picture file kept as embedded bytes (and largest file Load reads).
    static constexpr std::size_t kMaxFileBytes = std::size_t(256) << 20; // 256 MiB

    CKyImageMap();
    CKyImageMap(const CKyImageMap&);
    CKyImageMap& operator=(const CKyImageMap&);
    CKyImageMap(CKyImageMap&&) noexcept;
    CKyImageMap& operator=(CKyImageMap&&) noexcept;
    virtual ~CKyImageMap();

    // ---- Picture -------------------------------------------------------------------------
    // Reads and decodes a picture file (PNG, JPEG, TIFF, BMP, GIF, Radiance HDR, OpenEXR, PSD,
    // Targa). On success the map takes the new pixels, the file name and the file's bytes (so
    // that embedding can be switched on later); every other setting is kept. On failure the map
    // is unchanged. Returns a LoadResult.
    int Load(const char16_t* path);
    // The picture from file bytes held in memory (for example embedded bytes of a material
    // file); `fileName` is recorded as the map's file name (may be empty). The bytes are kept as
    // FileBytes(). Returns a LoadResult.
    int LoadFromMemory(const std::uint8_t* bytes, std::size_t length, const char16_t* fileName);

    // The file the picture was last loaded from (empty when none); kept for embedded-only maps
    // too, so that Load(FileName()) reloads after a storage change.
    const char16_t* FileName() const { return m_FileName.c_str(); }
    // Nonzero when a file name is to be shown: the map has a file name and is linked, or is not
    // embedded. Zero for an embedded-only map (shown as "Embedded").
    int HasFile() const;
    // A file from which a window can decode the picture: the linked file while it exists;
    // otherwise, when the map holds the picture's bytes, a copy of them in the user's private
    // cache folder ($XDG_CACHE_HOME/zem/pictures, mode 0700, made on first use); otherwise empty.
    const char16_t* PictureFile() const;

    int Width() const { return m_pPixels ? m_pPixels->Width() : 0; }   // pixels, 0 when none
    int Height() const { return m_pPixels ? m_pPixels->Height() : 0; } // pixels, 0 when none
    // The shared decoded pixels (null when the map has no picture).
    const std::shared_ptr<const CKyImagePixels>& Pixels() const { return m_pPixels; }
    // The picture file's original bytes, kept with the picture whatever the storage (null when
    // the map has no picture); copies share them.
    const std::shared_ptr<const std::vector<std::uint8_t>>& FileBytes() const { return m_pFileBytes; }
    // The bytes a material file embeds: FileBytes() when Embedded() is nonzero, else null.
    std::shared_ptr<const std::vector<std::uint8_t>> EmbeddedBytes() const { return m_Embedded ? m_pFileBytes : nullptr; }
    // Extension of the picture's type in lower case ("png", "jpg", "hdr", ...), empty when none.
    const std::string& PictureType() const { return m_PictureType; }

    // ---- Storage --------------------------------------------------------------------------
    // Linked: the file name is stored and the file is read again when a material file is read.
    // Embedded: the file's bytes travel inside the material file. A new map is linked and not
    // embedded. Either may be changed before or after Load.
    int Linked() const { return m_Linked; }
    void SetLinked(int on) { m_Linked = on ? 1 : 0; }
    int Embedded() const { return m_Embedded; }
    void SetEmbedded(int on) { m_Embedded = on ? 1 : 0; }

    // ---- Application ------------------------------------------------------------------------
    int MapType() const { return m_MapType; } // MapKind; default kStandard
    void SetMapType(int type) { m_MapType = type; }
    // Standard maps: how much the picture replaces the channels it drives (0..1, default 1).
    float Strength() const { return m_Strength; }
    void SetStrength(float v);
    // Standard maps: bump from the picture's brightness (-5..5, default 0 = none).
    float Bump() const { return m_Bump; }
    void SetBump(float v);
    // Normal maps: strength of the tangent-space normals (UI -5..5, default 1).
    float NormalBump() const { return m_NormalBump; }
    void SetNormalBump(float v);
    // Displacement maps: height of white above black, metres (default 0.01).
    float DisplacementHeight() const { return m_DisplacementHeight; }
    void SetDisplacementHeight(float metres);
    // Displacement maps: edge length of the facets the surface is diced into, metres (default 0.005).
    float FacetSize() const { return m_FacetSize; }
    void SetFacetSize(float metres);
    // Displacement maps: where the surface lies in the height range, -1 (at white) .. 0 (at
    // black), default 0.
    float ZOffset() const { return m_ZOffset; }
    void SetZOffset(float v);

    // ---- Tiling and orientation ----------------------------------------------------------------
    // Size of one repetition of the picture on the surface, metres (default 0.3048 x 0.3048; the
    // windows set the height to width x picture height / picture width after loading).
    float TileWidth() const { return m_TileWidth; }
    void SetTileWidth(float metres);
    float TileHeight() const { return m_TileHeight; }
    void SetTileHeight(float metres);
    // Nonzero: every other tile is mirrored, so tiles meet seamlessly.
    int MirrorTiles() const { return m_MirrorTiles; }
    void SetMirrorTiles(int on) { m_MirrorTiles = on ? 1 : 0; }
    // Rotation of the picture on the surface, radians, counter-clockwise.
    float Rotation() const { return m_Rotation; }
    void SetRotation(float radians);
    // Shift of the picture as a fraction of the tile (0..1) along its width / height.
    float OffsetX() const { return m_OffsetX; }
    void SetOffsetX(float v);
    float OffsetY() const { return m_OffsetY; }
    void SetOffsetY(float v);

    // Where a surface point falls in the picture: (s, t) are the surface's texture coordinates
    // in metres (s to the right, t up). The point is moved back by the offset (OffsetX x
    // TileWidth, OffsetY x TileHeight metres), turned by -Rotation about the origin
    // (s' = cos r s + sin r t, t' = -sin r s + cos r t) and divided by the tile size: x = s' /
    // TileWidth, y = t' / TileHeight. u and v are the fractional parts (0 <= u, v < 1; v = 0 is
    // the picture's bottom row); with MirrorTiles every odd tile (floor(x) or floor(y) odd) is
    // mirrored: u = 1 - frac(x), v = 1 - frac(y). The renderer places the picture the same way
    // (the scene builder turns this offset into kycore::ColorMap's). Zero or negative tile sizes
    // give u = v = 0.
    void MapCoordinates(float sMetres, float tMetres, float& u, float& v) const;
    // The picture's colour at (u, v) in 0..1 (v = 0 at the bottom), bilinear between pixel
    // centres and wrapping around the edges: linear red, green, blue (8-bit pictures are
    // linearised from sRGB) and alpha (1 without an alpha channel). Black and alpha 0 when
    // the map has no picture.
    void SampleLinear(float u, float v, float rgba[4]) const;

    // ---- Channels (standard maps): which material values the picture drives -----------------------
    int ColorChannel() const { return m_ColorChannel; }                       // base colour; default 1
    void SetColorChannel(int on) { m_ColorChannel = on ? 1 : 0; }
    int SpecularChannel() const { return m_SpecularChannel; }                 // reflection intensity
    void SetSpecularChannel(int on) { m_SpecularChannel = on ? 1 : 0; }
    int SpecularColorChannel() const { return m_SpecularColorChannel; }       // highlight colour
    void SetSpecularColorChannel(int on) { m_SpecularColorChannel = on ? 1 : 0; }
    int TransparencyChannel() const { return m_TransparencyChannel; }         // transparency (brightness)
    void SetTransparencyChannel(int on) { m_TransparencyChannel = on ? 1 : 0; }
    int TransparentColorChannel() const { return m_TransparentColorChannel; } // colour of transmitted light
    void SetTransparentColorChannel(int on) { m_TransparentColorChannel = on ? 1 : 0; }
    int InvertChannels() const { return m_InvertChannels; }                   // drive with 1 - value
    void SetInvertChannels(int on) { m_InvertChannels = on ? 1 : 0; }

    // ---- Masking -----------------------------------------------------------------------------------
    // kMaskNone: the whole picture applies. kMaskColor: pixels close to MaskColor are masked
    // out (see PixelOpacity). kMaskAlpha: the picture's alpha decides.
    int MaskType() const { return m_MaskType; }
    void SetMaskType(int type) { m_MaskType = type; }
    void MaskColor(float rgb[3]) const;
    void SetMaskColor(const float rgb[3]);
    void SetMaskColor(float r, float g, float b);
    // Width of the soft edge of a colour mask, as a colour distance 0..1 (default 0 = hard).
    float MaskBlur() const { return m_MaskBlur; }
    void SetMaskBlur(float v);
    // Colour distance 0..1 up to which a pixel counts as the mask colour (default 0.1).
    float MaskSensitivity() const { return m_MaskSensitivity; }
    void SetMaskSensitivity(float v);
    // Nonzero: colour and alpha masks are reversed (opacity becomes 1 - opacity).
    int ReverseMask() const { return m_ReverseMask; }
    void SetReverseMask(int on) { m_ReverseMask = on ? 1 : 0; }
    // Nonzero: where the map is masked out the surface itself is transparent (a cut-out);
    // zero: the material beneath the map shows there. Does not change PixelOpacity.
    int TransparentMask() const { return m_TransparentMask; }
    void SetTransparentMask(int on) { m_TransparentMask = on ? 1 : 0; }

    // ---- Pixels --------------------------------------------------------------------------------
    // The picture's pixel at (x, y), row 0 at the bottom, clamped into the picture: red, green,
    // blue 0..255 as the file holds them (float pictures: linear values clamped to 0..1 and
    // sRGB-encoded). Black when the map has no picture. Masking does not change the colour.
    void PixelColor(int x, int y, unsigned char rgb[3]) const;
    // How much of the map covers the surface at (x, y) after masking: 0 masked out .. 1 opaque.
    //   kMaskNone:  1.
    //   kMaskColor: d = distance between the pixel's colour and MaskColor, |c - m| / sqrt(3)
    //               with components 0..1; s = MaskSensitivity, b = MaskBlur:
    //               opacity 0 for d <= s, 1 for d >= s + b, linear in between.
    //   kMaskAlpha: the pixel's alpha / 255 (1 when the picture has no alpha channel).
    //   ReverseMask (colour and alpha masks): 1 - opacity.
    // 0 when the map has no picture.
    float PixelOpacity(int x, int y) const;

    // ---- HDR conversion ----------------------------------------------------------------------
    // Loads a picture to convert; 1 when loaded, 0 otherwise (the map is then unchanged).
    int LoadImageFile(const char16_t* path) { return Load(path) > 0 ? 1 : 0; }
    // Writes the picture as a Radiance HDR file (written beside the target, then renamed into
    // place) whose luminances (Y = 0.2126 R + 0.7152 G + 0.0722 B, in cd/m^2 as the file's unit
    // gives them, kycore/HdrFiles.h) average exactly avgLum with the brightest pixel at maxLum:
    //   1. 8-bit pictures are linearised from sRGB; float pictures are taken as linear.
    //   2. Each pixel's colour is multiplied by s * k(y), y its linear luminance, t = y / ymax.
    //      A picture of less contrast than maxLum / avgLum is expanded at its brightest,
    //      k = 1 + c t^p (the gentlest p = 4, 8, ... whose c is at most 1000, else the steepest
    //      that reaches), so dark and middle values keep their relations; one of more contrast
    //      is compressed, k = t^(g - 1) with 0 < g < 1; s then makes the average avgLum.
    //   3. When a share of avgLum / maxLum of the picture or more is at its brightest (a flat
    //      picture), no such k reaches the maximum: the average is met, the brightest pixel
    //      becomes what it can.
    //   A black picture is written black. reachedMaximum (when given) receives the brightest
    //   luminance written. Returns 1 when written, 0 when the map has no picture, the
    //   luminances are not positive finite numbers, avgLum exceeds maxLum, or the file cannot
    //   be written.
    int WriteHdrFile(const char16_t* path, float avgLum, float maxLum, float* reachedMaximum = nullptr) const;

private:
    friend struct KyMaterialFileAccess; // the material file reads and writes every field

    std::shared_ptr<const CKyImagePixels> m_pPixels;
    std::shared_ptr<const std::vector<std::uint8_t>> m_pFileBytes;
    std::u16string m_FileName;
    std::string m_PictureType;
    mutable std::u16string m_PictureFile;

    int m_Linked = 1;
    int m_Embedded = 0;
    int m_MapType = kStandard;
    float m_Strength = 1.0f;
    float m_Bump = 0.0f;
    float m_NormalBump = 1.0f;
    float m_DisplacementHeight = 0.01f;
    float m_FacetSize = 0.005f;
    float m_ZOffset = 0.0f;
    float m_TileWidth = 0.3048f;
    float m_TileHeight = 0.3048f;
    int m_MirrorTiles = 0;
    float m_Rotation = 0.0f;
    float m_OffsetX = 0.0f;
    float m_OffsetY = 0.0f;
    int m_ColorChannel = 1;
    int m_SpecularChannel = 0;
    int m_SpecularColorChannel = 0;
    int m_TransparencyChannel = 0;
    int m_TransparentColorChannel = 0;
    int m_InvertChannels = 0;
    int m_MaskType = kMaskNone;
    float m_MaskColor[3] = {1.0f, 1.0f, 1.0f};
    float m_MaskBlur = 0.0f;
    float m_MaskSensitivity = 0.1f;
    int m_ReverseMask = 0;
    int m_TransparentMask = 0;
};
