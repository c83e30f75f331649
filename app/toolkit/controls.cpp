/*
 * Widgets that show pictures, take presses and lay out pages, each painting itself with plain
 * QPainter calls. Canvas and PictureBox keep a Picture (the bytes and their decoded image) and
 * draw it through a ScaledPicture, which keeps one scaled pixmap and rebuilds it only when the
 * image, size or pixel ratio changes. Several widgets draw the same blue focus ring when focused,
 * and several treat a left press on themselves as the start of a window move. TabControl lays each
 * page over its whole area and masks off the strip at the top, so the segment strip stays
 * clickable under the pages, and it shows only the current page.
 */
#include "app/toolkit/controls.h"

#include "app/toolkit/form.h"
#include "picture/decoder.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumikko {

// Inset by one pixel so the 2-pixel pen, centred on the rectangle's edge, stays inside `rect`;
// antialiasing is off so the lines fall on whole pixels, and save and restore leave the caller's
// pen, brush and hints as they were.
void paint_focus_ring(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0, 120, 215), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    painter.restore();
}

namespace {

// The keypad flag is masked out, so keypad Enter counts as a press; any other modifier, such as
// Ctrl+Space, does not.
bool is_press_key(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier &&
           (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter);
}

// A picture frame with a crack through it, centred in `area`.
void paint_broken_mark(QPainter& painter, const QRect& area) {
    // A 28 by 22 frame round the centre: in a 100 by 80 area the centre is (49, 39), so the frame
    // starts at (35, 28). The red crack runs from 3 pixels above the frame's top to 25 below it,
    // past the 22-pixel frame's bottom edge, so it cuts through both edges.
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
    painter.drawPolyline(
        QPolygon({frame.topLeft() + QPoint(17, -3), frame.topLeft() + QPoint(13, 8),
                  frame.topLeft() + QPoint(19, 13), frame.topLeft() + QPoint(14, 25)}));
    painter.restore();
}

} // namespace

// ---- Picture ------------------------------------------------------------------

void Picture::set(Bytes bytes) {
    // Decodes here, on the calling thread; the other overload takes an image that is already
    // decoded.
    QImage decoded = decode_picture(bytes);
    set(std::move(bytes), std::move(decoded));
}

void Picture::set(Bytes bytes, QImage decoded) {
    bytes_ = std::move(bytes);
    image_ = std::move(decoded);
}

// Rebuilds only when there is no pixmap yet or the image's cache key, the logical size or the
// pixel ratio differs from the last call. Example: 100 by 60 at ratio 1.5 gives a 150 by 90 pixmap
// marked with ratio 1.5, so it paints at 100 by 60. The aspect ratio is ignored, so the caller
// chooses the shape. The returned reference stays the same object, but its contents change when a
// later call rebuilds.
const QPixmap& ScaledPicture::get(const QImage& image, QSize size, qreal ratio) {
    if (pixmap_.isNull() || key_ != image.cacheKey() || size_ != size || ratio_ != ratio) {
        const QSize device(std::max(1, static_cast<int>(std::lround(size.width() * ratio))),
                           std::max(1, static_cast<int>(std::lround(size.height() * ratio))));
        QImage scaled = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
    , background_(background) {}

void Canvas::set_picture(Bytes bytes) {
    picture_.set(std::move(bytes));
    // A new picture clears the broken mark, so the mark is shown only until the next picture
    // arrives.
    broken_ = false;
    update();
}

void Canvas::set_picture(Bytes bytes, QImage decoded) {
    picture_.set(std::move(bytes), std::move(decoded));
    broken_ = false;
    update();
}

void Canvas::mark_broken() {
    broken_ = true;
    update();
}

void Canvas::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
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

// Background first, then either the image or, with no image and after mark_broken, the broken
// mark, and the focus ring last so it lies on top.
void Canvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    const QImage& image = picture_.image();
    if (image.isNull()) {
        if (broken_)
            paint_broken_mark(painter, rect());
    } else {
        paint_image(painter, image);
    }
    if (hasFocus())
        paint_focus_ring(painter, rect());
}

// TopLeftClip draws the image at its own size from the corner, clipped by the widget. Otherwise an
// image larger than the widget shrinks to fit with its aspect kept, and a smaller one is never
// enlarged; either way it is centred. Example: 400 by 200 in 100 by 100 becomes 100 by 50 at (0,
// 25).
void Canvas::paint_image(QPainter& painter, const QImage& image) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (layout_ == Layout::TopLeftClip) {
        painter.drawImage(QPoint(0, 0), image);
        return;
    }
    QSize shown = image.size();
    if (shown.width() > width() || shown.height() > height()) {
        shown.scale(size(), Qt::KeepAspectRatio);
        // Keeps a very thin image, such as 1000 by 1 in a 100 by 100 canvas, from scaling to a
        // zero height.
        shown = shown.expandedTo(QSize(1, 1));
    }
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       shown);
    // At its own size the image is drawn directly, skipping the scaled cache.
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
    if (QFile::exists(twice) && look.two.load(twice))
        look.two.setDevicePixelRatio(2);
    return look;
}

