/*
 * Turns raw interleaved RGB buffers into JPEG, PNG and GIF bytes held in strings; each encoder
 * writes to memory and returns an empty string when its library reports failure. The JPEG path
 * turns libjpeg's error exit into a longjmp back into encode_jpeg so its buffer can be freed. The
 * GIF path streams giflib's output through a write callback into one string: screen header,
 * optional loop extension, then a graphics-control block, image descriptor and palette for each
 * frame. Quantizing a frame is serialised by a process-wide mutex because giflib's quantizer keeps
 * file-level state.
 */
#include "tools/demo-site/encoders.h"

#include <array>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace lumikko::demo {

namespace {

// State for one JPEG encode: the error manager, the jump target its error exit returns to, and the
// memory destination's buffer and size, which libjpeg allocates and the caller releases with
// std::free.
struct JpegJob {
    jpeg_error_mgr mgr; // first: libjpeg hands it back as the error pointer
    std::jmp_buf jump;
    unsigned char* out = nullptr;
    unsigned long size = 0;
};

// giflib output callback; UserData is the std::string given to EGifOpen, and returning the full
// length tells giflib every byte was taken.
int write_to_string(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

// Closes the GIF on early returns and drops the close error; the success path releases it and
// closes it explicitly so the result can be checked.
struct GifCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Leader, identifier block, data block and trailer in that order; the && chain stops at the first
// giflib call that fails.
bool put_loop_forever(GifFileType* gif) {
    static constexpr GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static constexpr GifByteType forever[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof name, name) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof forever, forever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

// A frame in a palette of its own, the 256 colours that suit it best.
bool put_frame(GifFileType* gif, const std::string& rgb, int width, int height, int delay_ms) {
    // GifQuantizeBuffer takes separate channels, so interleaved RGB is split into planes; rgb must
    // hold at least 3 * width * height bytes.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
    for (std::size_t k = 0; k < pixels; ++k) {
        red[k] = static_cast<GifByteType>(rgb[3 * k]);
        green[k] = static_cast<GifByteType>(rgb[3 * k + 1]);
        blue[k] = static_cast<GifByteType>(rgb[3 * k + 2]);
    }
    // In: the palette size wanted; the quantizer writes back how many colours it used, and unused
    // palette entries stay zero from the value-initialised array.
    int colours = 256;
    std::array<GifColorType, 256> palette{};
    {
        // giflib's quantizer sorts through a file-level variable: two frames
        // quantized at once, on two of the site's threads, come out mixed, and
        // the same address would serve different bytes.
        static std::mutex quantizer;
        const std::lock_guard lock(quantizer);
        if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours,
                              red.data(), green.data(), blue.data(), indices.data(),
                              palette.data()) != GIF_OK)
            return false;
    }
    // The map always has 256 entries, matching the 8-bit colour resolution of the screen
    // descriptor, whatever count the quantizer returned.
    const std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(256, palette.data()));

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    // GIF delays are hundredths of a second, rounded to nearest: 100 ms gives 10, 15 ms gives 2, 4
    // ms gives 0.
    control.DelayTime = (delay_ms + 5) / 10;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto size = EGifGCBToExtension(&control, extension);
    if (!map ||
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension) !=
            GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, width, height, false, map.get()) != GIF_OK)
        return false;
    // Row y of the indices starts at y * width and goes out as one line.
    for (int y = 0; y < height; ++y)
        if (EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width) != GIF_OK)
            return false;
    return true;
}

} // namespace

std::string encode_jpeg(const std::string& rgb, int width, int height, bool many_scans) {
    JpegJob job{};
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg_std_error(&job.mgr);
    job.mgr.error_exit = [](j_common_ptr info) {
        std::longjmp(reinterpret_cast<JpegJob*>(info->err)->jump, 1);
    };
    // setjmp returns nonzero only when error_exit jumps back; the compressor is destroyed and
    // whatever the memory destination allocated is freed.
    if (setjmp(job.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(job.out);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job.out, &job.size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // Progressive, each scan one coefficient of one component and one bit of it
    // (DC first, as the format asks).
    std::vector<jpeg_scan_info> script;
    if (many_scans) {
        // DC of all three components in two passes: first with the lowest bit dropped (Al 1), then
        // the refinement of that bit (Ah 1, Al 0).
        script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 1});
        script.push_back({3, {0, 1, 2, 0}, 0, 0, 1, 0});
        // Progressive AC scans carry one component each; every coefficient 1 to 63 of each
        // component gets three successive-approximation passes, so the script holds 2 + 3 * 63 * 3
        // = 569 scans.
        for (int c = 0; c < 3; ++c)
            for (int k = 1; k < 64; ++k)
                for (const auto& [ah, al] : {std::pair{0, 2}, {2, 1}, {1, 0}})
                    script.push_back({1, {c, 0, 0, 0}, k, k, ah, al});
        // libjpeg keeps this pointer, so script must stay alive and unchanged until
        // jpeg_finish_compress.
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines takes non-const rows, hence the cast; row n starts n * width * 3
        // bytes in.
        auto* row = reinterpret_cast<JSAMPLE*>(const_cast<char*>(rgb.data())) +
                    static_cast<std::size_t>(cinfo.next_scanline) * width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(job.out), job.size);
    std::free(job.out);
    return bytes;
}

std::string encode_png(const std::string& rgb, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // A first call with no buffer only measures the encoded size; the second writes into a string
    // of that size, which is then shrunk to the bytes actually written.
    if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr))
        return {};
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

std::string encode_gif(const std::vector<std::string>& rgb_frames, int width, int height,
                       const std::vector<int>& delays_ms, bool loop) {
    std::string out;
    int error = 0;
    // out collects every byte giflib writes through write_to_string; on any failure below the
    // partial output is dropped.
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, write_to_string, &error));
    if (!gif)
        return {};
    // The 89a version is needed for the graphics control and application extensions written later.
    EGifSetGifVersion(gif.get(), true);
    // No global palette: each frame brings its own.
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, nullptr) != GIF_OK ||
        (loop && !put_loop_forever(gif.get())))
        return {};
    // A frame with no entry in delays_ms is shown for 100 ms.
    for (std::size_t k = 0; k < rgb_frames.size(); ++k)
        if (!put_frame(gif.get(), rgb_frames[k], width, height,
                       k < delays_ms.size() ? delays_ms[k] : 100))
            return {};
    // Closing writes the trailer.
    if (EGifCloseFile(gif.release(), &error) != GIF_OK)
        return {};
    return out;
}

} // namespace lumikko::demo
