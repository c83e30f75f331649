#pragma once
// What kind of picture a favourite's bytes hold, told by their first bytes
// (the site's file names and headers are not to be trusted).

#include <string_view>

namespace lumikko {

// "jpeg", "png", "gif", "webp", "bmp", or "" when the bytes are none of these.
std::string_view kept_format(std::string_view bytes);

// The file name extension for a format kept_format names (".jpg", …); ".jpg"
// for an unknown one, as single pictures are saved.
std::string_view kept_extension(std::string_view format);

} // namespace lumikko
