#include "platform/bitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plat {
namespace {

// Limits that keep a hostile header from asking for absurd memory: no real
// picture of this game comes near them.
constexpr int64_t MaxSide = 16384;
constexpr int64_t MaxPixels = int64_t(64) << 20;  // one byte a pixel: 64 MiB
// The biggest honest file: the largest picture at 32 bits plus its headers.
constexpr uint64_t MaxFileBytes = uint64_t(MaxPixels) * 4 + (1u << 16);

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

[[noreturn]] void Refuse(const std::string& name, const std::string& what) {
    throw Error(err::InvalidPicture, name + ": " + what);
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// Maps colours to the target palette. Pictures have few distinct colours, so
// a small direct-mapped cache in front of the full search makes a 24-bit
// picture nearly as cheap as an indexed one.
class ColourMapper {
public:
    explicit ColourMapper(const Palette& p) : palette_(p) { keys_.fill(0); }
    uint8_t Map(uint8_t r, uint8_t g, uint8_t b) {
        uint32_t rgb = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
        uint32_t slot = ((rgb * 2654435761u) >> 20) & (Slots - 1);
        // Keys hold rgb + 1 so that an empty slot (0) never matches black.
        if (keys_[slot] == rgb + 1) return values_[slot];
        uint8_t idx = NearestEntry(&palette_, r, g, b);
        keys_[slot] = rgb + 1;
        values_[slot] = idx;
        return idx;
    }

private:
    static constexpr uint32_t Slots = 4096;
    const Palette& palette_;
    std::array<uint32_t, Slots> keys_;
    std::array<uint8_t, Slots> values_{};
};

// One colour channel of a BI_BITFIELDS pixel: where it sits and how wide.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    uint8_t Get(uint32_t px) const {
        if (bits == 0) return 0;
        uint32_t v = (px & mask) >> shift;
        if (bits >= 8) return uint8_t(v >> (bits - 8));
        // Widen to 8 bits by repeating the top bits, so full scale stays 255.
        uint32_t out = 0;
        int have = 0;
        while (have < 8) {
            out = (out << bits) | v;
            have += bits;
        }
        return uint8_t(out >> (have - 8));
    }
};

bool MakeChannel(uint32_t mask, Channel& c) {
    c = {};
    c.mask = mask;
    if (mask == 0) return true;
    while (((mask >> c.shift) & 1u) == 0) ++c.shift;
    uint32_t m = mask >> c.shift;
    while (m & 1u) {
        ++c.bits;
        m >>= 1;
    }
    return m == 0;  // contiguous
}

struct Header {
    uint32_t infoSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // absolute
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t colorsUsed = 0;
    uint32_t masks[3] = {0, 0, 0};
    size_t paletteAt = 0;     // offset of the colour table
    size_t paletteEntry = 4;  // bytes per colour table entry
};

std::string Num(int64_t n) { return std::to_string(n); }

// Indexed pictures: file index -> our palette index, computed once.
struct IndexMap {
    std::array<uint8_t, 256> to{};
    uint32_t count = 0;
};

class RleDecoder {
public:
    RleDecoder(const uint8_t* data, size_t size, const Header& h, const IndexMap& map, Surface& out,
               const std::string& name)
        : p_(data), end_(data + size), h_(h), map_(map), out_(out), name_(name) {}

