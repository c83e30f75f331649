/*
 * Paints pictures in widgets and builds buttons drawn from pictures. Picture holds picture bytes
 * in a shared block that is never changed, next to their decoded image. ScaledPicture keeps one
 * smoothly rescaled pixmap, keyed by the image's cacheKey, the target size and the pixel ratio, so
 * repaints at an unchanged size reuse it. Canvas and PictureBox each own a Picture, a
 * ScaledPicture and an AnimationPlayer; they paint the player's current frame while it plays,
 * otherwise the decoded image, then draw marks over it. PictureButton chooses a 1x or 2x pixmap
 * for each state and paints itself grey and faded when disabled.
 */
#include "toolkit/picture_controls.h"

#include "picture/decoder.h"
#include "toolkit/animation_player.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumikko {

namespace {

// A picture frame with a crack through it, centred in `area`.
void paint_broken_mark(QPainter& painter, const QRect& area) {
    // A 28×22 frame that starts 14 px left of and 11 px above the centre, so it is centred on
    // area.center().
    const QRect frame(area.center().x() - 14, area.center().y() - 11, 28, 22);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(150, 150, 150), 2));
    painter.setBrush(QColor(235, 235, 235));
    painter.drawRect(frame);
    painter.setPen(QPen(QColor(150, 150, 150), 1.5));
    painter.drawPolyline(
        QPolygon({frame.bottomLeft() + QPoint(4, -4), frame.bottomLeft() + QPoint(11, -12),
                  frame.bottomLeft() + QPoint(16, -7)}));
    painter.setPen(QPen(QColor(200, 60, 60), 2));
    // The red crack starts 3 px above the frame's top and ends at top + 25, past the 22-high
    // frame's bottom, so it breaks through both edges.
    painter.drawPolyline(
        QPolygon({frame.topLeft() + QPoint(17, -3), frame.topLeft() + QPoint(13, 8),
                  frame.topLeft() + QPoint(19, 13), frame.topLeft() + QPoint(14, 25)}));
    painter.restore();
}

// A five-pointed star, gold with a dark rim, in the top-right corner of `area`.
void paint_star(QPainter& painter, const QRect& area) {
    constexpr qreal outer = 9;
    // The centre sits 4 px in from the right and top edges plus the 9 px outer radius, so the
    // star's outer points stay 4 px inside the corner.
    const QPointF centre(area.right() - 4 - outer, area.top() + 4 + outer);
    QPolygonF star;
    // Ten vertices alternate between the outer radius (even i) and 0.45 of it, stepping 36° from
    // straight up (−π/2), so i = 0 is the top point.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : outer * 0.45;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(110, 70, 0), 1.5));
    painter.setBrush(QColor(255, 196, 0));
    painter.drawPolygon(star);
    painter.restore();
}

// A green tick on a white disc, left of where the star goes in `area`.
void paint_tick(QPainter& painter, const QRect& area) {
    // x = right − 4 (margin) − 18 (the star's width) − 4 (gap) − 8 (this disc's radius); y = top +
    // 13 matches the star's centre, so the tick sits level with the star, just to its left.
    const QPointF centre(area.right() - 4 - 18 - 4 - 8, area.top() + 4 + 9);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 120, 60), 1));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawEllipse(centre, 8, 8);
    painter.setPen(QPen(QColor(30, 140, 60), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF(
        {centre + QPointF(-4, 0), centre + QPointF(-1, 3.5), centre + QPointF(4.5, -3.5)}));
    painter.restore();
}

