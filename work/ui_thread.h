#pragma once
// Handing work to the UI thread. Workers never touch widgets: they post a closure
// that captures by value, with a context object that outlives the workers.
//
// The closures wait in a queue of our own, guarded by a std::mutex, and Qt's
// event queue only carries the wake-up. Qt's own hand-over runs on futexes that
// ThreadSanitizer cannot see; ours it can, so a closure's captures are known to
// be handed over, and a real race in them still shows.

#include <QObject>

#include <functional>
#include <utility>

namespace lumikko {

// Makes the one posting context of the process, on the UI thread, once the
// application object exists and before the first worker starts; start-up does
// it. It lives as long as the application object, which outlasts every worker
// (they are joined first). Calling it again gives the same context.
QObject* make_ui_context();

// The posting context for results that belong to no window of their own; null
// until make_ui_context has run. Workers only read it.
QObject* ui_context();

// Queues `fn` to run on the UI thread, in posting order, unless `context` is
// gone by then (or null: nothing is queued).
void post_closure_to_ui(QObject* context, std::function<void()> fn);

template <class F> void post_to_ui(QObject* context, F&& fn) {
    post_closure_to_ui(context, std::function<void()>(std::forward<F>(fn)));
}

} // namespace lumikko
