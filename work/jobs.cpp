#include "work/jobs.h"

#include "work/ui_thread.h"

#include <QObject>

namespace lumikko {

namespace detail {

// Touched on the UI thread only; workers merely carry it to the UI thread.
struct JobLineState {
    QPointer<QObject> receiver;
    bool for_the_program = false; // no receiver was given: posts run while the program does
    int current = 0;
    bool running = false;
    WorkerHandle worker = 0;

    bool alive() const { return for_the_program || !receiver.isNull(); }
};

} // namespace detail

namespace {

// Runs its function when it goes, however the scope is left.
template <class F> class AtExit {
public:
    explicit AtExit(F fn)
        : fn_(std::move(fn)) {}
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;
    ~AtExit() { fn_(); }

private:
    F fn_;
};

} // namespace

void Job::post(std::function<void()> fn) const {
    if (!line_)
        return;
    post_to_ui(ui_context(), [line = line_, number = number_, fn = std::move(fn)] {
        if (line->current == number && line->alive())
            fn();
    });
}

bool Job::current() const {
    return line_ && line_->current == number_ && line_->alive();
}

JobLine::JobLine(QObject* receiver)
    : state_(std::make_shared<detail::JobLineState>()) {
    state_->receiver = receiver;
    state_->for_the_program = receiver == nullptr;
}

JobLine::~JobLine() {
    if (!state_)
        return;
    stop_worker(state_->worker);
    ++state_->current;
}

Job JobLine::start(std::string name, Routine routine, std::function<void()> ended) {
    // An older job would only be overwritten: stop its transfers too.
    stop_worker(state_->worker);
    const Job job(state_, ++state_->current);
    state_->running = true;
    state_->worker =
        start_worker(std::move(name), [job, routine = std::move(routine),
                                       ended = std::move(ended)](std::stop_token stop) {
            // Posted last, after whatever the routine posted, even when it throws.
            const AtExit end([&job, &ended] {
                post_to_ui(ui_context(), [line = job.line_, number = job.number_, ended] {
                    if (line->current != number)
                        return;
                    line->running = false;
                    line->worker = 0;
                    if (ended && line->alive())
                        ended();
                });
            });
            routine(stop, job);
        });
    return job;
}

void JobLine::request_stop() {
    stop_worker(state_->worker);
}

void JobLine::cancel() {
    stop_worker(state_->worker);
    ++state_->current;
    state_->running = false;
    state_->worker = 0;
}

bool JobLine::running() const {
    return state_->running;
}

Job JobLine::current() const {
    return state_->current == 0 ? Job() : Job(state_, state_->current);
}

void JobLine::detach() {
    state_.reset();
}

} // namespace lumikko
