// Materials and image maps: copying a material whose four maps hold 4096 x 4096 pictures (the
// preview copies the edited material at every change) and loading a 4096 x 4096 JPEG map.
// Prints medians and machine-independent ratios.
#include "kyobjects/CKyMaterial.h"
#include "kyobjects/CKyMaterialFile.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns seconds, which the callers scale to milliseconds or microseconds. As the middle element
// is taken after sorting, runs should be odd and must not be 0.
template <class F>
double medianSeconds(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Widens the path char by char without decoding it, which is correct for ASCII paths such as the
// ones built here. A multi-byte UTF-8 character would turn into several wrong units.
std::u16string u16(const std::filesystem::path& p)
{
    const std::string s = p.string();
    return std::u16string(s.begin(), s.end());
}

} // namespace

int main()
{
    // Keeps OpenImageIO to one thread, so the load and the plain decode are compared on one core,
    // as the printed line says.
    OIIO::attribute("threads", 1);
    const int side = 4096;
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zem-bench-material-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::filesystem::path folder = pattern;
    const std::filesystem::path jpeg = folder / "map.jpg";
    {
        // The enclosing block frees this buffer of 4096 * 4096 * 3 = 50,331,648 bytes before the
        // measurements begin.
        std::vector<unsigned char> pixels(std::size_t(side) * side * 3);
        // Slopes that differ per channel, plus an XOR term for fine detail, wrapped to a byte. For
        // x = 5, y = 2, c = 1 the value is 10 + 6 + 7 = 23.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int c = 0; c < 3; ++c)
                    pixels[(std::size_t(y) * side + std::size_t(x)) * 3 + std::size_t(c)] =
                        static_cast<unsigned char>((x * (c + 1) + y * 3 + ((x ^ y) & 31)) & 0xFF);
        auto out = OIIO::ImageOutput::create(jpeg.string());
        OIIO::ImageSpec spec(side, side, 3, OIIO::TypeDesc::UINT8);
        spec.attribute("Compression", "jpeg:90");
        if (!out || !out->open(jpeg.string(), spec) || !out->write_image(OIIO::TypeDesc::UINT8, pixels.data()))
            return 1;
        out->close();
    }

    // Loading: our Load against OpenImageIO's own decode of the same file into memory.
    CKyMaterialImage map;
    // A failed load aborts instead of being timed. The last picture stays in map, which the copy
    // measurements below need.
    const double load = medianSeconds(5, [&] {
        CKyMaterialImage m;
        if (m.Load(u16(jpeg).c_str()) <= 0)
            std::abort();
        map = m;
    });
    const double rawDecode = medianSeconds(5, [&] {
        auto in = OIIO::ImageInput::open(jpeg.string());
        std::vector<unsigned char> px(std::size_t(side) * side * 3);
        in->read_image(0, 0, 0, 3, OIIO::TypeDesc::UINT8, px.data());
        in->close();
    });
    std::printf("load 4096x4096 JPEG map (one core): median %.1f ms (target < 150 ms); ratio to a plain OpenImageIO decode %.2f\n",
        load * 1e3, load / rawDecode);

    // Copying: a material with four such maps, against a material without maps and against one
    // copy of one picture's pixels (what a copy would cost without sharing).
    CKyMaterial material;
    for (int i = 0; i < CKyMaterial::kMaxMaps; ++i)
        material.SetImage(i, &map);
    // The node and map counts in the message below are fixed text, so a change to this setup must
    // be repeated there by hand.
    material.CreateNode(CKyMaterial::kBlend, 0);
    const CKyMaterial plain;
    // One copy is too short to time well, so each sample makes 2000 and the median is divided by
    // that number: a sample of 100 ms means 50 us a copy.
    const int copies = 2000;
    // Accesses to a volatile must really take place, so the results added here keep the copies in
    // use.
    volatile int sink = 0;
    const double copyMaps = medianSeconds(9, [&] {
        for (int i = 0; i < copies; ++i) {
            CKyMaterial c(material);
            sink = sink + c.NodeCount();
        }
    }) / copies;
    const double copyPlain = medianSeconds(9, [&] {
        for (int i = 0; i < copies; ++i) {
            CKyMaterial c(plain);
            sink = sink + c.NodeCount();
        }
    }) / copies;
    // The product is the byte count for memcpy, so it holds for pictures with one byte per channel
    // and no padding between rows.
    const std::size_t pictureBytes = std::size_t(map.Width()) * std::size_t(map.Height()) * std::size_t(map.Pixels()->Channels());
    std::vector<unsigned char> target(pictureBytes);
    const double pixelCopy = medianSeconds(5, [&] {
        std::memcpy(target.data(), map.Pixels()->Bytes(), pictureBytes);
        sink = sink + target[pictureBytes / 2];
    });
    std::printf("copy material, 3 nodes with 8 maps of 4096x4096: median %.2f us (target < 50 us); "
                "ratio to a material without maps %.1f; ratio to copying one picture's pixels %.6f\n",
        copyMaps * 1e6, copyMaps / copyPlain, copyMaps / pixelCopy);

    // Material file with four embedded maps: write and read back.
    CKyMaterial embedded;
    CKyMaterialImage e;
    e.SetEmbedded(1);
    if (e.Load(u16(jpeg).c_str()) <= 0)
        return 1;
    for (int i = 0; i < CKyMaterial::kMaxMaps; ++i)
        embedded.SetImage(i, &e);
    const std::filesystem::path file = folder / "m.KyMaterial";
    // The runs write to the same path, and the read measurement below needs the file they leave
    // behind, so the order of the two is fixed.
    const double write = medianSeconds(3, [&] {
        if (!embedded.Write(u16(file).c_str(), 0))
            std::abort();
    });
    const double read = medianSeconds(3, [&] {
        CKyMaterial r;
        if (!r.Read(u16(file).c_str()))
            std::abort();
    });
    // A ratio of 1 means that reading the material back takes as long as four separate map loads.
    // The file size is taken here because the folder is removed next.
    std::printf("material file with 4 embedded 4096x4096 JPEG maps (%.1f MB): write %.0f ms, read %.0f ms; "
                "read / (4 x map load) %.2f\n",
        double(std::filesystem::file_size(file)) / 1e6, write * 1e3, read * 1e3, read / (4 * load));
    std::filesystem::remove_all(folder);
    return sink == -1;
}
