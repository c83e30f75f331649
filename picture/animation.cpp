#include "picture/animation.h"

#include "picture/fit.h"

#include <cstring>
#include <numeric>

namespace lumikko {

using namespace picture_detail;

namespace {

// JPEG and PNG go through our own decoders, which read one picture: Qt reads no
// animated PNG either.
bool read_as_still(const Bytes& bytes) {
    const auto starts = [&](const char* magic, std::size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
    };
    return starts("\xFF\xD8\xFF", 3) || starts("\x89PNG\r\n\x1A\n", 8);
}

long long pixels(QSize size) {
    return static_cast<long long>(size.width()) * size.height();
}

int shown_delay(int delay_ms) {
    return delay_ms < min_frame_delay_ms ? default_frame_delay_ms : delay_ms;
}

} // namespace

// The reader of a picture with more than one frame, once its declared size and
// frame count have passed the limits; null otherwise.
struct FrameReader::Source {
    explicit Source(const Bytes& bytes)
        : source(bytes) {
        if (read_as_still(bytes) || !source.ok() || !source.reader().supportsAnimation())
            return;
        count = source.reader().imageCount();
        const QSize declared = source.declared();
        // Each frame is decoded whole at the declared size before anything else.
        ok = count >= 2 && count <= max_animation_frames && declared.isValid() &&
             pixels(declared) * 4 <= static_cast<long long>(max_decoder_memory) &&
             pixels(declared) * count <= max_animation_work_pixels;
    }

    // The next frame, null at the end or when it passes the limits.
    QImage next() {
        QImage frame = source.reader().read();
        if (frame.isNull() || !acceptable_size(frame.width(), frame.height()))
            return {};
        work += pixels(frame.size());
        if (work > max_animation_work_pixels)
            return {};
        return frame;
    }

    BytesReader source;
    int count = 0;
    long long work = 0;
    bool ok = false;
};

FrameReader::FrameReader(const Bytes& bytes)
    : source_(std::make_unique<Source>(bytes)) {}

FrameReader::~FrameReader() = default;

bool FrameReader::ok() const {
    return source_->ok;
}

int FrameReader::count() const {
    return source_->count;
}

int FrameReader::loops() const {
    return source_->source.reader().loopCount();
}

QImage FrameReader::next(int& delay_ms) {
    if (!source_->ok)
        return {};
    QImage frame = source_->next();
    // Read after the frame: Qt gives the delay of the frame just read.
    delay_ms = source_->source.reader().nextImageDelay();
    if (frame.isNull())
        return {};
    return frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::size_t Animation::bytes() const {
    return std::accumulate(frames.begin(), frames.end(), std::size_t{0},
                           [](std::size_t sum, const QImage& frame) {
                               return sum + static_cast<std::size_t>(frame.sizeInBytes());
                           });
}

Animation decode_animation(const Bytes& bytes, PictureFit fit, std::stop_token stop) {
    if (bytes.empty() || stop.stop_requested())
        return {};
    FrameReader::Source source(bytes);
    if (!source.ok)
        return {};
    const QSize shown = wanted_size(source.source.declared(), fit);
    // What the frames will hold, known before the first is decoded.
    if (pixels(shown) * 4 * source.count > static_cast<long long>(max_animation_bytes))
        return {};

    Animation animation;
    animation.loops = source.source.reader().loopCount();
    for (int k = 0; k < source.count; ++k) {
        if (stop.stop_requested())
            return {};
        QImage frame = source.next();
        if (frame.isNull())
            break; // a file cut short plays the frames it has
        // Read after the frame: Qt gives the delay of the frame just read.
        animation.delays_ms.push_back(shown_delay(source.source.reader().nextImageDelay()));
        animation.frames.push_back(finish(std::move(frame), shown, fit)
                                       .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        if (animation.frames.back().isNull())
            return {};
    }
    if (animation.empty() || animation.bytes() > max_animation_bytes || stop.stop_requested())
        return {};
    return animation;
}

QImage decode_frame(const Bytes& bytes, int index, std::stop_token stop) {
    if (index <= 0)
        return decode_picture(bytes, {}, stop);
    FrameReader::Source source(bytes);
    if (!source.ok || index >= source.count)
        return {};
    QImage frame;
    // Frames build on the ones before them: they are read in order.
    for (int k = 0; k <= index; ++k) {
        if (stop.stop_requested())
            return {};
        frame = source.next();
        if (frame.isNull())
            return {};
    }
    return frame;
}

} // namespace lumikko
