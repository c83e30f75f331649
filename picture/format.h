#pragma once
// What kind of picture a run of bytes holds, read from its first bytes: the
// site's URLs and headers say nothing reliable about it.

#include <string>
#include <string_view>

namespace lumikko {

enum class PictureFormat { jpeg, png, gif, webp, bmp, unknown };

PictureFormat sniff_format(std::string_view bytes);

// The file name extension of a format, without the dot: "jpg", "png", "gif",
// "webp", "bmp"; empty for an unknown one.
std::string_view format_extension(PictureFormat format);

// The SHA-256 of a picture's bytes (32 bytes): how a picture saved before is
// known again, whatever its address. Any thread.
std::string picture_digest(std::string_view bytes);

} // namespace lumikko
