/*
 * Provides window dragging for frameless windows, deferred window destruction and the Form base
 * class. start_window_move first asks the platform to move the window. Where that fails it
 * installs a ManualMove, which grabs the mouse on the pressed control and moves the window with
 * the pointer until the left button is released or seen up during a move, or the control hides; a
 * property on the control stops a second move from starting meanwhile. Form is a frameless
 * top-level window that deletes itself when closed and emits destroying once, from an accepted
 * close or from the destructor.
 */
#include "toolkit/form.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace lumikko {
namespace {

// Set on a control while a manual move runs on it, and cleared when that move finishes.
constexpr char manual_move_property[] = "lumikko_manual_move";

// Moves a top-level window by hand while the left button stays down: used
// where no window manager takes the move over (offscreen, some X servers).
class ManualMove : public QObject {
public:
    // Parented to the grabber, so the mover is deleted with the control if the control goes away
    // mid-move.
    ManualMove(QWidget* grabber, QPoint offset)
        : QObject(grabber)
        , grabber_(grabber)
        , offset_(offset) {
        grabber_->setProperty(manual_move_property, true);
        grabber_->installEventFilter(this);
        grabber_->grabMouse();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != grabber_)
            return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            // The release happened somewhere the filter did not see, so the move ends here and the
            // event passes on.
            if (!(move->buttons() & Qt::LeftButton)) {
                finish();
                return false;
            }
            // offset is the pointer minus the window's corner at the press: a press at (500,300)
            // on a window at (400,250) gives (100,50), so a pointer at (520,310) places the window
            // at (420,260).
            grabber_->window()->move(move->globalPosition().toPoint() - offset_);
            return true;
        }
        case QEvent::MouseButtonRelease:
            // Every release is swallowed, but only the left button's release ends the move.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                finish();
            return true;
        case QEvent::Hide:
            // A hidden control should not keep the mouse grab.
            finish();
            return false;
        default:
            return false;
        }
    }

private:
    void finish() {
        grabber_->releaseMouse();
        grabber_->removeEventFilter(this);
        grabber_->setProperty(manual_move_property, QVariant());
        // Deferred deletion, because this runs inside the mover's own event filter.
        deleteLater();
    }

    QWidget* grabber_;
    QPoint offset_;
};

} // namespace

void start_window_move(QWidget* w, QMouseEvent* press) {
    if (!w)
        return;
    QWidget* top = w->window();
    // startSystemMove returns false where the platform cannot move the window itself; only then is
    // the manual move used.
    if (QWindow* handle = top->windowHandle(); handle && handle->startSystemMove())
        return;
    // A manual move already running on this control is left to finish.
    if (w->property(manual_move_property).toBool())
        return;
    // Without a press event, the cursor's current position on the control's screen serves as the
    // grab point.
    const QPoint pointer = press ? press->globalPosition().toPoint() : QCursor::pos(w->screen());
    new ManualMove(w, pointer - top->pos()); // owned by w
}

void destroy_window_queued(QWidget* window) {
    if (!window)
        return;
    // The window may be deleted before the queued call runs; the guard then reads null and the
    // call does nothing.
    QPointer<QWidget> guard(window);
    QMetaObject::invokeMethod(
        window,
        [guard] {
            if (!guard)
                return;
            guard->close();
            // Checked again after close; a window that deletes itself on close is left to that,
            // any other is deleted later.
            if (guard && !guard->testAttribute(Qt::WA_DeleteOnClose))
                guard->deleteLater();
        },
        Qt::QueuedConnection);
}

Form::Form(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
    // Closing a form also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
}

Form::~Form() {
    announce_destroying();
}

void Form::place_centred(QSize form_size) {
    resize(form_size);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen (headless) the form is only resized, not moved.
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Centres within the available area: a 1920x1040 area at (0,0) and a 400x300 form give
    // (760,370).
    move(area.x() + (area.width() - form_size.width()) / 2,
         area.y() + (area.height() - form_size.height()) / 2);
}

void Form::set_background(QColor colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    // Without auto-fill the Window colour set above is never painted behind the children.
    setAutoFillBackground(true);
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (esc_closes_ && event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form::mousePressEvent(QMouseEvent* event) {
    if (free_move_ && event->button() == Qt::LeftButton) {
        event->accept();
        start_window_move(this, event);
        return;
    }
    QWidget::mousePressEvent(event);
}

void Form::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A close refused by a subclass leaves the form alive, so nothing is announced.
    if (event->isAccepted())
        announce_destroying();
}

void Form::announce_destroying() {
    // A closed form later reaches the destructor too; this flag keeps destroying to one emission.
    if (announced_)
        return;
    announced_ = true;
    Q_EMIT destroying();
}

} // namespace lumikko
