// Draws the program's logo into a Windows icon file at the sizes the shell
// uses, so the executable's icon comes from the same geometry as the logo the
// program draws at run time. Built and run as part of the Windows build.
// Usage: vmp_make_icon OUT.ico
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// One colour with every channel a double in 0..1, alpha first.
struct Colour {
    double a, r, g, b;
};

// Splits a packed AARRGGBB value into four channels, each byte divided by 255.
Colour argb(std::uint32_t value) {
    return {((value >> 24) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
            (value & 0xFF) / 255.0};
}

// Linear interpolation per channel: amount 0 gives from, 1 gives to, 0.5 the midpoint.
Colour blend(Colour from, Colour to, double amount) {
    return {from.a + (to.a - from.a) * amount, from.r + (to.r - from.r) * amount,
            from.g + (to.g - from.g) * amount, from.b + (to.b - from.b) * amount};
}

// The dark palette: it reads on light and dark task bars alike.
const Colour kAccent = argb(0xFF8B7CFF);
const Colour kAccent2 = argb(0xFF4FA3FF);
const Colour kBackground = argb(0xFF17191E);

struct RoundedRect {
    double x, y, w, h, radius;

    // Clamps the point into the rectangle shrunk by the radius on every side, then compares the
    // distance to that clamped point with the radius. Along the straight edges that distance is
    // zero; in a corner it is the distance to the corner circle's centre. Example for x=0, w=10,
    // radius 2: point (0.2, 0.2) clamps to (2, 2), distance² 6.48 > 4, so it lies outside the
    // rounded corner.
    bool contains(double px, double py) const {
        const double cx = std::clamp(px, x + radius, x + w - radius);
        const double cy = std::clamp(py, y + radius, y + h - radius);
        if (px < x || px > x + w || py < y || py > y + h) return false;
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
    }
};

// The logo's colour at a point of its 64 x 64 drawing, or nothing (alpha 0).
Colour logoAt(double x, double y) {
    // Nine bars with symmetric heights, each centred on y = 32 with half-height heights[i] · 64 ·
    // 0.27. The middle bar gives b ≈ 15.9, so it spans about y 16.1 to 47.9. Bar i's colour blends
    // i · 0.125, so bar 0 is kAccent and bar 8 is kAccent2.
    static const std::array<double, 9> heights{0.18, 0.32, 0.52, 0.74, 0.92, 0.74, 0.52, 0.32, 0.18};
    for (int i = 0; i < 9; ++i) {
        const double b = heights[static_cast<std::size_t>(i)] * 64.0 * 0.27;
        if (RoundedRect{11.04 + 4.864 * i, 32.0 - b, 3.008, 2.0 * b, 1.504}.contains(x, y))
            return blend(kAccent, kAccent2, i * 0.125);
    }
    // The tests run from front to back: bars over the dark inner square, the square over the outer
    // frame. The frame's gradient runs from 0 at the top-left to 1 at the bottom-right.
    if (RoundedRect{7.04, 7.04, 49.92, 49.92, 10.88}.contains(x, y)) return kBackground;
    if (RoundedRect{2.56, 2.56, 58.88, 58.88, 14.08}.contains(x, y))
        return blend(kAccent, kAccent2, std::clamp((x + y) / 128.0, 0.0, 1.0));
    return {0, 0, 0, 0};
}

// One image, BGRA rows top to bottom, 8 x 8 samples per pixel.
std::vector<std::uint8_t> render(int size) {
    // Each pixel averages an 8 x 8 grid of sample points at sub-pixel centres, mapped into the
    // 64-unit drawing. At size 16 the scale is 4, so pixel (0,0)'s first sample lands at (0.25,
    // 0.25).
    constexpr int kSamples = 8;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size * size * 4));
    const double scale = 64.0 / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Colour c = logoAt((px + (sx + 0.5) / kSamples) * scale, (py + (sy + 0.5) / kSamples) * scale);
                    // Colour is summed premultiplied by alpha and later divided by total alpha, so
                    // transparent samples do not darken edges. Alpha becomes the covered fraction
                    // of the 64 samples.
                    a += c.a;
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                }
            }
            auto* out = &pixels[static_cast<std::size_t>((py * size + px) * 4)];
            const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
            // With no coverage, the colour bytes keep the vector's zero fill.
            if (a > 0) {
                out[0] = byte(b / a);
                out[1] = byte(g / a);
                out[2] = byte(r / a);
            }
            out[3] = byte(a / (kSamples * kSamples));
        }
    }
    return pixels;
}

// Writes the low byte first, as the icon format's little-endian fields need.
void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A 32-bit DIB as an icon stores it: header with doubled height, colour rows
// bottom-up, then the 1-bit mask (set where the image is fully transparent).
std::vector<std::uint8_t> iconImage(int size) {
    const auto pixels = render(size);
    // Mask rows are padded to whole 32-bit words: 4 bytes at size 16, 8 at 48, 32 at 256.
    const int maskStride = ((size + 31) / 32) * 4;
    std::vector<std::uint8_t> out;
    // A 40-byte bitmap header follows: width, then height doubled to cover colour and mask. Then
    // come 1 plane, 32 bits per pixel and no compression. The image size counts colour bytes plus
    // mask bytes. The last four zero fields are resolution and palette counts.
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(size * size * 4 + maskStride * size));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int row = size - 1; row >= 0; --row)
        out.insert(out.end(), pixels.begin() + row * size * 4, pixels.begin() + (row + 1) * size * 4);
    for (int row = size - 1; row >= 0; --row) {
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride), 0);
        for (int x = 0; x < size; ++x)
            if (pixels[static_cast<std::size_t>((row * size + x) * 4 + 3)] == 0)
                mask[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

}  // namespace

// Exit codes: 2 for wrong usage, 1 when the file cannot be opened, written or closed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.ico\n", argv[0]);
        return 2;
    }
    const std::array<int, 6> sizes{16, 24, 32, 48, 64, 256};
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : sizes) images.push_back(iconImage(size));

    std::vector<std::uint8_t> file;
    // Icon directory header: reserved 0, type 1 (icon), image count.
    put16(file, 0);
    put16(file, 1);
    put16(file, static_cast<unsigned>(sizes.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image: 6 + 16 · 6 = 102
    // here.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // A width or height byte of 0 means 256, since 256 does not fit in one byte.
        const auto dimension = static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]);
        file.push_back(dimension);
        file.push_back(dimension);
        // No palette colour count and a reserved zero. Then planes, bit depth, this image's byte
        // length and its offset, which advances by that length for the next entry.
        file.push_back(0);
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<std::uint32_t>(images[i].size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // The file is closed on every path after opening; a short write or a failed close both report
    // an error.
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
