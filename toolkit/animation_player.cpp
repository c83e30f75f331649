#include "toolkit/animation_player.h"

#include <QEvent>
#include <QWidget>

namespace lumikko {

namespace {

// Touched on the UI thread only, like the players.
std::size_t all_held = 0;

const QImage no_frame;

} // namespace

AnimationPlayer::AnimationPlayer(QWidget* control)
    : QObject(control)
    , control_(control)
    , timer_(this) {
    timer_.setSingleShot(true);
    // Frames are 20 ms apart at least; a coarse timer wakes less often.
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &AnimationPlayer::advance);
    control_->installEventFilter(this);
}

AnimationPlayer::~AnimationPlayer() {
    all_held -= held_;
}

std::size_t AnimationPlayer::held_bytes() {
    return all_held;
}

bool AnimationPlayer::play(Animation animation) {
    clear();
    const std::size_t bytes = animation.bytes();
    if (animation.empty() || all_held + bytes > max_shown_animation_bytes)
        return false;
    animation_ = std::move(animation);
    held_ = bytes;
    all_held += held_;
    plays_left_ = animation_.loops < 0 ? -1 : animation_.loops + 1;
    // The window is known only once the control sits in it.
    QWidget* window = control_->window();
    if (window != control_ && window != watched_window_) {
        if (watched_window_)
            watched_window_->removeEventFilter(this);
        window->installEventFilter(this);
        watched_window_ = window;
    }
    follow_visibility();
    return true;
}

void AnimationPlayer::clear() {
    timer_.stop();
    all_held -= held_;
    held_ = 0;
    animation_ = {};
    index_ = 0;
}

const QImage& AnimationPlayer::frame() const {
    if (animation_.empty())
        return no_frame;
    return animation_.frames[static_cast<std::size_t>(index_)];
}

bool AnimationPlayer::seen() const {
    return control_->isVisible() && !window_unmapped_ && !control_->window()->isMinimized();
}

void AnimationPlayer::follow_visibility() {
    if (!playing() || plays_left_ == 0 || !seen()) {
        timer_.stop();
        return;
    }
    if (!timer_.isActive())
        timer_.start(animation_.delays_ms[static_cast<std::size_t>(index_)]);
}

void AnimationPlayer::advance() {
    if (!playing())
        return;
    const int count = static_cast<int>(animation_.frames.size());
    if (index_ + 1 == count) {
        // The last frame of the last time through stays.
        if (plays_left_ > 0 && --plays_left_ == 0)
            return;
        index_ = 0;
    } else {
        ++index_;
    }
    control_->update();
    follow_visibility();
}

bool AnimationPlayer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // The window system took the window away (minimised, on another
        // desktop) or gave it back: widgets stay "visible" then.
        if (watched == watched_window_ && event->spontaneous())
            window_unmapped_ = event->type() == QEvent::Hide;
        follow_visibility();
        break;
    case QEvent::WindowStateChange:
        // Whatever changed, the control's own state says whether it is seen;
        // a hide of the control has already taken effect when it arrives.
        follow_visibility();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumikko
