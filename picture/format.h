#pragma once
// What kind of picture a run of bytes holds, read from its first bytes: the
// site's URLs and headers say nothing reliable about it.

#include <string_view>

namespace lumikko {

enum class PictureFormat { jpeg, png, gif, webp, bmp, unknown };

PictureFormat sniff_format(std::string_view bytes);

// The file name extension of a format, without the dot: "jpg", "png", "gif",
// "webp", "bmp"; empty for an unknown one.
std::string_view format_extension(PictureFormat format);

} // namespace lumikko
