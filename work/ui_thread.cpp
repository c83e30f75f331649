#include "work/ui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <deque>
#include <mutex>

namespace lumikko {
namespace {

struct Posted {
    QPointer<QObject> context;
    std::function<void()> fn;
};

std::mutex queue_mutex; // guards what follows
std::deque<Posted> queue;
bool wake_pending = false;

// Runs on the UI thread. One closure at a time leaves the queue, so a closure
// that opens a nested event loop cannot let later ones overtake.
void drain() {
    {
        std::lock_guard lock(queue_mutex);
        wake_pending = false;
    }
    while (true) {
        Posted next;
        {
            std::lock_guard lock(queue_mutex);
            if (queue.empty())
                return;
            next = std::move(queue.front());
            queue.pop_front();
        }
        if (next.context)
            next.fn();
    }
}

const QEvent::Type wake_type = static_cast<QEvent::Type>(QEvent::registerEventType());

// Receives the wake-ups on the UI thread.
class Waker : public QObject {
protected:
    bool event(QEvent* e) override {
        // The worker made the event while it held the mutex; taking the mutex
        // before reading it tells ThreadSanitizer so, as Qt's queue cannot.
        { std::lock_guard lock(queue_mutex); }
        if (e->type() != wake_type)
            return QObject::event(e);
        drain();
        return true;
    }
};

// Made by the first post and moved to the UI thread; it lives as long as the
// process. Not under the mutex: the move sends the waker an event at once.
Waker* waker(QCoreApplication* app) {
    static Waker* const made = [app] {
        auto* w = new Waker;
        w->moveToThread(app->thread());
        return w;
    }();
    return made;
}

} // namespace

namespace {
// Set on the UI thread before any worker starts and read by workers after they
// start, so the thread's start orders the two.
QPointer<QObject> the_context;
} // namespace

QObject* make_ui_context() {
    QCoreApplication* app = QCoreApplication::instance();
    Q_ASSERT(app && QThread::currentThread() == app->thread());
    if (!the_context)
        the_context = new QObject(app);
    return the_context;
}

QObject* ui_context() {
    return the_context;
}

void post_closure_to_ui(QObject* context, std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!context || !app)
        return;
    Waker* receiver = waker(app);
    QEvent* wake = nullptr;
    {
        std::lock_guard lock(queue_mutex);
        queue.push_back({context, std::move(fn)});
        if (!std::exchange(wake_pending, true))
            wake = new QEvent(wake_type);
    }
    if (wake)
        QCoreApplication::postEvent(receiver, wake);
}

} // namespace lumikko
