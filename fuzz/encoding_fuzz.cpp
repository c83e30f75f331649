// The percent codec and the GBK edge. The input is used as it comes: as a URL
// to decode, as bytes of unknown encoding, and (once made valid) as text to
// encode and decode again.

#include "fuzz/fuzz_support.h"
#include "text/encoding.h"

#include <cstdint>

using namespace lumikko;

namespace {

// Valid UTF-8 judged byte range by byte range, as the Unicode table lists them.
bool ref_valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        auto in = [&](std::size_t k, unsigned lo, unsigned hi) {
            return i + k < n && p[i + k] >= lo && p[i + k] <= hi;
        };
        std::size_t len = 0;
        if (b <= 0x7F)
            len = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            len = in(1, 0x80, 0xBF) ? 2 : 0;
        else if (b == 0xE0)
            len = in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
            len = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xED)
            len = in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xF0)
            len = in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        else if (b >= 0xF1 && b <= 0xF3)
            len = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        else if (b == 0xF4)
            len = in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

bool upper_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    FUZZ_CHECK(is_valid_utf8(input) == ref_valid_utf8(input));

    const std::string decoded = url_decode_utf8(input);
    FUZZ_CHECK(ref_valid_utf8(decoded));
    FUZZ_CHECK(decoded.find('\0') == std::string::npos);

    const std::string encoded = url_encode_utf8(decoded);
    FUZZ_CHECK(encoded.size() == 3 * decoded.size());
    for (std::size_t i = 0; i < encoded.size(); i += 3)
        FUZZ_CHECK(encoded[i] == '%' && upper_hex(encoded[i + 1]) && upper_hex(encoded[i + 2]));
    FUZZ_CHECK(url_decode_utf8(encoded) == decoded);

    const std::string converted = gbk_to_utf8(input);
    FUZZ_CHECK(ref_valid_utf8(converted));
    if (ref_valid_utf8(input))
        FUZZ_CHECK(converted == input);
    return 0;
}
