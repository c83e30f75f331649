// The picture decoder on any bytes: it returns an image or nothing, and never
// an image past the size limits.

#include "fuzz/fuzz_support.h"
#include "picture/decoder.h"

#include <cstdint>

using namespace lumikko;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(reinterpret_cast<const char*>(data), size);
    const QImage image = decode_picture(bytes);
    if (image.isNull())
        return 0;
    FUZZ_CHECK(image.width() > 0 && image.height() > 0);
    FUZZ_CHECK(image.width() <= max_picture_side && image.height() <= max_picture_side);
    FUZZ_CHECK(static_cast<long long>(image.width()) * image.height() <= max_picture_pixels);
    return 0;
}
