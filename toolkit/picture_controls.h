#pragma once
// The controls that show pictures. Each keeps the picture bytes last written to
// it (reading gives them back unchanged) next to the decoded image it paints;
// a picture that moves plays its frames (toolkit/animation_player.h).

#include "picture/animation.h"
#include "text/text.h"

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QPainter;

namespace lumikko {

class AnimationPlayer;

// Holder of picture bytes and their decoded image. The bytes, up to 16 MiB, are
// never changed once set: a worker that reads them (to decode, to write a file)
// shares them rather than have the UI thread copy them.
class Picture {
public:
    // Decodes on the calling thread; for small built-in pictures.
    void set(Bytes bytes);
    // Bytes with the image a worker decoded from them.
    void set(Bytes bytes, QImage decoded);
    // The image decoded later, for the bytes already set.
    void set_image(QImage decoded) { image_ = std::move(decoded); }
    const Bytes& bytes() const;
    std::shared_ptr<const Bytes> shared_bytes() const { return bytes_; }
    const QImage& image() const { return image_; }
    bool empty() const { return bytes().empty(); }

private:
    std::shared_ptr<const Bytes> bytes_;
    QImage image_;
};

// The picture scaled for one target size and pixel ratio, kept between paints.
class ScaledPicture {
public:
    // `image` scaled smoothly to `size` logical pixels at `ratio`.
    const QPixmap& get(const QImage& image, QSize size, qreal ratio);

private:
    QPixmap pixmap_;
    qint64 key_ = 0;
    QSize size_;
    qreal ratio_ = 0;
};

// A drawing surface that shows one picture over a background colour.
class Canvas : public QWidget {
    Q_OBJECT
public:
    enum class Layout {
        CentreFit,   // centred; scaled down keeping proportions, never enlarged
        TopLeftClip, // natural size from the top-left corner, clipped
    };
    Canvas(QWidget* parent, Layout layout, QColor background);

    // Setting a picture clears the broken mark and the source. Bytes may be
    // empty beside an image: the canvas shows what it does not keep.
    void set_picture(Bytes bytes);
    // With `frames` of a picture that moves (`decoded` is its first frame).
    void set_picture(Bytes bytes, QImage decoded, Animation frames = {});
    const Bytes& picture() const { return picture_.bytes(); }
    const QImage& image() const { return picture_.image(); }
    // What is painted now: the frame shown of a picture that moves.
    const QImage& shown_image() const;
    const AnimationPlayer& player() const { return *player_; }
    // Where the bytes it did not keep can be fetched again; empty when it holds
    // all it has.
    void set_source(Text url) { source_ = std::move(url); }
    const Text& source() const { return source_; }
    void set_hand_cursor(bool on);
    // A picture that should have come and did not: a small mark in the middle.
    void mark_broken();
    bool broken() const { return broken_; }
    // A kept favourite: a small star in the top-right corner over its picture.
    void set_starred(bool on);
    bool starred() const { return starred_; }
    // Saved before: a small tick beside where the star goes.
    void set_saved(bool on);
    bool saved() const { return saved_; }
    // An album opened before: a small 看过 tag in the bottom-left corner.
    void set_seen(bool on);
    bool seen() const { return seen_; }

Q_SIGNALS:
    void pressed(); // left button

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paint_image(QPainter& painter, const QImage& image);
    Layout layout_;
    QColor background_;
    Picture picture_;
    ScaledPicture scaled_;
    AnimationPlayer* player_;
    Text source_;
    bool broken_ = false;
    bool starred_ = false;
    bool saved_ = false;
    bool seen_ = false;
};

// A button drawn from pictures: normal, mouse-over and pressed (a state
// without its own picture shows the normal one). Pictures are resource paths;
// a "name@2x.png" beside "name.png" is used on 2x screens. Disabled, it is drawn
// faded and ignores clicks.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(QWidget* parent, const QString& normal, const QString& hover = {},
                  const QString& pressed = {});
    void set_hand_cursor(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Space and Enter press it; arrows are left to the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One state's picture: the 1x one and, when there is one, the 2x one.
    struct Look {
        QPixmap one, two;
    };
    static Look load(const QString& path);
    const QPixmap& pick(const Look& look) const;

    Look normal_, hover_, pressed_;
    bool hovered_ = false;
};

// What a button is called: its tooltip (none when empty), and what a screen
// reader says of it and of what it does.
struct ButtonTexts {
    QString tip;
    QString what;
    QString how;
};

// The pictures of a button's three states, as PictureButton takes them.
struct ButtonLook {
    QString normal;
    QString hover;
    QString pressed;
};

// A picture button of a form: its object name, place, focus and texts in one go.
PictureButton* make_button(QWidget* parent, const QString& object_name, const QRect& geometry,
                           const ButtonLook& look, Qt::FocusPolicy focus, const ButtonTexts& texts);

// A box that stretches its picture over its whole area, on a background colour.
// A left-button press on it moves the window, unless it is a drag source.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(QWidget* parent, QColor background);
    void set_picture(Bytes bytes);
    void set_picture(Bytes bytes, QImage decoded);
    // Plays `frames` of the picture already set; empty frames stop it.
    void play(Animation frames);
    const Bytes& picture() const { return picture_.bytes(); }
    // The same bytes, for a worker to read without a copy.
    std::shared_ptr<const Bytes> shared_picture() const { return picture_.shared_bytes(); }
    // The image a worker decoded later from the bytes set.
    void set_image(QImage decoded);
    const QImage& image() const { return picture_.image(); }
    const QImage& shown_image() const;
    const AnimationPlayer& player() const { return *player_; }
    // As on a Canvas. Setting a picture clears the mark.
    void set_starred(bool on);
    bool starred() const { return starred_; }
    void mark_broken();
    bool broken() const { return broken_; }
    // With a drag source, the left button held down and moved past the
    // desktop's drag distance runs `start_drag` (once per press) instead of
    // moving the window.
    void set_drag_source(std::function<void()> start_drag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor background_;
    Picture picture_;
    ScaledPicture scaled_;
    AnimationPlayer* player_;
    bool starred_ = false;
    bool broken_ = false;
    std::function<void()> start_drag_;
    std::optional<QPoint> press_; // where a press that may become a drag began
};
} // namespace lumikko
