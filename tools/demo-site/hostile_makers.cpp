#include "tools/demo-site/hostile_makers.h"

#include "tools/demo-site/encoders.h"
#include "tools/demo-site/pages.h"
#include "tools/demo-site/seed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <utility>
#include <vector>

#include <png.h>

namespace lumikko::demo {

namespace {

constexpr std::string_view ad_line = "<p class=\"ad\">广告位招租，联系站长 QQ 10001</p>\r\n";

// A gradient, cheap to draw at any size.
std::string gradient(int width, int height) {
    std::string rgb(static_cast<std::size_t>(width) * height * 3, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            char* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<char>(x * 255 / width);
            p[1] = static_cast<char>(y * 255 / height);
            p[2] = static_cast<char>(((x / 64 + y / 64) % 2) * 160);
        }
    return rgb;
}

} // namespace

std::string bomb_jpeg(int width, int height) {
    std::string jpeg = encode_jpeg(std::string(16 * 16 * 3, '\x80'), 16, 16);
    // The frame header (SOF0..SOF2) holds height, then width, after its length and precision.
    for (std::size_t at = 2; at + 9 < jpeg.size();) {
        const auto code = static_cast<unsigned char>(jpeg[at + 1]);
        if (code >= 0xC0 && code <= 0xC2) {
            jpeg[at + 5] = static_cast<char>(height >> 8);
            jpeg[at + 6] = static_cast<char>(height & 0xff);
            jpeg[at + 7] = static_cast<char>(width >> 8);
            jpeg[at + 8] = static_cast<char>(width & 0xff);
            break;
        }
        at += 2 + ((static_cast<unsigned char>(jpeg[at + 2]) << 8) |
                   static_cast<unsigned char>(jpeg[at + 3]));
    }
    return jpeg;
}

std::string bomb_png(int width, int height) {
    struct Writer {
        std::string out;
        std::jmp_buf jump;
    } writer;
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, &writer,
        [](png_structp p, png_const_charp) {
            std::longjmp(static_cast<Writer*>(png_get_error_ptr(p))->jump, 1);
        },
        [](png_structp, png_const_charp) {});
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One row at a time: the site never holds the picture whole.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    if (!png || !info || setjmp(writer.jump)) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &writer,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<Writer*>(png_get_io_ptr(p))
                ->out.append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Big squares in two colours: every row repeats its neighbour.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool dark = (x / 512 + y / 512) % 2 != 0;
            row[static_cast<std::size_t>(x) * 3] = dark ? 0x59 : 0xFF;
            row[static_cast<std::size_t>(x) * 3 + 1] = dark ? 0x0D : 0xCC;
            row[static_cast<std::size_t>(x) * 3 + 2] = dark ? 0x22 : 0xD5;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(writer.out);
}

std::string many_scan_jpeg(int width, int height) {
    return encode_jpeg(gradient(width, height), width, height, true);
}

std::string many_frame_gif(int side, int frames) {
    // Broad bands, which LZW squeezes well; one frame is encoded and its block
    // (graphic control and image) repeated, which keeps the site quick to start.
    std::string rgb(static_cast<std::size_t>(side) * side * 3, '\0');
    for (std::size_t at = 0; at < rgb.size(); at += 3)
        rgb[at] = static_cast<char>((at / 3 / static_cast<std::size_t>(side) / 256) % 2 * 255);
    const std::string one = encode_gif({rgb}, side, side, {100}, false);
    // Header and logical screen; there is no global palette.
    constexpr std::size_t head = 6 + 7;
    if (one.size() <= head + 1)
        return {};
    const std::string_view block(one.data() + head, one.size() - head - 1);
    std::string out = one.substr(0, head);
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int k = 0; k < frames; ++k)
        out += block;
    return out + ';';
}

std::string lying_gif(int width, int height) {
    const int side = 64;
    std::vector<std::string> frames;
    for (const char shade : {'\x20', '\xE0'})
        frames.emplace_back(static_cast<std::size_t>(side) * side * 3, shade);
    std::string out = encode_gif(frames, side, side, {100, 100}, true);
    if (out.size() < 10)
        return {};
    // The logical screen's width and height, little-endian, after "GIF89a".
    out[6] = static_cast<char>(width & 0xff);
    out[7] = static_cast<char>(width >> 8);
    out[8] = static_cast<char>(height & 0xff);
    out[9] = static_cast<char>(height >> 8);
    return out;
}

