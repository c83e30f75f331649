/*
 * Turns a list of same-sized Qt images into the bytes of an animated GIF, giving each frame its
 * own median-cut palette instead of using giflib's quantizer. quantize bins opaque pixels into a
 * histogram of five bits a channel, splits boxes of used bins with measure and split, and maps
 * each pixel to its box's mean colour, adding one index for pixels under half alpha. write_gif
 * opens a giflib encoder whose output callback appends to a Bytes buffer. It writes the screen
 * descriptor, an optional loop block from put_loops, and then one put_frame per image. It closes
 * the encoder itself so the close result can be checked.
 */
#include "picture/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace lumikko {

namespace {

// Colours are counted five bits a channel: 32768 bins.
constexpr int bin_bits = 5;
// Bin indices run from 0 to bin_count - 1, and both bins and index_of in quantize are sized by
// this.
constexpr int bin_count = 1 << (3 * bin_bits);

// Packs the top five bits of each channel with red highest: rgb(200, 100, 50) gives 25, 12 and 6,
// so the bin is (25 << 10) | (12 << 5) | 6 = 25990; alpha is ignored.
int bin_of(QRgb c) {
    const int shift = 8 - bin_bits;
    return ((qRed(c) >> shift) << (2 * bin_bits)) | ((qGreen(c) >> shift) << bin_bits) |
           (qBlue(c) >> shift);
}

// Undoes bin_of for one channel: 0 is red (shift 10), 1 green (shift 5), 2 blue (shift 0), each
// giving 0..31; bin 25990 on channel 1 gives 12.
int channel_of(int bin, int channel) {
    const int mask = (1 << bin_bits) - 1;
    return (bin >> ((2 - channel) * bin_bits)) & mask;
}

// Sums keep the full 8-bit channels of the pixels counted, so a box's colour is the exact mean of
// its pixels rather than a bin's 5-bit centre; 64-bit sums hold any image size.
struct Bin {
    std::uint32_t count = 0;
    std::uint64_t sum[3] = {0, 0, 0};
};

// A box of the colour space: a run of the used bins.
struct Box {
    // A half-open range [begin, end) of positions in the used vector, not bin numbers; split
    // reorders used inside the range.
    std::size_t begin = 0, end = 0;
    std::uint64_t pixels = 0;
    int axis = 0;   // its longest channel
    int extent = 0; // and how long that is, in bins
};

// Recomputes pixels, axis and extent from the box's current range; only a strictly longer span
// replaces the chosen axis, so ties go to the lower channel (red before green before blue).
void measure(Box& box, const std::vector<int>& used, const std::vector<Bin>& bins) {
    int low[3] = {bin_count, bin_count, bin_count}, high[3] = {-1, -1, -1};
    box.pixels = 0;
    for (std::size_t k = box.begin; k < box.end; ++k) {
        box.pixels += bins[static_cast<std::size_t>(used[k])].count;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channel_of(used[k], c));
            high[c] = std::max(high[c], channel_of(used[k], c));
        }
    }
    box.extent = -1;
    for (int c = 0; c < 3; ++c) {
        if (high[c] - low[c] > box.extent) {
            box.extent = high[c] - low[c];
            box.axis = c;
        }
    }
}

// Splits `box` at the pixels' median along its longest channel; the upper half
// is returned, the lower one stays in `box`.
Box split(Box& box, std::vector<int>& used, const std::vector<Bin>& bins) {
    // Sorting the range by the chosen channel makes a prefix of it the lower part; the order along
    // the other channels is left as the sort puts it.
    const auto first = used.begin() + static_cast<std::ptrdiff_t>(box.begin);
    const auto last = used.begin() + static_cast<std::ptrdiff_t>(box.end);
    std::sort(first, last, [axis = box.axis](int a, int b) {
        return channel_of(a, axis) < channel_of(b, axis);
    });
    std::uint64_t below = 0;
    // The cut falls after the first bin whose running count reaches half the box, and the loop
    // never reaches the last bin, so both halves keep at least one bin: with counts 1, 1, 8 the
    // running sums 1 and 2 never reach half of 10 and cut ends at begin + 2, leaving the 8-pixel
    // bin alone above.
    std::size_t cut = box.begin + 1;
    for (std::size_t k = box.begin; k + 1 < box.end; ++k) {
        below += bins[static_cast<std::size_t>(used[k])].count;
        cut = k + 1;
        if (2 * below >= box.pixels)
            break;
    }
    Box upper{cut, box.end};
    box.end = cut;
    measure(box, used, bins);
    measure(upper, used, bins);
    return upper;
}