const QPixmap& PictureButton::pick(const Look& look) const {
    // The 2x picture is used on screens whose ratio is above 1, and also when the plain picture
    // failed to load.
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

// The logical size of the normal picture; with none loaded, an invalid size and no preferred size.
QSize PictureButton::sizeHint() const {
    const QPixmap& shown = pick(normal_);
    if (shown.isNull())
        return {};
    return shown.deviceIndependentSize().toSize();
}

// Pressed picture while down, hover picture while hovered, each falling back to the normal one
// when it did not load; with no normal picture either, nothing is painted.
void PictureButton::paintEvent(QPaintEvent*) {
    const QPixmap* shown = &pick(normal_);
    if (isDown()) {
        if (const QPixmap& p = pick(pressed_); !p.isNull())
            shown = &p;
    } else if (hovered_) {
        if (const QPixmap& h = pick(hover_); !h.isNull())
            shown = &h;
    }
    if (shown->isNull())
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isEnabled()) {
        painter.drawPixmap(rect(), *shown);
        if (hasFocus())
            paint_focus_ring(painter, rect());
        return;
    }
    // Disabled: the normal picture in grey, faded.
    QImage grey = shown->toImage().convertToFormat(QImage::Format_ARGB32);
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

// Return and Enter without modifiers click through animateClick, which shows the button down for a
// moment. With modifiers they fall through to the base class, as Space does.
void PictureButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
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
        // Arrows are ignored, not handled by QAbstractButton, so they go on to the parent.
        event->ignore();
        return;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

void PictureButton::enterEvent(QEnterEvent* event) {
    // Tracked here so paintEvent can choose the hover picture.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- PictureBox ---------------------------------------------------------------

PictureBox::PictureBox(QWidget* parent, QColor background)
    : QWidget(parent)
    , background_(background) {}

void PictureBox::set_picture(Bytes bytes) {
    picture_.set(std::move(bytes));
    update();
}

void PictureBox::set_picture(Bytes bytes, QImage decoded) {
    picture_.set(std::move(bytes), std::move(decoded));
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    const QImage& image = picture_.image();
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    // The picture is stretched over the whole box with its aspect ratio ignored; a box with no
    // area paints only its background.
    painter.drawPixmap(rect(), scaled_.get(image, size(), devicePixelRatioF()));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // Every press is taken so none reaches the parent; only the left button starts a window move.
    event->accept();
    if (event->button() == Qt::LeftButton)
        start_window_move(this, event);
}

// ---- Label --------------------------------------------------------------------

Label::Label(QWidget* parent, const QString& caption)
    : QLabel(caption, parent) {}

void Label::mousePressEvent(QMouseEvent* event) {
    // Other buttons keep QLabel's own handling; a left press is taken for a window move instead.
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    start_window_move(this, event);
}

// ---- TransparentLabel ---------------------------------------------------------

TransparentLabel::TransparentLabel(QWidget* parent)
    : QWidget(parent) {
    // Nothing is painted, so whatever lies under it shows through.
    setAutoFillBackground(false);
}

// Only the focus ring is ever painted, and only while focused.
void TransparentLabel::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return;
    QPainter painter(this);
    paint_focus_ring(painter, rect());
}

void TransparentLabel::keyPressEvent(QKeyEvent* event) {
    // Space, Return and Enter without modifiers emit pressed, as a left click does.
    if (is_press_key(event)) {
        event->accept();
        Q_EMIT pressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TransparentLabel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TransparentLabel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TransparentLabel::mousePressEvent(QMouseEvent* event) {
    // All mouse events are accepted, so although nothing is painted, presses, releases, double
    // clicks and wheel turns stop here and never reach the widget underneath.
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed();
}

void TransparentLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TransparentLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void TransparentLabel::wheelEvent(QWheelEvent* event) {
    event->accept();
}

// ---- ShapeBox -----------------------------------------------------------------

ShapeBox::ShapeBox(QWidget* parent)
    : QFrame(parent) {
    // A one-pixel plain box; a plain frame draws its line in the WindowText colour, so setting
    // that colour to light grey sets the rim.
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    QPalette rim = palette();
    rim.setColor(QPalette::WindowText, QColor(180, 180, 180));
    setPalette(rim);
}

void ShapeBox::mousePressEvent(QMouseEvent* event) {
    // Presses on the children stay with them; what reaches the box is its rim.
    event->accept();
    if (event->button() == Qt::LeftButton)
        start_window_move(this, event);
}

// ---- TabControl ---------------------------------------------------------------

namespace {

// A slim strip: one segment per page, the current one dark, the page's title
// as the segment's tooltip.
class SegmentStrip : public QTabBar {
public:
    // Segments share the strip's width with no scroll buttons or elision, and the strip takes no
    // focus. WA_Hover repaints it as the mouse moves, so the hovered segment shows. The ticker
    // fires every 40 ms through 40 phases, so one sweep of the busy band takes 1.6 s.
    explicit SegmentStrip(QWidget* parent)
        : QTabBar(parent) {
        setDrawBase(false);
        setExpanding(true);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        ticker_.setInterval(40);
        connect(&ticker_, &QTimer::timeout, this, [this] {
            phase_ = (phase_ + 1) % phases;
            update();
        });
    }

    // A negative index is ignored; the flags grow to hold any larger one. The ticker runs only
    // while at least one segment is busy.
    void set_busy(int index, bool on) {
        if (index < 0)
            return;
        if (static_cast<std::size_t>(index) >= busy_.size())
            busy_.resize(static_cast<std::size_t>(index) + 1, false);
        busy_[static_cast<std::size_t>(index)] = on;
        const bool any = std::find(busy_.begin(), busy_.end(), true) != busy_.end();
        if (any && !ticker_.isActive())
            ticker_.start();
        else if (!any)
            ticker_.stop();
        update();
    }
    bool busy(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < busy_.size() &&
               busy_[static_cast<std::size_t>(index)];
    }

protected:
    QSize tabSizeHint(int) const override {
        // Width is shared evenly: a 300-pixel strip with 4 pages gives segments 75 wide. The max
        // guards keep the width at least 1 when there are no pages.
        return {std::max(1, width() / std::max(1, count())), TabControl::strip_height};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The hovered segment is found from the cursor's position, since painting gets no mouse
        // event.
        const int hovered = underMouse() ? tabAt(mapFromGlobal(QCursor::pos())) : -1;
        for (int i = 0; i < count(); ++i) {
            // Leaves a one-pixel gap on each side and two pixels at the bottom between segments.
            const QRect segment = tabRect(i).adjusted(1, 1, -1, -2);
            QColor colour(214, 214, 214);
            if (i == currentIndex())
                colour = QColor(72, 72, 72);
            else if (i == hovered)
                colour = QColor(160, 160, 160);
            painter.fillRect(segment, colour);
            if (busy(i)) {
                // A band that runs along the segment and comes round again.
                const int band = std::max(8, segment.width() / 4);
                const int travel = segment.width() + band;
                const int x = segment.left() - band + travel * phase_ / phases;
                painter.fillRect(QRect(x, segment.top(), band, segment.height()) & segment,
                                 QColor(0, 120, 215));
            }
        }
    }

private:
    static constexpr int phases = 40;
    std::vector<bool> busy_;
    QTimer ticker_;
    int phase_ = 0;
};

// A page covers the whole control but lets presses on the strip through,
// except where one of its own children lies over the strip.
class TabPage : public QWidget {
public:
    explicit TabPage(QWidget* parent)
        : QWidget(parent) {
        setAutoFillBackground(false);
    }

    // The page's mask is its area less the strip, plus the geometry of each visible child, so
    // presses on the strip pass through to the strip behind unless a child covers that spot. An
    // empty region clears the mask rather than setting an empty one.
    void update_mask() {
        QRegion region(rect());
        region -= QRect(0, 0, width(), TabControl::strip_height);
        for (QObject* child : children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !widget->isWindow() && !widget->isHidden())
                region += widget->geometry();
        }
        region &= rect();
        if (region.isEmpty())
            clearMask();
        else
            setMask(region);
    }

protected:
    // Each widget child gets this page as its event filter, so its moves, resizes, shows and hides
    // redo the mask; adding or removing a child redoes it too.
    void childEvent(QChildEvent* event) override {
        if (event->added() && event->child()->isWidgetType())
            event->child()->installEventFilter(this);
        QWidget::childEvent(event);
        if (event->added() || event->removed())
            update_mask();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->parent() == this) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                update_mask();
                break;
            default:
                break;
            }
        }
        // Returns false, so the child still gets every event.
        return false;
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        update_mask();
    }
};

} // namespace