// A small dark tag saying 看过 in the bottom-left corner of `area`.
void paint_seen_tag(QPainter& painter, const QRect& area) {
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QString text = QStringLiteral("看过");
    // The tag is 16 px high, 4 px in from the left and bottom edges, and as wide as the text plus
    // 4 px on each side.
    const QRect tag(area.left() + 4, area.bottom() - 4 - 16,
                    QFontMetrics(font).horizontalAdvance(text) + 8, 16);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(tag, 3, 3);
    painter.setPen(Qt::white);
    painter.drawText(tag, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace
// ---- Picture ------------------------------------------------------------------

void Picture::set(Bytes bytes) {
    // Decodes on the calling thread before the bytes are moved into the holder.
    QImage decoded = decode_picture(bytes);
    set(std::move(bytes), std::move(decoded));
}

void Picture::set(Bytes bytes, QImage decoded) {
    // Empty bytes are held as no pointer at all, and bytes() then returns a static empty value, so
    // empty() is true either way. Non-empty bytes go into a shared block that shared_bytes() hands
    // out.
    bytes_ = bytes.empty() ? nullptr : std::make_shared<const Bytes>(std::move(bytes));
    image_ = std::move(decoded);
}

const Bytes& Picture::bytes() const {
    // A function-local static, so the returned reference stays valid when no bytes are held.
    static const Bytes none;
    return bytes_ ? *bytes_ : none;
}

const QPixmap& ScaledPicture::get(const QImage& image, QSize size, qreal ratio) {
    // Rescales only when nothing is cached yet or the image (by cacheKey), the logical size or the
    // ratio differs; otherwise the earlier pixmap is returned. A returned reference is replaced by
    // the next call that rescales.
    if (pixmap_.isNull() || key_ != image.cacheKey() || size_ != size || ratio_ != ratio) {
        // Device pixels are logical size × ratio, rounded and clamped to at least 1. For example,
        // 101×50 at ratio 1.5 gives 152×75, because 151.5 rounds away from zero.
        const QSize device(std::max(1, static_cast<int>(std::lround(size.width() * ratio))),
                           std::max(1, static_cast<int>(std::lround(size.height() * ratio))));
        QImage scaled = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // With the ratio set, the pixmap reports its logical size, so drawing it into a logical
        // rect maps its pixels one to one onto the screen.
        scaled.setDevicePixelRatio(ratio);
        pixmap_ = QPixmap::fromImage(std::move(scaled));
        key_ = image.cacheKey();
        size_ = size;
        ratio_ = ratio;
    }
    return pixmap_;
}

// ---- Canvas -------------------------------------------------------------------

Canvas::Canvas(QWidget* parent, Layout layout, QColor background)
    : QWidget(parent)
    , layout_(layout)
    , background_(background)
    , player_(new AnimationPlayer(this)) {}

void Canvas::set_picture(Bytes bytes) {
    // Stops any animation, so shown_image falls back to the new decoded image. The old source and
    // broken mark belong to the previous picture and are reset.
    player_->clear();
    picture_.set(std::move(bytes));
    source_.clear();
    broken_ = false;
    update();
}

void Canvas::set_picture(Bytes bytes, QImage decoded, Animation frames) {
    player_->play(std::move(frames));
    picture_.set(std::move(bytes), std::move(decoded));
    source_.clear();
    broken_ = false;
    update();
}

const QImage& Canvas::shown_image() const {
    // While the player runs, its current frame is painted instead of the stored image.
    return player_->playing() ? player_->frame() : picture_.image();
}

void Canvas::mark_broken() {
    broken_ = true;
    update();
}

void Canvas::set_starred(bool on) {
    // Returns early when nothing changes, so no repaint is queued. The other mark setters below do
    // the same.
    if (starred_ == on)
        return;
    starred_ = on;
    update();
}

void Canvas::set_saved(bool on) {
    if (saved_ == on)
        return;
    saved_ = on;
    update();
}

void Canvas::set_seen(bool on) {
    if (seen_ == on)
        return;
    seen_ = on;
    update();
}

void Canvas::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints on focus changes because paintEvent draws the focus ring only while the canvas has
    // focus.
    update();
}

void Canvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void Canvas::set_hand_cursor(bool on) {
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void Canvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    const QImage& image = shown_image();
    // Without an image, only the broken mark (if set) is drawn; the star, tick and tag appear only
    // over a picture. The focus ring is drawn last in both cases, so it lies on top.
    if (image.isNull()) {
        if (broken_)
            paint_broken_mark(painter, rect());
    } else {
        paint_image(painter, image);
        if (starred_)
            paint_star(painter, rect());
        if (saved_)
            paint_tick(painter, rect());
        if (seen_)
            paint_seen_tag(painter, rect());
    }
    if (hasFocus())
        paint_focus_ring(painter, rect());
}

void Canvas::paint_image(QPainter& painter, const QImage& image) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // TopLeftClip draws the image at its natural size; whatever lies beyond the widget is cut off
    // by the painter.
    if (layout_ == Layout::TopLeftClip) {
        painter.drawImage(QPoint(0, 0), image);
        return;
    }
    QSize shown = image.size();
    // CentreFit only scales down. An 800×600 image in a 400×400 canvas becomes 400×300 at (0, 50);
    // a 200×100 image stays 200×100 at (100, 150).
    if (shown.width() > width() || shown.height() > height()) {
        shown.scale(size(), Qt::KeepAspectRatio);
        // Keeps a very thin image from scaling down to zero width or height.
        shown = shown.expandedTo(QSize(1, 1));
    }
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       shown);
    // An image at its natural size is drawn directly; only a scaled one goes through the pixmap
    // cache.
    if (shown == image.size())
        painter.drawImage(target.topLeft(), image);
    else
        painter.drawPixmap(target, scaled_.get(image, shown, devicePixelRatioF()));
}

