// File and folder names made from the site's URLs and titles: whatever the
// site sends, a name is one plain component that any file system takes. It is
// never empty, never "." or "..", holds no separator, no character Windows
// forbids, no control character (C0, DEL, C1) and only valid UTF-8, neither
// starts with a dot nor ends with a dot or space, is no device name, stays
// within max_file_name_bytes, and comes out the same each time; a safe name
// made safe again is unchanged.
//
// Input: a control field, a title, a URL and the picture's bytes, separated by
// zero bytes.

#include "browse/picture_files.h"
#include "fuzz/fuzz_support.h"
#include "picture/format.h"
#include "text/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

using namespace lumikko;

namespace {

bool device_stem(std::string_view name) {
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

void check_name(std::string_view name, std::size_t max_bytes) {
    FUZZ_CHECK(!name.empty());
    FUZZ_CHECK(name.size() <= max_bytes);
    FUZZ_CHECK(name != "." && name != "..");
    FUZZ_CHECK(name.front() != '.');
    FUZZ_CHECK(name.back() != '.' && name.back() != ' ');
    FUZZ_CHECK(!device_stem(name));
    for (std::size_t i = 0; i < name.size();) {
        bool valid = false;
        const std::size_t unit = utf8_unit(name, i, valid);
        FUZZ_CHECK(valid);
        const auto first = static_cast<unsigned char>(name[i]);
        if (unit == 1) {
            FUZZ_CHECK(first >= 0x20 && first != 0x7F);
            FUZZ_CHECK(std::string_view("/\\:*?\"<>|").find(name[i]) == std::string_view::npos);
        }
        if (unit == 2 && first == 0xC2)
            FUZZ_CHECK(static_cast<unsigned char>(name[i + 1]) >= 0xA0);
        i += unit;
    }
}

// The picture's bytes: one of the formats known, by their magic, or the
// input's own.
std::string picture_bytes(unsigned char choice, const std::string& rest) {
    static constexpr std::array<std::string_view, 5> magic{
        std::string_view("\xFF\xD8\xFF\xE0", 4), std::string_view("\x89PNG\r\n\x1A\n", 8), "GIF89a",
        std::string_view("RIFF\0\0\0\0WEBP", 12),
        std::string_view("BM\0\0\0\0\0\0\0\0\0\0\0\0", 14)};
    return choice < magic.size() ? std::string(magic[choice]) + rest : rest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = fuzz::fields(std::string_view(reinterpret_cast<const char*>(data), size), 4);
    const std::string& control = f[0];
    const std::string_view title = f[1], url = f[2];
    const auto control_byte = [&](std::size_t k) {
        return k < control.size() ? static_cast<unsigned char>(control[k]) : 0;
    };
    // Any limit a caller might pass, the program's own included.
    const std::size_t limit = control_byte(0) == 0 ? max_file_name_bytes : control_byte(0);

    const Text safe = safe_file_name(title, "fallback", limit);
    check_name(safe, std::max<std::size_t>(limit, 8));
    FUZZ_CHECK(safe == safe_file_name(title, "fallback", limit));
    if (safe.size() <= limit) // the fallback alone may pass a tiny limit
        FUZZ_CHECK(safe_file_name(safe, "fallback", limit) == safe);

    const Text folder = album_folder_name(title, url);
    check_name(folder, max_file_name_bytes);
    FUZZ_CHECK(folder == album_folder_name(title, url));

    // Album numbers and places as the site's URLs and a page's count give them.
    const int album = album_number(url);
    FUZZ_CHECK(album >= 0);
    const int place = 1 + control_byte(1);
    const std::string bytes = picture_bytes(control_byte(2), f[3]);
    const Text file = picture_file_name(url, bytes, album, place);
    const std::string_view extension = format_extension(sniff_format(bytes));
    if (extension.empty()) {
        FUZZ_CHECK(file.empty());
        return 0;
    }
    check_name(file, max_file_name_bytes);
    FUZZ_CHECK(file.ends_with("." + std::string(extension)));
    FUZZ_CHECK(file == picture_file_name(url, bytes, album, place));
    // Room is left for the " (n)" that a second file of the same name takes.
    FUZZ_CHECK(file.size() + 6 <= max_file_name_bytes);
    return 0;
}
