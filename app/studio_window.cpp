/*
 * Lets the user cut a square avatar out of a picture and save, copy or drag it. The constructor
 * decodes the bytes on a worker into PictureLevels, a chain of halved copies, plus an image fitted
 * to the view, and picture_decoded takes them on the UI thread. CropView draws and moves the
 * window's CropFrame. Every change of frame, size or roundness goes through changed(), which
 * repaints, marks AvatarPreviews stale and restarts the timer that builds a GIF for dragging.
 * Saving makes the avatar file on a worker, then writes it through save_bytes_as.
 */
#include "app/studio_window.h"

#include "app/button_looks.h"
#include "app/picture_drag.h"
#include "app/preview_window.h"
#include "app/ui_text.h"
#include "picture/animation.h"
#include "picture/decoder.h"
#include "res/palette.h"
#include "res/resources.h"
#include "toolkit/controls.h"
#include "toolkit/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lumikko {

namespace {

// The picture is shown at up to this many logical pixels a side.
constexpr int view_side = 320;
// The previews' sizes, largest first; the levels keep twice the largest.
constexpr int preview_sizes[] = {160, 100, 40};
// Equals preview_sizes[0]; decoding keeps halving levels while the next one's shorter side stays
// at least twice this, in device pixels.
constexpr int largest_preview = 160;
// A wheel notch or + and - scale the frame by a tenth.
constexpr double scale_step = 1.1;
// Pixels an arrow key moves the frame with Shift held; without Shift it moves one.
constexpr int shift_step = 10;
// How long the cut of a picture that moves rests before its GIF is made for a drag.
constexpr int drag_file_rest_ms = 400;

// The previews' light background is the pages' own; the dark one a chat's at night.
const QColor& light_background = palette::page;
// Also the crop view's background behind the picture.
const QColor dark_background(43, 43, 48);

// Text over the chrome, in the side bar's colour.
QString chrome_text_style() {
    return QStringLiteral("color: %1;").arg(palette::side_text.name());
}

const QString folder_key = QStringLiteral("studio/folder");

// Under the program's own organisation and application name; the studio keeps only its last save
// folder there.
QSettings studio_settings() {
    return QSettings(QStringLiteral("Lumikko"), QStringLiteral("Lumikko"));
}

// Falls back to the desktop when nothing is stored or the stored path is no longer a directory.
QString last_folder() {
    const QString folder = studio_settings().value(folder_key).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : desktop_folder();
}

// What a picture that does not decode says, from what its bytes are.
QString undecodable_reason(const Bytes& bytes) {
    // Empty bytes get their own message; any other failure gets one message covering damage, size
    // and format.
    if (bytes.empty())
        return name("没有图片数据。");
    return name("这张图片无法识别：它已损坏，或太大，或不是能识别的图片格式。");
}

} // namespace

// Picks the deepest level k at which the crop, shifted right by k, is still at least size wide,
// and crops there; since levels[k] is the picture halved k times, the crop's coordinates are
// halved the same way. Example: a 1000-wide crop for size 160 with four levels gives 500 and then
// 250, both at least 160, and stops at 125, so it cuts a 250-wide box from levels[2].
QImage PictureLevels::cut(QRect crop, int size) const {
    if (levels.empty() || crop.isEmpty() || size <= 0)
        return {};
    std::size_t k = 0;
    while (k + 1 < levels.size() && (crop.width() >> (k + 1)) >= size)
        ++k;
    // max(1, …) keeps a tiny crop at least one pixel wide and high after the shift.
    const QRect at_level(crop.x() >> k, crop.y() >> k, std::max(1, crop.width() >> k),
                         std::max(1, crop.height() >> k));
    return crop_scaled(levels[k], at_level, size);
}

// ---- CropView ------------------------------------------------------------------