std::string heavy_jpeg(std::size_t size) {
    // Noise hardly compresses: measured on a small square, then drawn as large as
    // still fits, so that most of the bytes are real picture data.
    const auto noise = [](int side) {
        detail::Rng rng(static_cast<std::uint64_t>(side));
        std::string rgb(static_cast<std::size_t>(side) * side * 3, '\0');
        for (char& c : rgb)
            c = static_cast<char>(rng.below(256));
        return encode_jpeg(rgb, side, side);
    };
    constexpr int probe = 256;
    const double per_pixel = static_cast<double>(noise(probe).size()) / (probe * probe);
    int side =
        std::min(4096, static_cast<int>(std::sqrt(static_cast<double>(size) * 0.9 / per_pixel)));
    std::string jpeg = noise(side);
    while (jpeg.size() > size && side > 16)
        jpeg = noise(side = side * 9 / 10);
    // Comment segments right after the start marker make up the rest.
    std::string padding;
    std::size_t missing = size > jpeg.size() ? size - jpeg.size() : 0;
    while (missing > 0) {
        if (missing < 4) { // too little for a segment: after the end marker, where nobody reads
            jpeg.append(missing, '\0');
            break;
        }
        // A segment is at least its marker and length; the last takes what is left.
        std::size_t segment = std::min<std::size_t>(missing, 2 + 65535);
        if (missing - segment > 0 && missing - segment < 4)
            segment -= 4;
        const std::size_t length = segment - 2;
        padding += "\xFF\xFE";
        padding += static_cast<char>(length >> 8);
        padding += static_cast<char>(length & 0xff);
        padding.append(length - 2, 'L');
        missing -= segment;
    }
    jpeg.insert(2, padding);
    return jpeg;
}

std::string garbage(std::uint64_t seed, std::size_t size) {
    detail::Rng rng(seed);
    std::string out;
    out.reserve(size);
    constexpr std::array<std::string_view, 8> pieces{
        "<div class=\"c clearx\">",
        "\" src=\"",
        "</span><a href=\"",
        "<img src=\"",
        "</a><a class=\"bg_white",
        "List clearx avatarList1\" id=\"J_avatarList\">",
        "页",
        "%E9%A1"};
    while (out.size() < size) {
        if (rng.chance(0.01))
            out += pieces[rng.below(static_cast<int>(pieces.size()))];
        else
            out += static_cast<char>(rng.below(256));
    }
    return out;
}

std::string nested_tags(int depth) {
    std::string out;
    out.reserve(static_cast<std::size_t>(depth) * 22);
    for (int k = 0; k < depth; ++k)
        out += k % 2 ? "<span><b>" : "<div class=\"n\"><i>";
    out += "<!-- never closed <![CDATA[ ";
    return out;
}

std::string filler(std::size_t size) {
    const std::string_view line = ad_line;
    std::string out;
    out.reserve(size + line.size());
    while (out.size() < size)
        out += line;
    return out;
}

std::size_t cut_inside_filler(std::string_view html) {
    // A thousand lines in, one byte into the first character after the line's markup.
    const auto at = html.find(ad_line.substr(0, 14));
    return at == std::string_view::npos ? html.size() / 2 : at + ad_line.size() * 1000 + 15;
}

std::string broken_gbk_notice(std::string_view announce, std::string_view origin) {
    std::string out = to_gbk("头像助手 更新公告\r\n版本[");
    out += announce;
    out += to_gbk("]\r\n");
    // A lead byte with no trail, bytes GBK never uses, a lead byte before an
    // ASCII byte that is not a trail.
    out += "\x81\r\n\x80\xFF\xFE\xB0\x20";
    out += to_gbk("地址[");
    out += std::string(origin) + "/download/lumikko-";
    out += announce;
    // A lead byte that takes the closing bracket as its trail byte.
    out += "\x81]\r\n";
    out += to_gbk("更新内容：");
    out += std::string("\xD6\xD0\xCE", 3); // a character cut in two
    out += '\0';
    out += to_gbk("零字节之后");
    out += "\xA1";
    return out;
}

} // namespace lumikko::demo