TabControl::TabControl(QWidget* parent, QColor background)
    : QWidget(parent)
    , bar_(new SegmentStrip(this))
    , background_(background) {
    // The width may still be zero here; resizeEvent sets the strip again once the control has a
    // size.
    bar_->setGeometry(0, 0, width(), strip_height);
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        show_page(index);
        Q_EMIT current_changed(index);
    });
}

QWidget* TabControl::add_page(const QString& title) {
    // The page covers the whole control and starts hidden; calling show_page again keeps only the
    // current page visible after the strip's current index changes.
    auto* page = new TabPage(this);
    page->setGeometry(rect());
    page->setVisible(false);
    pages_.push_back(page);
    const int index = bar_->addTab(title);
    bar_->setTabToolTip(index, title);
    show_page(bar_->currentIndex());
    return page;
}

QWidget* TabControl::page(int index) const {
    // Out of range, including on an empty control, gives nullptr.
    if (index < 0 || index >= count())
        return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

int TabControl::count() const {
    return static_cast<int>(pages_.size());
}

int TabControl::current_page() const {
    return bar_->currentIndex();
}

void TabControl::set_current_page(int index) {
    // Out of range is ignored and the current page stays.
    if (index >= 0 && index < count())
        bar_->setCurrentIndex(index);
}

void TabControl::set_busy(int index, bool on) {
    // The cast holds because bar_ is always made as a SegmentStrip in the constructor.
    static_cast<SegmentStrip*>(bar_)->set_busy(index, on);
}

bool TabControl::busy(int index) const {
    return static_cast<const SegmentStrip*>(bar_)->busy(index);
}

void TabControl::show_page(int index) {
    // Focus on a page that goes would be handed to whatever comes next in the
    // window; the window keeps it instead, and the next key starts afresh.
    QWidget* focus = QApplication::focusWidget();
    // Focus is moved before the pages are hidden, while the focused widget is still visible.
    for (int i = 0; i < count(); ++i)
        if (i != index && focus && pages_[static_cast<std::size_t>(i)]->isAncestorOf(focus))
            window()->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < count(); ++i)
        pages_[static_cast<std::size_t>(i)]->setVisible(i == index);
}

void TabControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The strip stays across the top at strip_height, and each page stays over the whole control.
    bar_->setGeometry(0, 0, width(), strip_height);
    for (QWidget* page : pages_)
        page->setGeometry(rect());
}

void TabControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
}

// ---- MessagePanel ---------------------------------------------------------------

MessagePanel::MessagePanel(QWidget* parent, const QString& button_text)
    : QWidget(parent)
    , text_(new QLabel(this))
    , button_(new QPushButton(button_text, this)) {
    // Plain text, so the message shows as given; it also becomes the panel's accessible name in
    // set_message.
    text_->setAlignment(Qt::AlignCenter);
    text_->setTextFormat(Qt::PlainText);
    QFont font = text_->font();
    font.setPixelSize(15);
    text_->setFont(font);
    text_->setStyleSheet(QStringLiteral("color: rgb(60, 60, 60);"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(text_);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    // Enter presses it as Space does.
    static_cast<QPushButton*>(button_)->setAutoDefault(true);
    // Tab focus only, so clicking the button does not take focus.
    button_->setFocusPolicy(Qt::TabFocus);
    connect(button_, &QAbstractButton::clicked, this, &MessagePanel::clicked);
}

void MessagePanel::set_message(const QString& text) {
    text_->setText(text);
    setAccessibleName(text);
}

QString MessagePanel::message() const {
    return text_->text();
}

void MessagePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(200, 200, 200));
    // Shrunk by one on the right and bottom because a one-pixel pen draws the rectangle one pixel
    // larger than given, which would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- EditBox, ListBox -----------------------------------------------------------

EditBox::EditBox(QWidget* parent, const QString& text)
    : QLineEdit(text, parent) {}

void EditBox::paintEvent(QPaintEvent* event) {
    // The ring is drawn after the line edit has painted itself, so it lies over the edit's own
    // frame.
    QLineEdit::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    paint_focus_ring(painter, rect());
}

ListBox::ListBox(QWidget* parent)
    : QWidget(parent) {
    // A list box starts hidden.
    hide();
}

Text ListBox::item(int index) const {
    // Out of range gives an empty Text.
    if (index < 0 || index >= count())
        return {};
    return items_[static_cast<std::size_t>(index)];
}

} // namespace lumikko
