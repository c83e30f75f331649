#include "picture/fit.h"

#include <QByteArray>

#include <mutex>

namespace lumikko::picture_detail {

namespace {

// Qt's own ceiling on what a reader may allocate; 32 megapixels at 8 bytes each
// stay under it. It is process-wide, so it is set once.
constexpr int reader_allocation_limit_mb = 256;

} // namespace

bool acceptable_size(long long width, long long height) {
    return width > 0 && height > 0 && width <= max_picture_side && height <= max_picture_side &&
           width * height <= max_picture_pixels;
}

bool is_whole(const PictureFit& fit) {
    return fit.mode == PictureFit::Mode::whole || fit.box.isEmpty();
}

// The size the caller wants of a picture of `size`.
QSize wanted_size(QSize size, const PictureFit& fit) {
    switch (is_whole(fit) ? PictureFit::Mode::whole : fit.mode) {
    case PictureFit::Mode::whole:
        return size;
    case PictureFit::Mode::fit:
        if (size.width() <= fit.box.width() && size.height() <= fit.box.height())
            return size;
        return size.scaled(fit.box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    case PictureFit::Mode::stretch:
    case PictureFit::Mode::top_left:
        return size.boundedTo(fit.box);
    }
    return size;
}

// The decoded (possibly larger) image brought to the wanted size.
QImage finish(QImage image, QSize wanted, const PictureFit& fit) {
    if (image.isNull() || image.size() == wanted)
        return image;
    if (fit.mode == PictureFit::Mode::top_left)
        return image.copy(QRect(QPoint(0, 0), wanted));
    return image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

BytesReader::BytesReader(const Bytes& bytes) {
    static std::once_flag limit_set;
    std::call_once(limit_set, [] { QImageReader::setAllocationLimit(reader_allocation_limit_mb); });
    buffer_.setData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!buffer_.open(QIODevice::ReadOnly))
        return;
    reader_.setDevice(&buffer_);
    reader_.setAutoTransform(false);
    if (!reader_.canRead())
        return;
    declared_ = reader_.size();
    ok_ = !declared_.isValid() || acceptable_size(declared_.width(), declared_.height());
}

} // namespace lumikko::picture_detail