    void Run(bool four) {
        int64_t x = 0, y = 0;  // y counts rows from the bottom
        // Some encoders compress each row with its padding, so a run may
        // reach into the padded row width; those pixels are dropped. A run
        // beyond even that is broken data.
        const int64_t rowBits = h_.width * (four ? 4 : 8);
        const int64_t rowLimit = ((rowBits + 31) / 32) * 32 / (four ? 4 : 8);
        for (;;) {
            if (end_ - p_ < 2) {
                // Data that stops at a pair boundary without the end mark
                // still gave whole pixels; a half pair did not.
                if (p_ == end_) return;
                Refuse(name_, "compressed data runs past the end of the file");
            }
            uint8_t n = p_[0], v = p_[1];
            p_ += 2;
            if (n > 0) {
                if (y >= h_.height || x + n > rowLimit)
                    Refuse(name_, "compressed run of " + Num(n) + " pixels at (" + Num(x) + ", " + Num(y) +
                                      ") runs past the image");
                for (int i = 0; i < n; ++i) {
                    uint8_t idx = four ? ((i & 1) ? (v & 0x0F) : (v >> 4)) : v;
                    Set(x++, y, idx);
                }
                continue;
            }
            if (v == 0) {  // end of line
                x = 0;
                ++y;
                continue;
            }
            if (v == 1) return;  // end of bitmap
            if (v == 2) {        // delta
                if (end_ - p_ < 2) Refuse(name_, "compressed data runs past the end of the file");
                x += p_[0];
                y += p_[1];
                p_ += 2;
                if (x > rowLimit || y > h_.height || (y == h_.height && x > 0))
                    Refuse(name_, "compressed position jump runs past the image");
                continue;
            }
            // Absolute run of v pixels, padded to a 16-bit boundary.
            size_t bytes = four ? (v + 1u) / 2 : v;
            size_t padded = (bytes + 1) & ~size_t(1);
            if (y >= h_.height || x + v > rowLimit)
                Refuse(name_, "compressed literal of " + Num(v) + " pixels at (" + Num(x) + ", " + Num(y) +
                                  ") runs past the image");
            if (size_t(end_ - p_) < bytes) Refuse(name_, "compressed data runs past the end of the file");
            for (int i = 0; i < v; ++i) {
                uint8_t idx = four ? ((i & 1) ? (p_[i / 2] & 0x0F) : (p_[i / 2] >> 4)) : p_[i];
                Set(x++, y, idx);
            }
            // The padding byte may be missing at the very end of the data.
            p_ += std::min(padded, size_t(end_ - p_));
        }
    }

private:
    void Set(int64_t x, int64_t y, uint8_t idx) {
        if (idx >= map_.count)
            Refuse(name_,
                   "pixel index " + Num(idx) + " has no colour (the palette has " + Num(map_.count) + " entries)");
        if (x < h_.width) out_.Row(int32_t(h_.height - 1 - y))[x] = map_.to[idx];
    }

    const uint8_t* p_;
    const uint8_t* end_;
    const Header& h_;
    const IndexMap& map_;
    Surface& out_;
    const std::string& name_;
};

Header ReadHeader(const uint8_t* data, size_t size, const std::string& name) {
    Header h;
    if (size < 14 + 4) Refuse(name, "file too short for a bitmap header (" + Num(size) + " bytes)");
    h.infoSize = U32(data + 14);
    const uint32_t s = h.infoSize;
    if (s != 12 && s != 40 && s != 52 && s != 56 && s != 108 && s != 124)
        Refuse(name, "unknown bitmap header size " + Num(s));
    if (size < 14 + size_t(s)) Refuse(name, "file truncated inside its " + Num(s) + "-byte bitmap header");
    const uint8_t* ih = data + 14;
    if (s == 12) {
        h.width = U16(ih + 4);
        h.height = U16(ih + 6);
        h.bitCount = U16(ih + 10);
        h.paletteEntry = 3;
    } else {
        h.width = I32(ih + 4);
        int64_t height = I32(ih + 8);
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bitCount = U16(ih + 14);
        h.compression = U32(ih + 16);
        h.sizeImage = U32(ih + 20);
        h.colorsUsed = U32(ih + 32);
    }
    h.paletteAt = 14 + s;
    if (h.compression == BI_BITFIELDS) {
        if (s >= 52) {
            for (int i = 0; i < 3; ++i) h.masks[i] = U32(ih + 40 + 4 * i);
        } else {
            // The plain header keeps its three masks just after itself.
            if (size < h.paletteAt + 12) Refuse(name, "file truncated inside its colour masks");
            for (int i = 0; i < 3; ++i) h.masks[i] = U32(data + h.paletteAt + 4 * i);
            h.paletteAt += 12;
        }
    }
    return h;
}

}  // namespace

