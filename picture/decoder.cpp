#include "picture/decoder.h"

#include "picture/fit.h"

#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace lumikko {
namespace {

using namespace picture_detail;

bool starts_with(const Bytes& bytes, const char* magic, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

// ---- JPEG ----------------------------------------------------------------
//
// libjpeg reports fatal errors through error_exit, which must not return. We
// jump back to the setjmp in the member function that made the library call.
// Those functions hold only trivially destructible locals, so the jump skips
// no destructor.

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jpeg_error_exit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void jpeg_quiet(j_common_ptr) {}

// A progressive file can carry a great many scans, each of them a full pass
// over the picture; real pictures have a dozen at most.
constexpr int max_jpeg_scans = 100;

struct JpegProgress {
    jpeg_progress_mgr pub;
    std::stop_token stop;
};

// Called between passes and every few rows: the place where a decode that is
// no longer wanted, or that has gone on too long, gives up.
void jpeg_check_progress(j_common_ptr cinfo) {
    const auto* progress = reinterpret_cast<JpegProgress*>(cinfo->progress);
    bool give_up = progress->stop.stop_requested();
    if (cinfo->is_decompressor)
        give_up = give_up ||
                  reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > max_jpeg_scans;
    if (give_up)
        std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

class JpegDecoder {
public:
    explicit JpegDecoder(std::stop_token stop) {
        std::memset(&cinfo_, 0, sizeof cinfo_);
        std::memset(&progress_.pub, 0, sizeof progress_.pub);
        cinfo_.err = jpeg_std_error(&errors_.pub);
        errors_.pub.error_exit = jpeg_error_exit;
        errors_.pub.output_message = jpeg_quiet;
        progress_.pub.progress_monitor = jpeg_check_progress;
        progress_.stop = std::move(stop);
    }
    ~JpegDecoder() {
        if (created_)
            jpeg_destroy_decompress(&cinfo_);
    }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    bool read_header(const Bytes& bytes) {
        if (setjmp(errors_.jump))
            return false;
        created_ = true; // destroying a half-made decompressor is safe
        jpeg_create_decompress(&cinfo_);
        // Without a backing store, libjpeg-turbo refuses a picture whose buffers
        // (a progressive file keeps every coefficient) would pass this.
        cinfo_.mem->max_memory_to_use = static_cast<long>(max_decoder_memory);
        cinfo_.progress = &progress_.pub;
        jpeg_mem_src(&cinfo_, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        return jpeg_read_header(&cinfo_, TRUE) == JPEG_HEADER_OK;
    }

    QSize size() const {
        return {static_cast<int>(cinfo_.image_width), static_cast<int>(cinfo_.image_height)};
    }

    // Starts decoding at least `wanted` of the picture: scaled down by libjpeg's
    // DCT scaling as far as that still gives `wanted`, or with `top_left` only
    // the rows and (about) the columns of that corner. Gives the size of what
    // read_into will deliver.
    bool start(QSize wanted, bool top_left, QSize& out) {
        if (setjmp(errors_.jump))
            return false;
        cmyk_ = cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
        if (cmyk_)
            cinfo_.out_color_space = JCS_CMYK;
        else
            cinfo_.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        cinfo_.scale_num = 8;
        cinfo_.scale_denom = 8;
        if (!top_left) {
            // The smallest eighth that still covers the wanted size.
            for (unsigned n = 1; n < 8; ++n) {
                if (static_cast<long long>(cinfo_.image_width) * n >= 8LL * wanted.width() &&
                    static_cast<long long>(cinfo_.image_height) * n >= 8LL * wanted.height()) {
                    cinfo_.scale_num = n;
                    break;
                }
            }
        }
        jpeg_start_decompress(&cinfo_);
        if (cinfo_.output_components != 4)
            return false;
        rows_ = cinfo_.output_height;
        if (top_left) {
            JDIMENSION x = 0;
            JDIMENSION width = static_cast<JDIMENSION>(wanted.width());
            jpeg_crop_scanline(&cinfo_, &x, &width);
            rows_ = std::min<JDIMENSION>(rows_, static_cast<JDIMENSION>(wanted.height()));
        }
        out = QSize(static_cast<int>(cinfo_.output_width), static_cast<int>(rows_));
        return true;
    }

    // Decodes into `image`, of the size start() gave, Format_RGB32. A file cut
    // short decodes as far as it goes (libjpeg fills the rest).
    bool read_into(QImage& image) {
        if (setjmp(errors_.jump))
            return false;
        while (cinfo_.output_scanline < rows_) {
            const int y = static_cast<int>(cinfo_.output_scanline);
            JSAMPROW row = image.scanLine(y);
            if (jpeg_read_scanlines(&cinfo_, &row, 1) != 1)
                return false;
            if (cmyk_)
                cmyk_to_rgb(row, image.width());
        }
        // Rows left unread are simply dropped with the decompressor.
        if (rows_ == cinfo_.output_height)
            jpeg_finish_decompress(&cinfo_);
        return true;
    }

private:
    // Adobe writes CMYK inverted (255 = no ink), which is what is met in practice.
    static void cmyk_to_rgb(JSAMPROW row, int width) {
        auto* out = reinterpret_cast<QRgb*>(row);
        for (int x = 0; x < width; ++x) {
            const int c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
            out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
        }
    }

    jpeg_decompress_struct cinfo_;
    JpegErrorManager errors_;
    JpegProgress progress_;
    bool created_ = false;
    bool cmyk_ = false;
    JDIMENSION rows_ = 0;
};

QImage decode_jpeg(const Bytes& bytes, const PictureFit& fit, std::stop_token stop) {
    JpegDecoder decoder(std::move(stop));
    if (!decoder.read_header(bytes) ||
        !acceptable_size(decoder.size().width(), decoder.size().height()))
        return {};
    const QSize wanted = wanted_size(decoder.size(), fit);
    QSize out;
    if (!decoder.start(wanted, !is_whole(fit) && fit.mode == PictureFit::Mode::top_left, out))
        return {};
    // Made here, outside the functions that libjpeg may jump out of.
    QImage image(out, QImage::Format_RGB32);
    if (image.isNull() || !decoder.read_into(image))
        return {};
    return finish(std::move(image), wanted, fit);
}

// ---- PNG -----------------------------------------------------------------
//
// The same arrangement as for JPEG: libpng's errors jump back to the setjmp
// of the member function that called into the library.

struct PngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
    std::stop_token stop;
};

void png_read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset)
        png_error(png, "unexpected end of data");
    // Every read passes here, rows of an interlaced picture included.
    if (source->stop.stop_requested())
        png_error(png, "stopped");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

[[noreturn]] void png_fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void png_quiet(png_structp, png_const_charp) {}

// Averages blocks of factor x factor pixels as rows stream past, so a big
// picture is never held whole.
class RowShrinker {
public:
    RowShrinker(int width, int height, int factor, bool alpha)
        : width_(width)
        , factor_(factor)
        , sums_(static_cast<std::size_t>((width + factor - 1) / factor) * 4)
        , counts_(static_cast<std::size_t>((width + factor - 1) / factor))
        , image_((width + factor - 1) / factor, (height + factor - 1) / factor,
                 alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32) {}

    bool ok() const { return !image_.isNull(); }

    void add(const QRgb* row, int y) {
        for (int x = 0; x < width_; ++x) {
            const auto cell = static_cast<std::size_t>(x / factor_);
            const QRgb p = row[x];
            sums_[4 * cell] += static_cast<std::uint32_t>(qRed(p));
            sums_[4 * cell + 1] += static_cast<std::uint32_t>(qGreen(p));
            sums_[4 * cell + 2] += static_cast<std::uint32_t>(qBlue(p));
            sums_[4 * cell + 3] += static_cast<std::uint32_t>(qAlpha(p));
            ++counts_[cell];
        }
        if ((y + 1) % factor_ == 0)
            flush(y / factor_);
    }

    // The last rows, when the height is not a multiple of the factor.
    QImage result(int height) {
        if (height % factor_ != 0)
            flush(height / factor_);
        return std::move(image_);
    }

private:
    void flush(int out_y) {
        auto* out = reinterpret_cast<QRgb*>(image_.scanLine(out_y));
        for (std::size_t cell = 0; cell < counts_.size(); ++cell) {
            const std::uint32_t n = std::max<std::uint32_t>(1, counts_[cell]);
            out[cell] = qRgba(static_cast<int>(sums_[4 * cell] / n),
                              static_cast<int>(sums_[4 * cell + 1] / n),
                              static_cast<int>(sums_[4 * cell + 2] / n),
                              static_cast<int>(sums_[4 * cell + 3] / n));
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        std::fill(counts_.begin(), counts_.end(), 0);
    }

    int width_;
    int factor_;
    std::vector<std::uint32_t> sums_;
    std::vector<std::uint32_t> counts_;
    QImage image_;
};

class PngDecoder {
public:
    PngDecoder(const Bytes& bytes, std::stop_token stop)
        : source_{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0,
                  std::move(stop)} {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
        if (png_)
            info_ = png_create_info_struct(png_);
    }
    ~PngDecoder() {
        if (png_)
            png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // Reads the header and sets up the conversion to 32-bit pixels.
    bool read_header() {
        if (!png_ || !info_)
            return false;
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_set_read_fn(png_, &source_, png_read_from_memory);
        // libpng refuses these sizes itself too, before any row is read.
        png_set_user_limits(png_, max_picture_side, max_picture_side);
        png_set_chunk_malloc_max(png_, max_decoder_memory);
        png_read_info(png_, info_);

        png_uint_32 width = 0, height = 0;
        int bit_depth = 0, colour_type = 0;
        png_get_IHDR(png_, info_, &width, &height, &bit_depth, &colour_type, &interlace_, nullptr,
                     nullptr);
        size_ = QSize(static_cast<int>(width), static_cast<int>(height));
        if (!acceptable_size(width, height))
            return false;

        alpha_ = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 ||
                 png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
        png_set_expand(png_); // palette to RGB, low gray to 8 bits, tRNS to alpha
        if (bit_depth == 16)
            png_set_strip_16(png_);
        if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png_);
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            png_set_bgr(png_); // B G R A in memory is 0xAARRGGBB
            if (!alpha_)
                png_set_filler(png_, 0xff, PNG_FILLER_AFTER);
        } else {
            if (alpha_)
                png_set_swap_alpha(png_);
            else
                png_set_filler(png_, 0xff, PNG_FILLER_BEFORE);
        }
        png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        return png_get_rowbytes(png_, info_) == static_cast<png_size_t>(width) * 4;
    }

    QSize size() const { return size_; }
    bool interlaced() const { return interlace_ != PNG_INTERLACE_NONE; }
    QImage::Format format() const { return alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32; }

    // The whole picture.
    QImage decode_whole() {
        QImage image(size_, format());
        if (image.isNull())
            return {};
        std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
        for (int y = 0; y < image.height(); ++y)
            rows[static_cast<std::size_t>(y)] = image.scanLine(y);
        if (!read_image(rows.data()))
            return {};
        return image;
    }

    // Of a picture that is not interlaced: its first `rows` rows, or every row
    // shrunk by `factor` as it streams past; one row is held at a time.
    QImage decode_streaming(int rows, int factor) {
        std::vector<QRgb> row(static_cast<std::size_t>(size_.width()));
        if (factor > 1) {
            RowShrinker shrinker(size_.width(), size_.height(), factor, alpha_);
            if (!shrinker.ok() ||
                !read_rows(row, size_.height(), [&](int y) { shrinker.add(row.data(), y); }))
                return {};
            return shrinker.result(size_.height());
        }
        QImage image(size_.width(), rows, format());
        if (image.isNull() || !read_rows(row, rows, [&](int y) {
                std::memcpy(image.scanLine(y), row.data(), row.size() * sizeof(QRgb));
            }))
            return {};
        return image;
    }

private:
    bool read_image(png_bytepp rows) {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_read_image(png_, rows);
        png_read_end(png_, nullptr);
        return true;
    }

    template <class Take> bool read_rows(std::vector<QRgb>& row, int count, Take take) {
        if (setjmp(png_jmpbuf(png_)))
            return false;
        for (int y = 0; y < count; ++y) {
            png_read_row(png_, reinterpret_cast<png_bytep>(row.data()), nullptr);
            take(y);
        }
        return true;
    }

    PngSource source_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    QSize size_;
    int interlace_ = PNG_INTERLACE_NONE;
    bool alpha_ = false;
};

QImage decode_png(const Bytes& bytes, const PictureFit& fit, std::stop_token stop) {
    PngDecoder decoder(bytes, std::move(stop));
    if (!decoder.read_header())
        return {};
    const QSize size = decoder.size();
    const QSize wanted = wanted_size(size, fit);
    if (is_whole(fit))
        return decoder.decode_whole();
    if (decoder.interlaced()) {
        // Interlaced rows come in passes over the whole picture: it is held whole,
        // so it must fit the budget.
        if (static_cast<long long>(size.width()) * size.height() * 4 >
            static_cast<long long>(max_decoder_memory))
            return {};
        return finish(decoder.decode_whole(), wanted, fit);
    }
    if (fit.mode == PictureFit::Mode::top_left)
        return finish(decoder.decode_streaming(wanted.height(), 1), wanted, fit);
    const int factor = std::max(1, std::min(size.width() / std::max(1, wanted.width()),
                                            size.height() / std::max(1, wanted.height())));
    return finish(decoder.decode_streaming(size.height(), factor), wanted, fit);
}

// ---- everything else ------------------------------------------------------

QImage decode_other(const Bytes& bytes, const PictureFit& fit) {
    BytesReader source(bytes);
    if (!source.ok())
        return {};
    const QSize declared = source.declared();
    // These readers decode the whole picture whatever is asked of them; a small
    // view of a big one is not worth more than the budget.
    if (!is_whole(fit) &&
        (!declared.isValid() || static_cast<long long>(declared.width()) * declared.height() * 4 >
                                    static_cast<long long>(max_decoder_memory)))
        return {};
    QImage image = source.reader().read();
    if (image.isNull() || !acceptable_size(image.width(), image.height()))
        return {};
    // The size before the picture moves: argument order is the compiler's choice.
    const QSize wanted = wanted_size(image.size(), fit);
    return finish(std::move(image), wanted, fit);
}

} // namespace

QImage decode_picture(const Bytes& bytes, PictureFit fit, std::stop_token stop) {
    if (bytes.empty() || stop.stop_requested())
        return {};
    QImage image;
    if (starts_with(bytes, "\xFF\xD8\xFF", 3))
        image = decode_jpeg(bytes, fit, stop);
    else if (starts_with(bytes, "\x89PNG\r\n\x1A\n", 8))
        image = decode_png(bytes, fit, stop);
    else
        image = decode_other(bytes, fit);
    return stop.stop_requested() ? QImage() : image;
}

} // namespace lumikko