// giflib's output callback: UserData is the Bytes given to EGifOpen, and returning length reports
// every byte as written.
int write_bytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<Bytes*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

// The close result is dropped here, which is why write_gif releases the pointer and closes by hand
// on success.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct MapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// The netscape block that makes a GIF play `loops` times (0: for ever).
bool put_loops(GifFileType* gif, int loops) {
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                              'P', 'E', '2', '.', '0'};
    // The three-byte sub-block is 1 followed by the count, low byte first: 300 loops gives 1, 44,
    // 1.
    const GifByteType count[] = {1, static_cast<GifByteType>(loops & 0xFF),
                                 static_cast<GifByteType>((loops >> 8) & 0xFF)};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof application, application) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof count, count) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

// Writes one frame as a local colour map, a graphics control extension, an image descriptor
// covering the whole screen at (0, 0), then the index rows top to bottom; false at the first
// giflib failure.
bool put_frame(GifFileType* gif, const QImage& frame, int delay_ms) {
    IndexedImage indexed = quantize(frame);
    // A colour map's size is a power of two.
    int size = 2;
    // A 5-entry palette gives 8; a palette of one colour still gets 2.
    while (size < static_cast<int>(indexed.palette.size()))
        size *= 2;
    std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(size, nullptr));
    if (!map)
        return false;
    // Entries past the palette are padded with black; every index quantize produces is below the
    // palette's size.
    for (int k = 0; k < size; ++k) {
        const QRgb c = k < static_cast<int>(indexed.palette.size())
                           ? indexed.palette[static_cast<std::size_t>(k)]
                           : qRgb(0, 0, 0);
        map->Colors[k] = {static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                          static_cast<GifByteType>(qBlue(c))};
    }
    GraphicsControlBlock control{};
    // Transparent pixels show what is behind the picture, not the frame before.
    control.DisposalMode = indexed.transparent >= 0 ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // Rounds to the nearest hundredth of a second: 104 ms gives 10, 105 ms gives 11, anything
    // under 5 ms gives 0, and the result fits the 16-bit field.
    control.DelayTime = std::clamp((delay_ms + 5) / 10, 0, 0xFFFF);
    control.TransparentColor =
        indexed.transparent >= 0 ? indexed.transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
            GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, frame.width(), frame.height(), false, map.get()) != GIF_OK)
        return false;
    // Rows lie one after another in indexed.pixels, width entries each.
    for (int y = 0; y < indexed.height; ++y) {
        GifPixelType* row = indexed.pixels.data() + static_cast<std::ptrdiff_t>(y) * indexed.width;
        if (EGifPutLine(gif, row, indexed.width) != GIF_OK)
            return false;
    }
    return true;
}

} // namespace