void Canvas::mousePressEvent(QMouseEvent* event) {
    // Taken here, whatever the button: a canvas never moves its window.
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed();
}

// ---- PictureButton ------------------------------------------------------------

PictureButton::PictureButton(QWidget* parent, const QString& normal, const QString& hover,
                             const QString& pressed)
    : QAbstractButton(parent)
    , normal_(load(normal))
    , hover_(load(hover))
    , pressed_(load(pressed)) {}

PictureButton::Look PictureButton::load(const QString& path) {
    Look look;
    if (path.isEmpty())
        return look;
    look.one.load(path);
    QString twice = path;
    const qsizetype dot = twice.lastIndexOf(u'.');
    if (dot > twice.lastIndexOf(u'/'))
        twice.insert(dot, QStringLiteral("@2x"));
    else
        twice.append(QStringLiteral("@2x"));
    // Existence is checked first, so a missing 2x file is skipped without a failed load. A ratio
    // of 2 makes it draw at the same logical size as the 1x picture.
    if (QFile::exists(twice) && look.two.load(twice))
        look.two.setDevicePixelRatio(2);
    return look;
}

const QPixmap& PictureButton::pick(const Look& look) const {
    // The 2x picture is used on screens with a ratio above 1, or when only the 2x file loaded;
    // otherwise the 1x one, which may be null.
    if (!look.two.isNull() && (devicePixelRatioF() > 1 || look.one.isNull()))
        return look.two;
    return look.one;
}

