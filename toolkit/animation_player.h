#pragma once
// Plays the frames of an animated picture on the control that shows it. Each
// player has its own timer, which runs only while its control can be seen: a
// hidden tab or a minimised window stops it, and showing them again goes on.
// All players together hold at most max_shown_animation_bytes of frames; one
// that would pass it shows its first frame, still.

#include "picture/animation.h"

#include <QObject>
#include <QTimer>

#include <cstddef>

class QWidget;

namespace lumikko {

inline constexpr std::size_t max_shown_animation_bytes = 32u * 1024 * 1024;

class AnimationPlayer : public QObject {
    Q_OBJECT
public:
    // Repaints `control` (its parent) whenever the frame changes.
    explicit AnimationPlayer(QWidget* control);
    ~AnimationPlayer() override;
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    // Plays `animation` from its first frame; false (and nothing held) when it
    // is empty or all players together would hold too much.
    bool play(Animation animation);
    void clear();

    bool playing() const { return !animation_.empty(); }
    // The frame to paint now; null when nothing plays.
    const QImage& frame() const;
    int frame_index() const { return index_; }
    bool timer_running() const { return timer_.isActive(); }

    // What every player holds together, for tests and measurements.
    static std::size_t held_bytes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool seen() const;
    void follow_visibility();
    void advance();

    QWidget* control_;
    QObject* watched_window_ = nullptr;
    QTimer timer_;
    Animation animation_;
    std::size_t held_ = 0;
    int index_ = 0;
    int plays_left_ = -1;
    bool window_unmapped_ = false;
};

} // namespace lumikko