IndexedImage quantize(const QImage& image, int colours) {
    IndexedImage out;
    // A null image gives an empty palette, zero size and transparent -1.
    if (image.isNull())
        return out;
    // A request of 1 becomes 2 and 1000 becomes 256, which keeps every index within an unsigned
    // char.
    colours = std::clamp(colours, 2, 256);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    out.width = argb.width();
    out.height = argb.height();

    std::vector<Bin> bins(bin_count);
    bool any_transparent = false;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = line[x];
            // Pixels under half alpha stay out of the histogram; they take the transparent index
            // in the second pass.
            if (qAlpha(c) < 128) {
                any_transparent = true;
                continue;
            }
            Bin& bin = bins[static_cast<std::size_t>(bin_of(c))];
            ++bin.count;
            bin.sum[0] += static_cast<std::uint64_t>(qRed(c));
            bin.sum[1] += static_cast<std::uint64_t>(qGreen(c));
            bin.sum[2] += static_cast<std::uint64_t>(qBlue(c));
        }
    }
    // used lists the non-empty bins in ascending order, and every box is a range of it.
    std::vector<int> used;
    for (int k = 0; k < bin_count; ++k)
        if (bins[static_cast<std::size_t>(k)].count > 0)
            used.push_back(k);

    // Cut the box that holds most pixels over the longest run of colours, until
    // there are as many boxes as colours or none can be cut.
    const int opaque_colours = any_transparent ? colours - 1 : colours;
    std::vector<Box> boxes;
    // A fully transparent image has no used bins and no boxes, so its palette holds only the
    // transparent entry.
    if (!used.empty()) {
        boxes.push_back({0, used.size()});
        measure(boxes.back(), used, bins);
    }
    while (static_cast<int>(boxes.size()) < opaque_colours) {
        Box* widest = nullptr;
        // Boxes of one bin cannot be cut, and the score is pixels times extent: a box of 1000
        // pixels spanning 3 bins (3000) is cut before one of 200 spanning 10 (2000).
        for (Box& box : boxes)
            if (box.end - box.begin > 1 &&
                (!widest || box.pixels * static_cast<std::uint64_t>(box.extent) >
                                widest->pixels * static_cast<std::uint64_t>(widest->extent)))
                widest = &box;
        // Every box is a single bin, so the palette ends up smaller than asked.
        if (!widest)
            break;
        // The upper half is taken by value before push_back, which may reallocate boxes and so
        // move the box widest points at.
        Box upper = split(*widest, used, bins);
        boxes.push_back(upper);
    }

    // Each box's colour is the mean of its pixels; each bin takes its box's index.
    std::vector<unsigned char> index_of(bin_count, 0);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        // count is positive because every used bin holds at least one pixel; adding count / 2
        // rounds to the nearest value, so a sum of 10 over 4 pixels gives 3.
        std::uint64_t sum[3] = {0, 0, 0}, count = 0;
        for (std::size_t k = boxes[b].begin; k < boxes[b].end; ++k) {
            const Bin& bin = bins[static_cast<std::size_t>(used[k])];
            for (int c = 0; c < 3; ++c)
                sum[c] += bin.sum[c];
            count += bin.count;
            index_of[static_cast<std::size_t>(used[k])] = static_cast<unsigned char>(b);
        }
        out.palette.push_back(qRgb(static_cast<int>((sum[0] + count / 2) / count),
                                   static_cast<int>((sum[1] + count / 2) / count),
                                   static_cast<int>((sum[2] + count / 2) / count)));
    }
    if (any_transparent) {
        // The transparent entry comes right after the opaque colours and is painted black.
        out.transparent = static_cast<int>(out.palette.size());
        out.palette.push_back(qRgb(0, 0, 0));
    }

    // The second pass looks each opaque pixel's bin up in index_of, so all pixels of one bin share
    // a palette entry.
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        unsigned char* row = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * out.width;
        for (int x = 0; x < argb.width(); ++x)
            row[x] = qAlpha(line[x]) < 128 ? static_cast<unsigned char>(out.transparent)
                                           : index_of[static_cast<std::size_t>(bin_of(line[x]))];
    }
    return out;
}

Bytes write_gif(const std::vector<QImage>& frames, const std::vector<int>& delays_ms, int loops) {
    // Any bad input or giflib failure gives an empty Bytes; a partly written file is never
    // returned.
    if (frames.empty() || delays_ms.size() != frames.size())
        return {};
    const QSize size = frames.front().size();
    for (const QImage& frame : frames)
        if (frame.isNull() || frame.size() != size)
            return {};
    Bytes out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, write_bytes, &error));
    if (!gif)
        return {};
    // Asks for the GIF89 header, which the graphics control and application extensions belong to.
    EGifSetGifVersion(gif.get(), true);
    // Uses a colour resolution of 8 bits and no global colour map, because each frame brings its
    // own.
    if (EGifPutScreenDesc(gif.get(), size.width(), size.height(), 8, 0, nullptr) != GIF_OK)
        return {};
    // Qt reads no netscape block as 0 (plays once) and a count of 0 as -1 (for ever).
    if (loops != 0 && !put_loops(gif.get(), loops < 0 ? 0 : std::min(loops, 0xFFFF)))
        return {};
    for (std::size_t k = 0; k < frames.size(); ++k)
        if (!put_frame(gif.get(), frames[k], delays_ms[k]))
            return {};
    // Released first so the deleter cannot close the encoder a second time; closing here writes
    // the trailer, and a failure there still gives an empty result.
    GifFileType* done = gif.release();
    if (EGifCloseFile(done, &error) != GIF_OK)
        return {};
    return out;
}

} // namespace lumikko
