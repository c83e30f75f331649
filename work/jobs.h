#pragma once
// The one way a background job runs: on a worker, handing what it makes to
// the UI thread. Everything a job posts runs there only while its receiver
// (the window or model it works for) is alive and the job is still the
// current one of its line; otherwise it is dropped. Starting a job on a line
// stops the one before and makes it stale at once.

#include "work/workers.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>

class QObject;

namespace lumikko {

namespace detail {
struct JobLineState;
}

// What a running job holds of itself; copied into its worker freely.
class Job {
public:
    Job() = default;
    // Worker or UI thread: queues `fn` for the UI thread, where it runs only
    // if the job is still current and its receiver alive.
    void post(std::function<void()> fn) const;
    // UI thread: whether what the job posts would still run.
    bool current() const;
    int number() const { return number_; }

private:
    friend class JobLine;
    Job(std::shared_ptr<detail::JobLineState> line, int number)
        : line_(std::move(line))
        , number_(number) {}
    std::shared_ptr<detail::JobLineState> line_;
    int number_ = 0;
};

// A line of jobs of which only the newest counts. UI thread only.
class JobLine {
public:
    // Posts of this line's jobs run only while `receiver` lives (null: while
    // the program runs).
    explicit JobLine(QObject* receiver = nullptr);
    ~JobLine(); // stops the running job; what it posts later is dropped
    JobLine(const JobLine&) = delete;
    JobLine& operator=(const JobLine&) = delete;

    using Routine = std::function<void(std::stop_token, const Job&)>;

    // Stops the running job (its posts go stale) and starts `routine` on a
    // worker. `ended` runs on the UI thread after whatever the routine posted,
    // however the routine ends (done, stopped or thrown), if the job is still
    // current then. `name` says what it does, for the log.
    Job start(std::string name, Routine routine, std::function<void()> ended = {});

    // A job that makes one value: `done` gets it on the UI thread unless the
    // job was stopped or went stale meanwhile.
    template <class R>
    Job run(const std::string& name, std::function<R(std::stop_token)> work,
            std::function<void(R)> done) {
        return start(name, [work = std::move(work), done = std::move(done)](std::stop_token stop,
                                                                            const Job& job) {
            R result = work(stop);
            if (stop.stop_requested())
                return;
            job.post([done, result = std::move(result)]() mutable { done(std::move(result)); });
        });
    }

    // Asks the running job to stop; it stays current, so what it posts on its
    // way out (a save's summary) still arrives.
    void request_stop();
    // Stops the running job and makes it stale.
    void cancel();
    // Whether a job was started and has not ended yet, as the UI thread knows.
    bool running() const;
    // The job that is current; an empty Job before the first.
    Job current() const;
    // Lets the running job go on without the line: the line's end no longer
    // stops it.
    void detach();

private:
    std::shared_ptr<detail::JobLineState> state_;
};

// A job of its own line: for work nothing supersedes (the update check,
// keeping a favourite). Its posts run while `receiver` lives.
template <class R>
void run_job(QObject* receiver, const std::string& name, std::function<R(std::stop_token)> work,
             std::function<void(R)> done) {
    // The line goes with this scope; the job keeps what it needs of it.
    JobLine line(receiver);
    line.run<R>(name, std::move(work), std::move(done));
    line.detach();
}

} // namespace lumikko