// The picture fitted into the view, the crop frame over it with everything
// outside it dimmed. Dragging moves the frame, the wheel scales it; the keys
// are the window's.
class CropView : public QWidget {
public:
    // The frame is the window's member, held by reference: when picture_decoded assigns a new
    // CropFrame to it, this reference still sees it, and each paint reads it afresh.
    CropView(QWidget* parent, CropFrame& frame)
        : QWidget(parent)
        , frame_(frame) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::SizeAllCursor);
    }

    void set_picture(QImage shown) {
        shown_ = std::move(shown);
        update();
    }
    void set_message(const QString& text) {
        message_ = text;
        update();
    }
    // Called after each drag move and wheel step; the window sets it to its changed().
    std::function<void()> changed;

protected:
    // Where the picture lies in the view, and view pixels per source pixel.
    QRectF picture_area() const {
        // Uses the frame's picture size, not shown_'s, so view positions map to source pixels: a
        // 2000×1000 picture in a 320×320 view fits as 320×160 at y 80, with a scale of 0.16.
        const QSizeF picture(frame_.picture());
        if (picture.isEmpty())
            return {};
        const QSizeF fitted = picture.scaled(QSizeF(size()), Qt::KeepAspectRatio);
        return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                      fitted);
    }
    double scale() const {
        const QRectF area = picture_area();
        // 1 when there is no picture, so the value is never zero.
        return area.isEmpty() ? 1 : area.width() / frame_.picture().width();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), dark_background);
        const QRectF area = picture_area();
        // Before decoding, or after a failure, only the message is drawn, centred and wrapped.
        if (shown_.isNull() || area.isEmpty()) {
            painter.setPen(QColor(220, 220, 220));
            painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                             message_);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, shown_);
        const QRect crop = frame_.rect();
        const QRectF box(area.topLeft() + QPointF(crop.topLeft()) * scale(),
                         QSizeF(crop.size()) * scale());
        // Outside the frame dimmed; the round cut the chat shows, faintly.
        QPainterPath outside;
        outside.addRect(area);
        outside.addRect(box);
        painter.fillPath(outside, QColor(0, 0, 0, 140));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 90), 1, Qt::DashLine));
        painter.drawEllipse(box);
        // A wide dark line under a thin white one keeps the frame visible on both light and dark
        // pictures.
        painter.setPen(QPen(QColor(0, 0, 0, 160), 3));
        painter.drawRect(box);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(box);
        if (hasFocus())
            paint_focus_ring(painter, rect());
    }

    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton || frame_.empty())
            return;
        // Remembers the press and the frame's top-left, so each move places the frame from the
        // start instead of adding up rounded steps.
        press_ = event->position();
        start_ = frame_.rect().topLeft();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        if (!press_ || !(event->buttons() & Qt::LeftButton))
            return;
        // The pointer's travel in view pixels divided by the scale gives source pixels: at a scale
        // of 0.16, a 16-pixel drag moves the frame by 100.
        const QPointF moved = (event->position() - *press_) / scale();
        frame_.move_to(start_ + QPoint(static_cast<int>(std::lround(moved.x())),
                                       static_cast<int>(std::lround(moved.y()))));
        changed();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        press_.reset();
    }
    void wheelEvent(QWheelEvent* event) override {
        event->accept();
        const int delta = event->angleDelta().y();
        // Only vertical wheel turns count, and any positive delta is one step up regardless of its
        // size.
        if (delta == 0 || frame_.empty())
            return;
        frame_.scale_by(delta > 0 ? scale_step : 1 / scale_step);
        changed();
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    CropFrame& frame_;
    QImage shown_;
    QString message_;
    std::optional<QPointF> press_;
    QPoint start_;
};

// ---- AvatarPreviews -------------------------------------------------------------

// The cut as a chat shows it: on a light and on a dark background, round above
// and square below, at 160, 100 and 40. Made again only when the cut changed.
// A drag from it carries the result.
class AvatarPreviews : public QWidget {
public:
    // Each panel holds the three sizes side by side, with gaps before, between and after them:
    // 4×10+160+100+40 is 340 wide; two rows of 160 with three gaps make 350 high.
    static constexpr int gap = 10;
    static constexpr int panel_width = 4 * gap + 160 + 100 + 40;
    static constexpr int panel_height = 3 * gap + 2 * 160;

