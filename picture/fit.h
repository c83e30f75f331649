#pragma once
// What the decoders of this folder share: the picture limits, bringing a decoded
// picture to the size asked for, and Qt's readers over bytes in memory.

#include "picture/decoder.h"
#include "text/text.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSize>

namespace lumikko::picture_detail {

bool acceptable_size(long long width, long long height);
bool is_whole(const PictureFit& fit);

// The size the caller wants of a picture of `size`.
QSize wanted_size(QSize size, const PictureFit& fit);

// The decoded (possibly larger) image brought to the wanted size.
QImage finish(QImage image, QSize wanted, const PictureFit& fit);

// A Qt image reader over bytes that outlive it, with Qt's own allocation
// ceiling set for the process. `ok` is false when no reader knows the bytes or
// the size they declare is beyond the limits.
class BytesReader {
public:
    explicit BytesReader(const Bytes& bytes);
    BytesReader(const BytesReader&) = delete;
    BytesReader& operator=(const BytesReader&) = delete;

    bool ok() const { return ok_; }
    QImageReader& reader() { return reader_; }
    // The size the header declares; invalid when it declares none.
    QSize declared() const { return declared_; }

private:
    QBuffer buffer_;
    QImageReader reader_;
    QSize declared_;
    bool ok_ = false;
};

} // namespace lumikko::picture_detail