Surface DecodeBitmap(const uint8_t* data, size_t size, const Palette& mapTo, const std::string& nameForErrors) {
    const std::string& name = nameForErrors;
    if (data == nullptr || size == 0) Refuse(name, "the file is empty");
    if (size < 2 || data[0] != 'B' || data[1] != 'M') Refuse(name, "not a BMP file (no \"BM\" mark)");
    if (size < 14) Refuse(name, "file too short for a bitmap header (" + Num(size) + " bytes)");
    const uint32_t fileSize = U32(data + 2);
    const uint32_t offBits = U32(data + 10);
    // Some writers leave the size 0; a size beyond what is there means the
    // file lost its end.
    if (fileSize != 0 && fileSize > size)
        Refuse(name, "file truncated: the header says " + Num(fileSize) + " bytes, there are " + Num(size));

    Header h = ReadHeader(data, size, name);

    if (h.width <= 0) Refuse(name, "width " + Num(h.width) + " is not positive");
    if (h.height == 0) Refuse(name, "height is 0");
    if (h.width > MaxSide || h.height > MaxSide || h.width * h.height > MaxPixels)
        Refuse(name, "absurd size " + Num(h.width) + " x " + Num(h.height));

    const uint32_t bpp = h.bitCount;
    const bool indexed = bpp == 1 || bpp == 4 || bpp == 8;
    if (!indexed && bpp != 16 && bpp != 24 && bpp != 32)
        Refuse(name, "unsupported colour depth of " + Num(bpp) + " bits");
    switch (h.compression) {
        case BI_RGB: break;
        case BI_RLE8:
            if (bpp != 8) Refuse(name, "8-bit run-length compression with " + Num(bpp) + " bits");
            break;
        case BI_RLE4:
            if (bpp != 4) Refuse(name, "4-bit run-length compression with " + Num(bpp) + " bits");
            break;
        case BI_BITFIELDS:
            if (bpp != 16 && bpp != 32) Refuse(name, "colour masks with " + Num(bpp) + " bits a pixel");
            break;
        default: Refuse(name, "unsupported compression " + Num(h.compression));
    }
    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    if (rle && h.topDown) Refuse(name, "a compressed bitmap cannot be stored top-down");

    // Colour table: it must sit between the headers and the pixels.
    IndexMap map;
    if (indexed) {
        const uint32_t full = 1u << bpp;
        uint32_t n = h.colorsUsed == 0 ? full : h.colorsUsed;
        if (h.infoSize == 12) n = full;
        if (n > full) Refuse(name, "palette of " + Num(n) + " entries for " + Num(bpp) + "-bit pixels");
        const uint64_t tableEnd = uint64_t(h.paletteAt) + uint64_t(n) * h.paletteEntry;
        if (tableEnd > size) Refuse(name, "file truncated inside its palette of " + Num(n) + " entries");
        if (offBits < tableEnd)
            Refuse(name, "palette of " + Num(n) + " entries does not fit before the pixels at offset " + Num(offBits));
        map.count = n;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = data + h.paletteAt + size_t(i) * h.paletteEntry;
            map.to[i] = NearestEntry(&mapTo, e[2], e[1], e[0]);
        }
    } else if (offBits < h.paletteAt) {
        Refuse(name, "pixel data offset " + Num(offBits) + " lies inside the headers");
    }
    if (offBits >= size) Refuse(name, "pixel data offset " + Num(offBits) + " lies past the end of the file");

    const int32_t W = int32_t(h.width), H = int32_t(h.height);
    const uint8_t* pix = data + offBits;
    const size_t avail = size - offBits;
    // Every check that can refuse the file comes before the picture's
    // memory is taken, so a lying header costs nothing.
    auto makeOut = [&] {
        Surface out = MakeSurface(W, H);
        out.palette = std::make_shared<Palette>(mapTo);
        return out;
    };

    if (rle) {
        size_t len = avail;
        if (h.sizeImage != 0) {
            if (h.sizeImage > avail)
                Refuse(name,
                       "file truncated: " + Num(h.sizeImage) + " bytes of compressed pixels, " + Num(avail) + " there");
            len = h.sizeImage;
        }
        Surface out = makeOut();
        // Pixels the data skips show the picture's first colour.
        std::memset(out.pixels.data(), map.to[0], out.pixels.size());
        RleDecoder(pix, len, h, map, out, name).Run(h.compression == BI_RLE4);
        return out;
    }

    const uint64_t stride = ((uint64_t(W) * bpp + 31) / 32) * 4;
    const uint64_t need = stride * uint64_t(H);
    if (need > avail)
        Refuse(name, "file truncated: " + Num(need) + " bytes of pixels expected at offset " + Num(offBits) + ", " +
                         Num(avail) + " there");

    Channel ch[3];
    if (bpp == 16 || bpp == 32) {
        uint32_t m[3];
        if (h.compression == BI_BITFIELDS) {
            std::memcpy(m, h.masks, sizeof m);
        } else if (bpp == 16) {
            m[0] = 0x7C00;
            m[1] = 0x03E0;
            m[2] = 0x001F;
        } else {
            m[0] = 0xFF0000;
            m[1] = 0x00FF00;
            m[2] = 0x0000FF;
        }
        const uint32_t limit = bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (int i = 0; i < 3; ++i)
            if ((m[i] & ~limit) != 0 || !MakeChannel(m[i], ch[i]))
                Refuse(
                    name, "unsupported colour mask 0x" + [&] {
                        char buf[16];
                        std::snprintf(buf, sizeof buf, "%08X", m[i]);
                        return std::string(buf);
                    }());
    }

    Surface out = makeOut();
    ColourMapper mapper(mapTo);
    for (int32_t row = 0; row < H; ++row) {
        const uint8_t* src = pix + stride * uint64_t(h.topDown ? row : H - 1 - row);
        uint8_t* dst = out.Row(row);
        for (int32_t x = 0; x < W; ++x) {
            uint32_t idx;
            switch (bpp) {
                case 1: idx = (src[x >> 3] >> (7 - (x & 7))) & 1u; break;
                case 4: idx = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4); break;
                case 8: idx = src[x]; break;
                case 24: {
                    const uint8_t* p = src + size_t(x) * 3;
                    dst[x] = mapper.Map(p[2], p[1], p[0]);
                    continue;
                }
                default: {
                    uint32_t px = bpp == 16 ? U16(src + size_t(x) * 2) : U32(src + size_t(x) * 4);
                    dst[x] = mapper.Map(ch[0].Get(px), ch[1].Get(px), ch[2].Get(px));
                    continue;
                }
            }
            if (idx >= map.count)
                Refuse(name, "pixel index " + Num(idx) + " at (" + Num(x) + ", " + Num(row) +
                                 ") has no colour (the palette has " + Num(map.count) + " entries)");
            dst[x] = map.to[idx];
        }
    }
    return out;
}

