// A PNG as rsvg-convert writes it, read back, for the tests of the pictures.
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace pngimage {

// An 8-bit RGB or RGBA PNG, as rsvg-convert writes it, decoded.
struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
    // The colour as 0xRRGGBB; a fourth channel is left out. x and y must lie inside the image, as
    // nothing checks them. In an RGBA image 10 wide, x = 2, y = 1 starts at byte (10 + 2) * 4 =
    // 48.
    uint32_t At(int x, int y) const {
        const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * channels];
        return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    }
};

// Reads four bytes, highest first; the caller makes sure they exist. The cast to uint8_t keeps a
// char of 0x80 or more from becoming negative and spoiling the upper bits.
inline uint32_t Be32(const std::string& s, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
                                 static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]));
}

inline ::testing::AssertionResult DecodePng(const std::string& png, Image& image) {
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return ::testing::AssertionFailure() << "no PNG";
    std::string data;
    // A chunk is length, type, data and checksum, so it takes 12 bytes besides its data. The
    // checksum is skipped unread.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = Be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            image.width = static_cast<int>(Be32(png, at + 8));
            image.height = static_cast<int>(Be32(png, at + 12));
            image.channels = png[at + 17] == 6 ? 4 : png[at + 17] == 2 ? 3 : 0;
            if (png[at + 16] != 8 || image.channels == 0 || png[at + 20] != 0)
                return ::testing::AssertionFailure() << "not 8-bit RGB or RGBA without interlace";
        }
        // The pieces form one zlib stream and can be inflated only when joined.
        if (type == "IDAT") data += png.substr(at + 8, length);
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * image.channels;
    const std::size_t bpp = static_cast<std::size_t>(image.channels);
    // Each row has a filter byte ahead of its pixels: 10 RGBA pixels take 41 bytes.
    std::vector<uint8_t> raw((stride + 1) * image.height);
    uLongf rawSize = raw.size();
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK ||
        rawSize != raw.size())
        return ::testing::AssertionFailure() << "image data do not inflate";
    image.pixels.assign(stride * image.height, 0);
    // Rows go from top to bottom, because a filter may need the finished row above.
    for (int y = 0; y < image.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        uint8_t* out = &image.pixels[y * stride];
        const uint8_t* up = y > 0 ? &image.pixels[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // Left, above and above left; a neighbour outside the image counts as 0.
            const int a = i >= bpp ? out[i - bpp] : 0, b = up ? up[i] : 0, c = up && i >= bpp ? up[i - bpp] : 0;
            int predicted = 0;
            switch (filter) {
                case 0: predicted = 0; break;
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: {
                    // With a = 10, b = 20, c = 15, p is 15 and c is nearest. Ties go to a, then b.
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default: return ::testing::AssertionFailure() << "filter " << int(filter);
            }
            // The sum wraps at 256: 200 + 100 gives 44.
            out[i] = static_cast<uint8_t>(in[i] + predicted);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pngimage
