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

// Queues `fn` to run on the UI thread, in posting order, unless `context` is
// gone by then.
void post_closure_to_ui(QObject* context, std::function<void()> fn);

template <class F> void post_to_ui(QObject* context, F&& fn) {
    post_closure_to_ui(context, std::function<void()>(std::forward<F>(fn)));
}

} // namespace lumikko
