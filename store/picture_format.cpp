/*
 * Names a picture's format from signature bytes at fixed offsets, and maps a format name to a file
 * extension. kept_format tries the table in order and returns the first entry whose bytes match.
 */
#include "store/picture_format.h"

#include <array>

namespace lumikko {

std::string_view kept_format(std::string_view bytes) {
    struct Magic {
        std::string_view format;
        std::size_t at;
        std::string_view bytes;
    };
    static constexpr std::array<Magic, 6> magics{{
        {"jpeg", 0, "\xFF\xD8\xFF"},
        {"png", 0, "\x89PNG\r\n\x1A\n"},
        {"gif", 0, "GIF87a"},
        {"gif", 0, "GIF89a"},
        {"bmp", 0, "BM"},
        {"webp", 8, "WEBP"},
    }};
    for (const Magic& magic : magics) {
        // Input that ends before the signature's last byte never matches it.
        if (bytes.size() < magic.at + magic.bytes.size() ||
            bytes.substr(magic.at, magic.bytes.size()) != magic.bytes)
            continue;
        // A WebP file is a RIFF container; "WEBP" alone at byte 8 is not enough.
        if (magic.format == "webp" && !bytes.starts_with("RIFF"))
            continue;
        return magic.format;
    }
    return {};
}

std::string_view kept_extension(std::string_view format) {
    if (format == "png")
        return ".png";
    if (format == "gif")
        return ".gif";
    if (format == "webp")
        return ".webp";
    if (format == "bmp")
        return ".bmp";
    // "jpeg" and every unrecognised name, the empty one included, get ".jpg".
    return ".jpg";
}

} // namespace lumikko
