#pragma once
// Watches the UI thread's event loop: the longest time between two of its
// turns. Window tests bound it; the benchmarks report it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace lumikko::test {

class LoopGaps {
public:
    explicit LoopGaps(int interval_ms = 1) {
        timer_.setInterval(interval_ms);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (clock_.isValid())
                longest_ = std::max(longest_, static_cast<double>(clock_.nsecsElapsed()) / 1e6);
            clock_.start();
        });
        timer_.start();
    }
    double longest_ms() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double longest_ = 0;
};

} // namespace lumikko::test
