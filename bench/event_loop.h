#pragma once
// Letting the UI thread's event loop run inside a benchmark, as the program's
// own loop runs: asleep until an event comes. A loop that polls instead keeps a
// processor busy that the workers it waits for need (this machine has two), and
// the scheduler makes a thread that never sleeps wait its turn longer: both
// lengthen the very pauses the benchmarks measure.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace lumikko::bench {

namespace detail {
// What a wait checks between events can change without one (a worker ending):
// a tick wakes the loop to look again.
constexpr int tick_ms = 5;

template <class Done> bool run_events(Done done, qint64 bound_ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(tick_ms);
    while (!done()) {
        if (clock.elapsed() > bound_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
} // namespace detail

// Handles events for `ms` milliseconds.
inline void run_events_for(qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    detail::run_events([&clock, ms] { return clock.elapsed() >= ms; }, ms + 1000);
}

// Handles events until `done` holds, or at most `bound_ms`; false on time-out.
template <class Done> bool run_events_until(Done done, qint64 bound_ms = 60000) {
    return detail::run_events(done, bound_ms);
}

// A freshly shown window paints itself first; that is not a load's doing.
inline void let_window_settle() {
    run_events_for(200);
}

} // namespace lumikko::bench
