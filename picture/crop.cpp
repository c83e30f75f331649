#include "picture/crop.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumikko {

CropFrame::CropFrame(QSize picture)
    : picture_(picture.isValid() ? picture : QSize()) {
    reset();
}

int CropFrame::max_side() const {
    return std::max(0, std::min(picture_.width(), picture_.height()));
}

int CropFrame::min_side() const {
    return std::min(min_crop_side, max_side());
}

void CropFrame::reset() {
    const int side = max_side();
    rect_ = QRect((picture_.width() - side) / 2, (picture_.height() - side) / 2, side, side);
}

void CropFrame::move_to(QPoint top_left) {
    if (empty())
        return;
    const int x = std::clamp(top_left.x(), 0, picture_.width() - side());
    const int y = std::clamp(top_left.y(), 0, picture_.height() - side());
    rect_.moveTopLeft(QPoint(x, y));
}

void CropFrame::move_by(int dx, int dy) {
    move_to(rect_.topLeft() + QPoint(dx, dy));
}

void CropFrame::set_side(int side) {
    if (empty())
        return;
    side = std::clamp(side, min_side(), max_side());
    // The centre in half pixels, so that an odd change of side stays centred
    // as nearly as whole pixels allow.
    const int centre_x2 = 2 * rect_.x() + rect_.width();
    const int centre_y2 = 2 * rect_.y() + rect_.height();
    rect_.setSize(QSize(side, side));
    move_to(QPoint((centre_x2 - side) / 2, (centre_y2 - side) / 2));
}

void CropFrame::scale_by(double factor) {
    if (empty() || !(factor > 0))
        return;
    const int wanted = static_cast<int>(std::lround(side() * factor));
    if (factor > 1)
        set_side(std::max(wanted, side() + 1));
    else if (factor < 1)
        set_side(std::min(wanted, side() - 1));
}

int default_avatar_size(int crop_side) {
    for (const int size : avatar_sizes)
        if (size <= 2 * crop_side)
            return size;
    return avatar_sizes.back();
}

QImage crop_scaled(const QImage& source, QRect crop, int size) {
    crop = crop.intersected(source.rect());
    if (source.isNull() || crop.isEmpty() || size <= 0)
        return {};
    // Premultiplied, so that transparent pixels lend no colour to their
    // neighbours as they are averaged.
    QImage square = source.copy(crop).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (square.size() == QSize(size, size))
        return square;
    // Qt's smooth scaling averages every source pixel under a result pixel when
    // it shrinks (the box filter of imlib2) and interpolates bilinearly when it
    // grows; the tests hold it to that.
    return square.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage round_masked(const QImage& square) {
    if (square.isNull())
        return {};
    QImage round(square.size(), QImage::Format_ARGB32_Premultiplied);
    round.setDevicePixelRatio(1);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture as the brush of the circle: its edge is antialiased as a
    // shape's is, where a clip would cut it hard.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(square.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    painter.drawEllipse(QRectF(QPointF(0, 0), QSizeF(square.size())));
    painter.end();
    return round;
}

} // namespace lumikko
