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

// A freshly shown window paints itself first; that is not a load's doing.
inline void let_window_settle() {
    run_events_for(200);
}

} // namespace lumikko::bench
