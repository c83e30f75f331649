/*
 * Decodes JPEG, PNG and GIF bytes held in memory with libjpeg, libpng and giflib, so tests can
 * check what the demo site serves. JPEG and PNG come back as one RGB buffer of 3 bytes a pixel. A
 * GIF comes back either as its frames composited onto its logical screen, with delays and the loop
 * flag, or, through outline_gif, as sizes and a frame count read record by record without decoding
 * pixels. giflib reads through GifSource and read_gif. Failures come back as an empty optional.
 */
#include "tests/demo_site/decode.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstring>

namespace lumikko::demo::test {

namespace {

// Read cursor over the bytes: `at` counts what giflib has already taken.
struct GifSource {
    std::string_view bytes;
    std::size_t at = 0;
};

// giflib's input callback. It copies at most what is left and returns how much it copied, so near
// the end a request for 10 bytes with 4 left gives 4.
int read_gif(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t n =
        std::min(static_cast<std::size_t>(length), source->bytes.size() - source->at);
    std::memcpy(out, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// Lets unique_ptr close a giflib handle; the error code of closing is not asked for.
struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// giflib keeps a pointer to `source` as UserData, so `source` must outlive the handle; the open
// error code is dropped and a failure shows as a null handle.
GifHandle open_gif(GifSource& source) {
    int error = 0;
    return GifHandle(DGifOpen(&source, read_gif, &error));
}

// Looks for the NETSCAPE2.0 application extension followed by a 3-byte sub-block: sub-block id 1,
// then a little-endian loop count, where 0 means play for ever. The first such pair decides; a GIF
// without one does not loop for ever.
bool is_loop_for_ever(const SavedImage& image) {
    for (int k = 0; k + 1 < image.ExtensionBlockCount; ++k) {
        const ExtensionBlock& block = image.ExtensionBlocks[k];
        const ExtensionBlock& next = image.ExtensionBlocks[k + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3)
            return next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0;
    }
    return false;
}

// mgr must stay the first member: error_exit gets only c->err, which points at mgr, and casts it
// back to the whole JpegErrors to reach `jump`.
struct JpegErrors {
    jpeg_error_mgr mgr; // first: libjpeg hands it back as the error pointer
    std::jmp_buf jump;
};
} // namespace

std::optional<Decoded> decode_jpeg(std::string_view bytes) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.mgr);
    // Replaces libjpeg's default of exiting the process with a jump back to the setjmp below.
    errors.mgr.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1);
    };
    // Keeps libjpeg from printing warnings and errors to stderr.
    errors.mgr.output_message = [](j_common_ptr) {};
    // Made before setjmp, so the jump back destroys nothing.
    auto out = std::make_unique<Decoded>();
    // setjmp returns 0 when first called and 1 when error_exit jumps back. The jump can come from
    // any libjpeg call below, and on it the decompressor is destroyed and no image is returned.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Asks libjpeg to convert to RGB, so even a greyscale JPEG fills 3 bytes a pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->rgb.resize(static_cast<std::size_t>(out->width) * out->height * 3);
    while (info.output_scanline < info.output_height) {
        // Points into `rgb` at the current scanline: row y starts at y * width * 3.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out->rgb.data()) +
                       static_cast<std::size_t>(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return std::move(*out);
}

// Uses libpng's simplified API; a version other than PNG_IMAGE_VERSION is rejected by libpng.
std::optional<Decoded> decode_png(std::string_view bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    // With RGB set, PNG_IMAGE_SIZE gives width * height * 3, for example 200 * 200 * 3 = 120000
    // bytes.
    image.format = PNG_FORMAT_RGB;
    Decoded out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for packed rows; on failure the image's read state is freed here,
    // while success frees it itself.
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

// Reads the whole GIF with DGifSlurp, then paints each frame's rectangle onto a screen that starts
// all zero and keeps what earlier frames painted outside it. Each frame stored is a full copy of
// the screen at that point.
std::optional<DecodedGif> decode_gif(std::string_view bytes) {
    GifSource source{bytes};
    const GifHandle gif = open_gif(source);
    if (!gif || DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1)
        return std::nullopt;
    DecodedGif out;
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.loops_for_ever = is_loop_for_ever(gif->SavedImages[0]);
    std::string screen(static_cast<std::size_t>(out.width) * out.height * 3, '\0');
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& image = gif->SavedImages[k];
        const GifImageDesc& d = image.ImageDesc;
        // A frame's own colour map wins; without one the global map is used, and without either
        // the GIF is rejected.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // Rejects a frame whose rectangle leaves the logical screen, so the painting below stays
        // inside `screen`.
        if (!map || d.Left < 0 || d.Top < 0 || d.Left + d.Width > out.width ||
            d.Top + d.Height > out.height)
            return std::nullopt;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // RasterBits is one colour index a pixel, row after row of the frame's own width.
                const int index = image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
                if (index >= map->ColorCount)
                    return std::nullopt;
                const GifColorType c = map->Colors[index];
                char* p = screen.data() +
                          (static_cast<std::size_t>(d.Top + y) * out.width + d.Left + x) * 3;
                p[0] = static_cast<char>(c.Red);
                p[1] = static_cast<char>(c.Green);
                p[2] = static_cast<char>(c.Blue);
            }
        GraphicsControlBlock control{};
        // GIF delays are in hundredths of a second, so a DelayTime of 15 becomes 150 ms; a frame
        // without a graphics control block keeps the zeroed control and a delay of 0.
        DGifSavedExtensionToGCB(gif.get(), k, &control);
        out.delays_ms.push_back(control.DelayTime * 10);
        out.frames.push_back(screen);
    }
    return out;
}

// Walks the record stream with giflib's low-level calls, so no pixel is decoded and no frame is
// composited.
std::optional<GifOutline> outline_gif(std::string_view bytes) {
    GifSource source{bytes};
    const GifHandle gif = open_gif(source);
    if (!gif)
        return std::nullopt;
    GifOutline out;
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            return std::nullopt;
        GifByteType* block = nullptr;
        int code = 0;
        // Reads the image descriptor and the first code block, counts the frame and keeps the
        // largest width and height seen. For example, frames of 100x40 and 60x80 give 100 and 80.
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) != GIF_OK ||
                DGifGetCode(gif.get(), &code, &block) != GIF_OK)
                return std::nullopt;
            ++out.frames;
            out.largest_frame_width = std::max(out.largest_frame_width, gif->Image.Width);
            out.largest_frame_height = std::max(out.largest_frame_height, gif->Image.Height);
            // Skips the rest of the frame's compressed data; giflib sets block to null after the
            // last block.
            while (block && DGifGetCodeNext(gif.get(), &block) == GIF_OK) {
            }
        } else if (record == EXTENSION_RECORD_TYPE) {
            // Extensions are skipped block by block in the same way, without reading them.
            if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK)
                return std::nullopt;
            while (block && DGifGetExtensionNext(gif.get(), &block) == GIF_OK) {
            }
        }
    } while (record != TERMINATE_RECORD_TYPE);
    return out;
}

} // namespace lumikko::demo::test
