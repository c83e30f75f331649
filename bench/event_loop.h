#pragma once
// Letting the UI thread's event loop run inside a benchmark.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace lumikko::bench {

// Handles events for `ms` milliseconds.
inline void run_events_for(qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Handles events until `done` holds, or at most `bound_ms`; false on time-out.
template <class Done> bool run_events_until(Done done, qint64 bound_ms = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > bound_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A freshly shown window paints itself first; that is not a load's doing.
inline void let_window_settle() {
    run_events_for(200);
}

} // namespace lumikko::bench
