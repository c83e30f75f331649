/*
 * Turns picture bytes into the avatar file. A picture declaring two or more frames is read through
 * FrameReader: the frame count and budget are checked before any frame is decoded, then each frame
 * is cut and scaled by avatar_image and the results go to write_gif. A still picture, or an
 * animation that yields fewer than two frames, is decoded once and saved as PNG. A stop or failure
 * returns a default AvatarFile, whose kind is failed.
 */
#include "picture/avatar_file.h"

#include "picture/animation.h"
#include "picture/crop.h"
#include "picture/decoder.h"
#include "picture/gif_writer.h"

#include <QBuffer>

#include <vector>

namespace lumikko {

QImage avatar_image(const QImage& source, const AvatarCut& cut) {
    QImage square = crop_scaled(source, cut.crop, cut.size);
    return cut.round ? round_masked(square) : square;
}

Bytes png_bytes(const QImage& image) {
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

std::string_view AvatarFile::extension() const {
    switch (kind) {
    case Kind::png:
        return "png";
    case Kind::gif:
        return "gif";
    case Kind::over_budget:
    case Kind::failed:
        break;
    }
    return {};
}

// Counted in long long so the product cannot overflow int. For example, size 160 gives 102400
// bytes per frame, so at most 81 frames fit in 8 MiB.
bool within_animation_budget(int frames, int size) {
    const long long frame_bytes = 4LL * size * size;
    return frames >= 1 && frames <= max_animation_frames &&
           frame_bytes * frames <= static_cast<long long>(max_animation_bytes);
}

AvatarFile make_avatar_file(const Bytes& bytes, const AvatarCut& cut, std::stop_token stop) {
    AvatarFile file;
    FrameReader reader(bytes);
    if (reader.count() >= 2) {
        // Past the limits by what it declares, or past the budget of what the
        // result would keep: the caller offers the frame shown instead.
        if (!reader.ok() || !within_animation_budget(reader.count(), cut.size)) {
            file.kind = AvatarFile::Kind::over_budget;
            return file;
        }
        std::vector<QImage> frames;
        std::vector<int> delays;
        int delay = 0;
        // Each call sets `delay` for the frame it returns; a null frame ends the loop, either at
        // the end or past the limits.
        for (QImage frame = reader.next(delay); !frame.isNull(); frame = reader.next(delay)) {
            if (stop.stop_requested())
                return {};
            frames.push_back(avatar_image(frame, cut));
            delays.push_back(delay);
        }
        // A file cut short keeps the frames it has, as the preview plays them.
        if (frames.size() >= 2) {
            file.bytes = write_gif(frames, delays, reader.loops());
            if (file.bytes.empty() || stop.stop_requested())
                return {};
            file.kind = AvatarFile::Kind::gif;
            file.first = frames.front();
            file.frames = static_cast<int>(frames.size());
            return file;
        }
    }
    // Reached for stills and for animations cut short below two frames.
    const QImage still = avatar_image(decode_picture(bytes, {}, stop), cut);
    if (still.isNull() || stop.stop_requested())
        return {};
    file.bytes = png_bytes(still);
    if (file.bytes.empty())
        return {};
    file.kind = AvatarFile::Kind::png;
    file.first = still;
    file.frames = 1;
    return file;
}

} // namespace lumikko
