/*
 * Checks that sniff_format tells each picture format from the leading bytes of a buffer, and
 * answers unknown for empty, cut-short or look-alike input. Also checks that format_extension
 * gives each format its file extension.
 */
#include "picture/format.h"

#include <gtest/gtest.h>

#include <string>

namespace lumikko {
namespace {

TEST(SniffFormat, ReadsTheMagicBytes) {
    using namespace std::string_literals;
    // Each case pairs raw bytes with the expected answer. The s suffix keeps embedded zero bytes
    // inside the std::string. The three-byte jpeg case against its two-byte near miss fixes the
    // shortest prefix that is accepted.
    const struct {
        std::string bytes;
        PictureFormat format;
    } cases[] = {
        {"\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, PictureFormat::jpeg},
        {"\xFF\xD8\xFF"s, PictureFormat::jpeg},
        {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, PictureFormat::png},
        {"GIF89a\x01\0\x01\0"s, PictureFormat::gif},
        {"GIF87a"s, PictureFormat::gif},
        {"RIFF\x24\0\0\0WEBPVP8 "s, PictureFormat::webp},
        {"BM\x3A\0\0\0\0\0\0\0\x36\0\0\0"s, PictureFormat::bmp},
        // Near misses: cut short, or another file that starts alike.
        {""s, PictureFormat::unknown},
        {"\xFF\xD8"s, PictureFormat::unknown},
        {"\x89PNG\r\n"s, PictureFormat::unknown},
        {"GIF88a"s, PictureFormat::unknown},
        {"RIFF\x24\0\0\0WAVEfmt "s, PictureFormat::unknown},
        {"RIFF"s, PictureFormat::unknown},
        {"BMW is a car, not a picture"s, PictureFormat::unknown},
        {"<html><body>404</body></html>"s, PictureFormat::unknown},
    };
    // PrintToString shows the failing case's bytes with escapes, because many cases differ only in
    // unprintable bytes.
    for (const auto& c : cases)
        EXPECT_EQ(sniff_format(c.bytes), c.format) << testing::PrintToString(c.bytes);
}

TEST(SniffFormat, NamesEachFormatsExtension) {
    EXPECT_EQ(format_extension(PictureFormat::jpeg), "jpg");
    EXPECT_EQ(format_extension(PictureFormat::png), "png");
    EXPECT_EQ(format_extension(PictureFormat::gif), "gif");
    EXPECT_EQ(format_extension(PictureFormat::webp), "webp");
    EXPECT_EQ(format_extension(PictureFormat::bmp), "bmp");
    // unknown maps to an empty string, so a caller gets no extension rather than a made-up one.
    EXPECT_EQ(format_extension(PictureFormat::unknown), "");
}

} // namespace
} // namespace lumikko