    explicit AvatarPreviews(QWidget* parent)
        : QWidget(parent) {
        setCursor(Qt::OpenHandCursor);
    }

    // Only records the source and marks it stale; the images are made lazily on the next paint or
    // image() call.
    void set_source(const PictureLevels* levels, QRect crop) {
        levels_ = levels;
        crop_ = crop;
        dirty_ = true;
        update();
    }

    // Makes the images if they are stale, then returns the one for size; a size not in
    // preview_sizes gets a shared null image.
    const QImage& image(int size, bool round) const {
        make();
        for (std::size_t k = 0; k < std::size(preview_sizes); ++k)
            if (preview_sizes[k] == size)
                return (round ? round_ : square_)[k];
        static const QImage none;
        return none;
    }
    std::function<void()> start_drag;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int panel = 0; panel < 2; ++panel) {
            const QRect area(panel * (panel_width + gap), 0, panel_width, panel_height);
            painter.fillRect(area, panel == 0 ? light_background : dark_background);
            int x = area.x() + gap;
            for (const int size : preview_sizes) {
                // Each image is centred in a 160-high row: the 100 one sits at y 40 in the round
                // row and at 210 in the square row.
                const int round_y = gap + (160 - size) / 2;
                const int square_y = 2 * gap + 160 + (160 - size) / 2;
                painter.drawImage(QRect(x, round_y, size, size), image(size, true));
                painter.drawImage(QRect(x, square_y, size, size), image(size, false));
                x += size + gap;
            }
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() == Qt::LeftButton)
            press_ = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        // A drag starts only after the left button has carried the pointer the platform's drag
        // distance; press_ is cleared first, so one press starts at most one drag.
        if (!press_ || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - *press_).manhattanLength() <
                QApplication::startDragDistance())
            return;
        press_.reset();
        if (start_drag)
            start_drag();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        press_.reset();
    }

private:
    // Cuts the largest size once from the levels in device pixels, then scales the smaller ones
    // from that cut rather than from the picture. Each image is tagged with the ratio so it paints
    // at its logical size: at ratio 1.5 the sides are 240, 150 and 60.
    void make() const {
        if (!dirty_)
            return;
        dirty_ = false;
        const qreal ratio = devicePixelRatioF();
        // The largest from the picture, the smaller ones from it.
        const int largest = static_cast<int>(std::ceil(largest_preview * ratio));
        // With no levels yet the top is null, and so are all the previews made from it.
        const QImage top = levels_ ? levels_->cut(crop_, largest) : QImage();
        for (std::size_t k = 0; k < std::size(preview_sizes); ++k) {
            const int side = static_cast<int>(std::ceil(preview_sizes[k] * ratio));
            QImage square = k == 0 ? top : crop_scaled(top, top.rect(), side);
            square.setDevicePixelRatio(ratio);
            round_[k] = round_masked(square);
            round_[k].setDevicePixelRatio(ratio);
            square_[k] = std::move(square);
        }
    }

    const PictureLevels* levels_ = nullptr;
    QRect crop_;
    mutable bool dirty_ = true;
    mutable QImage round_[std::size(preview_sizes)];
    mutable QImage square_[std::size(preview_sizes)];
    std::optional<QPoint> press_;
};

// ---- StudioWindow -----------------------------------------------------------------