void PictureButton::set_hand_cursor(bool on) {
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

QSize PictureButton::sizeHint() const {
    const QPixmap& shown = pick(normal_);
    if (shown.isNull())
        return {};
    // The logical size of the chosen pixmap, so a 2x picture hints the same size as its 1x one.
    // With no normal picture the size is invalid.
    return shown.deviceIndependentSize().toSize();
}

void PictureButton::paintEvent(QPaintEvent*) {
    const QPixmap* shown = &pick(normal_);
    // Pressed takes priority over hover. A state without its own picture keeps the normal one.
    if (isDown()) {
        if (const QPixmap& p = pick(pressed_); !p.isNull())
            shown = &p;
    } else if (hovered_) {
        if (const QPixmap& h = pick(hover_); !h.isNull())
            shown = &h;
    }
    // The pixmap is null here only when there is no normal picture and the current state has none
    // of its own; the button then stays blank.
    if (shown->isNull())
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isEnabled()) {
        // Stretched over the whole widget, so a geometry that differs from sizeHint scales the
        // picture.
        painter.drawPixmap(rect(), *shown);
        if (hasFocus())
            paint_focus_ring(painter, rect());
        return;
    }
    // Disabled: the normal picture in grey, faded.
    QImage grey = shown->toImage().convertToFormat(QImage::Format_ARGB32);
    // Each pixel's colour is replaced by its qGray value while its alpha is kept, so transparent
    // edges stay transparent; the result is then drawn at half opacity.
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    painter.setOpacity(0.5);
    painter.drawImage(rect(), grey);
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter and Return give a visible click only when is_press_key accepts the event;
        // otherwise the event falls through to the base handler.
        if (is_press_key(event)) {
            event->accept();
            animateClick();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Ignored so the arrow key travels up to the parent instead of being handled by
        // QAbstractButton.
        event->ignore();
        return;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

void PictureButton::enterEvent(QEnterEvent* event) {
    // paintEvent reads hovered_ to choose the hover picture, so the flag changes together with a
    // repaint.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

PictureButton* make_button(QWidget* parent, const QString& object_name, const QRect& geometry,
                           const ButtonLook& look, Qt::FocusPolicy focus,
                           const ButtonTexts& texts) {
    auto* button = new PictureButton(parent, look.normal, look.hover, look.pressed);
    button->setObjectName(object_name);
    button->setGeometry(geometry);
    button->setFocusPolicy(focus);
    // An empty tip leaves the tooltip unset.
    if (!texts.tip.isEmpty())
        button->setToolTip(texts.tip);
    describe(button, texts.what, texts.how);
    return button;
}

// ---- PictureBox ---------------------------------------------------------------

PictureBox::PictureBox(QWidget* parent, QColor background)
    : QWidget(parent)
    , background_(background)
    , player_(new AnimationPlayer(this)) {}

void PictureBox::set_picture(Bytes bytes) {
    // Stops any animation and clears the broken mark; the star is kept.
    player_->clear();
    broken_ = false;
    picture_.set(std::move(bytes));
    update();
}

void PictureBox::set_picture(Bytes bytes, QImage decoded) {
    player_->clear();
    broken_ = false;
    picture_.set(std::move(bytes), std::move(decoded));
    update();
}

void PictureBox::set_image(QImage decoded) {
    // Replaces only the image and keeps the bytes, for a decode that finishes after set_picture.
    picture_.set_image(std::move(decoded));
    update();
}

void PictureBox::play(Animation frames) {
    player_->play(std::move(frames));
    update();
}

const QImage& PictureBox::shown_image() const {
    return player_->playing() ? player_->frame() : picture_.image();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    const QImage& image = shown_image();
    // The broken mark is drawn before the picture, so a picture, once present, covers it; the star
    // is drawn only over a picture.
    if (broken_)
        paint_broken_mark(painter, rect());
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    // Stretched over the whole box, ignoring proportions, through the cache keyed on the box's
    // size and ratio.
    painter.drawPixmap(rect(), scaled_.get(image, size(), devicePixelRatioF()));
    if (starred_)
        paint_star(painter, rect());
}

void PictureBox::mark_broken() {
    broken_ = true;
    update();
}

void PictureBox::set_drag_source(std::function<void()> start_drag) {
    start_drag_ = std::move(start_drag);
    // Drops any press recorded under the previous setting, so it cannot start the new drag.
    press_.reset();
}

void PictureBox::set_starred(bool on) {
    if (starred_ == on)
        return;
    starred_ = on;
    update();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // Accepted for every button so presses do not reach the parent, but only the left button does
    // anything.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (start_drag_)
        press_ = event->position().toPoint();
    else
        start_window_move(this, event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // Acts only with a recorded press, the left button still held down and a drag source set.
    if (!press_ || !(event->buttons() & Qt::LeftButton) || !start_drag_)
        return;
    // Uses Manhattan distance. With a drag distance of 10, a move from (10,10) to (13,12) gives 5
    // and keeps waiting; a move to (16,15) gives 11 and starts the drag.
    if ((event->position().toPoint() - *press_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    // Cleared before start_drag_ runs, so further moves during or after the drag cannot start it
    // again for this press.
    press_.reset();
    start_drag_();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Release forgets the press, so a later move without a new press starts nothing.
    press_.reset();
}
} // namespace lumikko