Surface LoadBitmapFile(const std::string& path, const Palette& mapTo) {
    // Without blocking, so a pipe or a device put in the file's place cannot
    // hold start-up up; anything but a plain file is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) throw Error(err::FileNotFound, path + ": file not found");
        throw Error(err::PathAccess, path + ": cannot be read (" + std::strerror(e) + ")");
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Error(err::PathAccess, path + ": cannot be read (" + std::strerror(errno) + ")");
    if (S_ISDIR(st.st_mode)) throw Error(err::PathAccess, path + ": is a folder, not a bitmap file");
    if (!S_ISREG(st.st_mode)) throw Error(err::PathAccess, path + ": is not a plain file, not a bitmap file");
    std::vector<uint8_t> bytes;
    // Read in pieces rather than trusting the size: a file that grows while
    // it is read still stops at what an honest bitmap can be.
    uint8_t buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Error(err::PathAccess, path + ": reading failed (" + std::strerror(errno) + ")");
        if (got == 0) break;
        if (bytes.size() + size_t(got) > MaxFileBytes)
            throw Error(err::InvalidPicture, path + ": too large to be a bitmap of this game");
        bytes.insert(bytes.end(), buf, buf + got);
    }
    return DecodeBitmap(bytes.data(), bytes.size(), mapTo, path);
}

std::vector<uint8_t> EncodeBitmap8(const Surface& s, const Palette& palette) {
    if (s.width <= 0 || s.height <= 0 || s.pixels.size() != size_t(s.width) * size_t(s.height))
        throw Error(err::InvalidParams, "a bitmap needs a surface with pixels");
    const uint32_t offBits = 14 + 40 + 256 * 4;
    const uint64_t stride64 = (uint64_t(s.width) + 3u) & ~uint64_t(3);
    // The file's size must fit its 32-bit size field.
    if (stride64 * uint64_t(s.height) > uint64_t(UINT32_MAX) - offBits)
        throw Error(err::InvalidParams, "a picture this large does not fit a bitmap file");
    const uint32_t stride = uint32_t(stride64);
    const uint32_t imageBytes = stride * uint32_t(s.height);
    std::vector<uint8_t> v;
    v.reserve(offBits + imageBytes);
    v.push_back('B');
    v.push_back('M');
    Put32(v, offBits + imageBytes);
    Put32(v, 0);
    Put32(v, offBits);
    Put32(v, 40);
    Put32(v, uint32_t(s.width));
    Put32(v, uint32_t(s.height));  // positive: bottom-up
    Put16(v, 1);
    Put16(v, 8);
    Put32(v, BI_RGB);
    Put32(v, imageBytes);
    Put32(v, 2835);  // 72 dots an inch
    Put32(v, 2835);
    Put32(v, 256);
    Put32(v, 0);
    for (const PaletteEntry& e : palette.entries) {
        v.push_back(e.blue);
        v.push_back(e.green);
        v.push_back(e.red);
        v.push_back(0);
    }
    for (int32_t y = s.height - 1; y >= 0; --y) {
        const uint8_t* row = s.Row(y);
        v.insert(v.end(), row, row + s.width);
        v.insert(v.end(), stride - uint32_t(s.width), 0);
    }
    return v;
}

}  // namespace plat