StudioWindow::StudioWindow(QWidget* owner, Bytes bytes, QString picture_name)
    : Form(owner)
    , bytes_(std::move(bytes))
    , picture_name_(std::move(picture_name)) {
    setWindowTitle(name("制作头像"));
    setWindowIcon(program_icon());
    setAccessibleName(name("制作头像"));
    set_background(palette::chrome);
    set_esc_closes(true);
    // The chrome around the picture and the previews moves the window.
    set_free_move(true);
    // Built before the decode starts, so the view, the note and the buttons exist whenever
    // picture_decoded runs.
    build();

    const qreal ratio = devicePixelRatioF();
    // The job captures its own copy of the bytes and the ratio read here on the UI thread; this is
    // used only inside the task posted back.
    decodes_.start("decode studio picture", [bytes = bytes_, ratio, this](std::stop_token stop,
                                                                          const Job& job) {
        QImage full = decode_picture(bytes, {}, stop);
        // A stop request abandons the work without posting anything.
        if (stop.stop_requested())
            return;
        PictureLevels levels;
        QImage shown;
        int frames = 1;
        bool animation_ok = false;
        if (!full.isNull()) {
            full = full.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const int view = static_cast<int>(std::ceil(view_side * ratio));
            shown = full.scaled(view, view, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // Levels halve while the next one's shorter side stays at or above this floor: at
            // ratio 1 the floor is 320, so a 2000×1500 picture keeps 2000×1500, 1000×750 and
            // 500×375, and stops there because 187 is below 320.
            const int floor = static_cast<int>(std::ceil(2 * largest_preview * ratio));
            levels.levels.push_back(std::move(full));
            while (std::min(levels.levels.back().width(), levels.levels.back().height()) / 2 >=
                   floor) {
                const QImage& last = levels.levels.back();
                levels.levels.push_back(last.scaled(last.width() / 2, last.height() / 2,
                                                    Qt::IgnoreAspectRatio,
                                                    Qt::SmoothTransformation));
            }
            const FrameReader reader(bytes);
            // The frame count is read apart from the decode; a reader that counts none still gives
            // one frame.
            frames = std::max(1, reader.count());
            animation_ok = reader.ok();
        }
        // Everything is moved into the posted task, so picture_decoded gets the levels without
        // copying them.
        job.post([this, levels = std::move(levels), shown = std::move(shown), frames,
                  animation_ok]() mutable {
            picture_decoded(std::move(levels), std::move(shown), frames, animation_ok);
        });
    });
}

StudioWindow::~StudioWindow() = default;

// Fixed geometry: the view sits left under a 36-pixel title strip, the two preview panels to its
// right, and below them the size radios, the round box, save and copy. At these constants the
// window is 1042 by 482.
void StudioWindow::build() {
    constexpr int margin = 8;
    constexpr int top = 36;
    const int previews_x = margin + view_side + 2 * margin;
    const int width = previews_x + 2 * AvatarPreviews::panel_width + AvatarPreviews::gap + margin;
    const int height = top + AvatarPreviews::panel_height + 3 * margin + 32 + 40;
    resize(width, height);

    auto* close =
        make_button(this, name("关闭"), {2, 2, 32, 32}, chrome_look(QStringLiteral("close")),
                    Qt::NoFocus, {name("关闭 (Esc)"), name("关闭"), name("关闭制作头像")});
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    auto* title = place(new Label(this, name("制作头像")), name("标题"), 44, 2, 200, 32);
    title->setStyleSheet(chrome_text_style());

    view_ = place(new CropView(this, frame_), name("裁剪框"), margin, top, view_side, view_side);
    describe(
        view_, name("裁剪框"),
        name("拖动移动方框；滚轮或 + 和 - 缩放；方向键移动一个像素，按住 Shift 移动十个；R 复原"));
    view_->set_message(name("正在打开图片…"));
    view_->changed = [this] { changed(); };
    auto* hint = place(
        new Label(this, name("拖动移动方框，滚轮或 +/- 缩放，方向键微调（Shift ×10），R 复原")),
        name("说明"), margin, top + view_side + 4, view_side, 36);
    hint->setWordWrap(true);
    hint->setStyleSheet(chrome_text_style());
    note_ = place(new QLabel(this), name("提示"), margin, top + view_side + 40, view_side, 48);
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: #ffd27f;"));

    previews_ =
        place(new AvatarPreviews(this), name("预览"), previews_x, top,
              2 * AvatarPreviews::panel_width + AvatarPreviews::gap, AvatarPreviews::panel_height);
    describe(previews_, name("头像预览"), name("圆形和方形，160、100 和 40 像素；可以拖出去"));
    previews_->start_drag = [this] { drag_result(); };
    drag_file_timer_ = new QTimer(this);
    drag_file_timer_->setSingleShot(true);
    drag_file_timer_->setInterval(drag_file_rest_ms);
    connect(drag_file_timer_, &QTimer::timeout, this, &StudioWindow::prepare_drag_file);

    const int row = top + AvatarPreviews::panel_height + 2 * margin;
    auto* size_label =
        place(new Label(this, name("尺寸：")), name("尺寸"), previews_x, row, 48, 32);
    size_label->setStyleSheet(chrome_text_style());
    // Indexed with avatar_sizes, so it must follow that order; the marked digits match the Alt
    // keys keyPressEvent handles.
    const QString size_texts[] = {name("&640"), name("&160"), name("10&0")};
    int x = previews_x + 48;
    for (std::size_t k = 0; k < avatar_sizes.size(); ++k) {
        auto* button = place(new QRadioButton(size_texts[k], this),
                             name("尺寸%1").arg(avatar_sizes[k]), x, row, 72, 32);
        button->setStyleSheet(chrome_text_style());
        button->setFocusPolicy(Qt::TabFocus);
        describe(button, name("%1 像素").arg(avatar_sizes[k]));
        const int size = avatar_sizes[k];
        // Acts only when a radio turns on with a different size, so the radio turning off and a
        // re-check of the current size do nothing.
        connect(button, &QAbstractButton::toggled, this, [this, size](bool on) {
            if (on && size_ != size) {
                size_ = size;
                changed();
            }
        });
        sizes_.push_back(button);
        x += 76;
    }
    round_box_ = place(new QCheckBox(name("圆形(&O)"), this), name("圆形"), x + 8, row, 96, 32);
    round_box_->setStyleSheet(chrome_text_style());
    round_box_->setFocusPolicy(Qt::TabFocus);
    describe(round_box_, name("圆形"), name("四角透明的 PNG，给不会自己把头像剪圆的程序"));
    connect(round_box_, &QAbstractButton::toggled, this, [this](bool on) {
        round_ = on;
        changed();
    });

    const int right = width - margin;
    copy_ = place(new QPushButton(name("复制(&C)"), this), name("复制"), right - 100, row, 100, 32);
    save_ =
        place(new QPushButton(name("保存(&S)…"), this), name("保存"), right - 208, row, 100, 32);
    for (QAbstractButton* button : {save_, copy_}) {
        button->setFocusPolicy(Qt::TabFocus);
        // Both stay disabled until a picture has decoded.
        button->setEnabled(false);
    }
    describe(save_, name("保存 (Ctrl+S)"), name("把做好的头像保存为文件"));
    describe(copy_, name("复制 (Ctrl+C)"), name("把做好的头像复制到剪贴板"));
    connect(save_, &QAbstractButton::clicked, this, &StudioWindow::save_avatar);
    connect(copy_, &QAbstractButton::clicked, this, &StudioWindow::copy_avatar);
    setTabOrder(view_, sizes_.front());
    view_->setFocus(Qt::OtherFocusReason);
}

void StudioWindow::picture_decoded(PictureLevels levels, QImage shown, int frames,
                                   bool animation_ok) {
    // Empty levels mean the decode failed; the view and the note show why and the buttons stay
    // disabled.
    if (levels.levels.empty()) {
        view_->set_message(undecodable_reason(bytes_));
        note_->setText(undecodable_reason(bytes_));
        return;
    }
    levels_ = std::move(levels);
    frames_ = frames;
    animation_ok_ = animation_ok;
    // A new frame for the full picture's size; assigned into the member the view references.
    frame_ = CropFrame(levels_.levels.front().size());
    view_->set_picture(std::move(shown));
    // At first the largest size the crop holds at least half the pixels of.
    size_ = default_avatar_size(frame_.side());
    // Checking the radio fires its toggled handler, but size_ already matches, so changed() runs
    // only once, below.
    for (std::size_t k = 0; k < avatar_sizes.size(); ++k)
        if (avatar_sizes[k] == size_)
            sizes_[k]->setChecked(true);
    save_->setEnabled(true);
    copy_->setEnabled(true);
    changed();
}

// The timer restarts on every change, so the drag GIF is made only after the cut has rested
// drag_file_rest_ms; a still, a broken animation or one over budget stops it instead.
void StudioWindow::changed() {
    view_->update();
    previews_->set_source(&levels_, frame_.rect());
    update_note();
    if (frames_ >= 2 && animation_ok_ && within_animation_budget(frames_, size_))
        drag_file_timer_->start();
    else
        drag_file_timer_->stop();
    Q_EMIT cut_changed();
}

void StudioWindow::update_note() {
    // Stills clear the note; animations say whether their GIF fits the limits at the current size.
    if (frames_ < 2) {
        note_->clear();
        return;
    }
    if (animation_ok_ && within_animation_budget(frames_, size_))
        note_->setText(name("动图：保存为 GIF，共 %1 帧，每一帧都裁剪。").arg(frames_));
    else
        note_->setText(name("这张动图在 %1 像素超出了动图的限制（最多 %2 帧、共 8 MiB），"
                            "只能把显示的这一帧保存为 PNG。")
                           .arg(size_)
                           .arg(max_animation_frames));
}

AvatarCut StudioWindow::cut() const {
    return {frame_.rect(), size_, round_};
}

void StudioWindow::set_result_size(int size) {
    for (std::size_t k = 0; k < avatar_sizes.size(); ++k)
        if (avatar_sizes[k] == size)
            sizes_[k]->setChecked(true);
}

void StudioWindow::set_round(bool on) {
    round_box_->setChecked(on);
}

// Null until the picture has decoded; round_masked is applied only when round is on.
QImage StudioWindow::result() const {
    if (!ready())
        return {};
    // From the smallest level that holds the pixels of the size asked for.
    const QImage square = levels_.cut(frame_.rect(), size_);
    return round_ ? round_masked(square) : square;
}

QImage StudioWindow::preview(int size, bool round) const {
    return previews_->image(size, round);
}

// The picture's name and the size: a name a at 160 gives a-160.
QString StudioWindow::file_stem() const {
    return picture_name_ + QStringLiteral("-%1").arg(size_);
}

void StudioWindow::copy_avatar() {
    // Told only when copy_image reports success.
    if (!copy_image(result()))
        return;
    Q_EMIT told(name("已复制 %1×%1 的头像").arg(size_));
}

void StudioWindow::save_avatar() {
    // Ignored before decoding or while an export is under way; the save button stays disabled
    // until the job's result arrives.
    if (!ready() || exporting())
        return;
    save_->setEnabled(false);
    note_->setText(name("正在制作…"));
    const AvatarCut cut = this->cut();
    // A picture that moves past the budgets gives nothing; a still needs no
    // worker but goes the same way.
    exports_.run<AvatarFile>(
        "make avatar file",
        [bytes = bytes_, cut](std::stop_token stop) { return make_avatar_file(bytes, cut, stop); },
        [this](const AvatarFile& file) {
            save_->setEnabled(true);
            update_note();
            saved_file(file);
        });
}

void StudioWindow::saved_file(const AvatarFile& made) {
    // A copy, so the over-budget path can replace its bytes and kind.
    AvatarFile file = made;
    if (file.kind == AvatarFile::Kind::over_budget) {
        // Declining ends the save quietly; accepting saves the current result as PNG, and an empty
        // encode counts as failed.
        if (!run_confirm_dialog(this, name("这张动图在 %1 像素超出了动图的限制（最多 %2 帧、共 8 "
                                           "MiB），不能保存为 GIF。\n把显示的这一帧保存为 PNG 吗？")
                                          .arg(size_)
                                          .arg(max_animation_frames)))
            return;
        file.first = result();
        file.bytes = png_bytes(file.first);
        file.kind = file.bytes.empty() ? AvatarFile::Kind::failed : AvatarFile::Kind::png;
    }
    if (file.kind == AvatarFile::Kind::failed) {
        run_message_dialog(this, name("无法制作这个头像。"));
        return;
    }
    // Written on a worker, as every single save is; told once it is written.
    save_bytes_as(this, std::make_shared<const Bytes>(std::move(file.bytes)), last_folder(),
                  file_stem(), QStringLiteral(".") + from_text(file.extension()),
                  [this](const QString& path) {
                      studio_settings().setValue(folder_key, QFileInfo(path).absolutePath());
                      Q_EMIT told(name("已保存 %1").arg(QFileInfo(path).fileName()));
                  });
}

void StudioWindow::prepare_drag_file() {
    // A newer cut's file supersedes the one under way.
    drag_files_.run<AvatarFile>(
        "make dragged avatar file",
        [bytes = bytes_, cut = cut()](std::stop_token stop) {
            return make_avatar_file(bytes, cut, stop);
        },
        [this, cut = cut()](AvatarFile file) {
            if (file.kind == AvatarFile::Kind::gif)
                drag_file_ = std::make_pair(cut, std::move(file));
        });
}

void StudioWindow::drag_result() {
    const QImage image = result();
    if (image.isNull())
        return;
    // Of a picture that moves, its GIF when it is ready for this cut; else the
    // frame shown, as a PNG.
    if (drag_file_ready()) {
        run_picture_drag(this, picture_drag_data(image, drag_file_->second.bytes,
                                                 file_stem() + QStringLiteral(".gif")));
        return;
    }
    run_picture_drag(
        this, picture_drag_data(image, png_bytes(image), file_stem() + QStringLiteral(".png")));
}

void StudioWindow::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped, so the keypad's plus, minus and digits act as the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::ControlModifier && key == Qt::Key_S) {
        event->accept();
        save_avatar();
        return;
    }
    if (modifiers == Qt::ControlModifier && key == Qt::Key_C) {
        event->accept();
        copy_avatar();
        return;
    }
    // The sizes' accelerators, also where no shortcut map sees them.
    if (modifiers == Qt::AltModifier &&
        (key == Qt::Key_6 || key == Qt::Key_1 || key == Qt::Key_0)) {
        event->accept();
        set_result_size(key == Qt::Key_6 ? 640 : key == Qt::Key_1 ? 160 : 100);
        return;
    }
    // Frame keys work only once decoded and with no modifier other than Shift.
    if (ready() && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
        const int step = modifiers & Qt::ShiftModifier ? shift_step : 1;
        bool used = true;
        switch (key) {
        case Qt::Key_Left:
            frame_.move_by(-step, 0);
            break;
        case Qt::Key_Right:
            frame_.move_by(step, 0);
            break;
        case Qt::Key_Up:
            frame_.move_by(0, -step);
            break;
        case Qt::Key_Down:
            frame_.move_by(0, step);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            frame_.scale_by(scale_step);
            break;
        case Qt::Key_Minus:
            frame_.scale_by(1 / scale_step);
            break;
        case Qt::Key_R:
            frame_.reset();
            break;
        default:
            used = false;
        }
        if (used) {
            event->accept();
            changed();
            return;
        }
    }
    // Keys not used here go on to Form, which closes on Esc.
    Form::keyPressEvent(event);
}

StudioWindow* open_studio(QWidget* owner, const Bytes& bytes, const QString& picture_name,
                          QWidget* near) {
    auto* studio = new StudioWindow(owner, bytes, picture_name);
    // Down and right of the window it came from, kept whole on that screen.
    QWidget* from = near ? near : owner;
    if (from) {
        // Placed 40 pixels down and right of near, or owner, then clamped to that screen's
        // available area: in a 1920-wide area starting at 0, a 1042-wide studio gets an x of at
        // most 878.
        QPoint at = from->pos() + QPoint(40, 40);
        if (const QScreen* screen = from->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - studio->width())));
            at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - studio->height())));
        }
        studio->move(at);
    }
    studio->show();
    studio->activateWindow();
    return studio;
}

} // namespace lumikko
