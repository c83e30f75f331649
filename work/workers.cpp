#include "work/workers.h"

#include "work/thread_priority.h"

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lumikko {

namespace {

struct Worker {
    std::shared_ptr<std::atomic<bool>> finished;
    std::jthread thread;
};

std::mutex registry_mutex;
std::map<WorkerHandle, Worker> registry;
WorkerHandle last_handle = 0;

// Takes the finished workers out of the registry; the caller joins them
// (by letting them go).
std::vector<Worker> take_finished() {
    std::vector<Worker> done;
    for (auto it = registry.begin(); it != registry.end();) {
        if (it->second.finished->load()) {
            done.push_back(std::move(it->second));
            it = registry.erase(it);
        } else {
            ++it;
        }
    }
    return done;
}

// Runs the job; what it throws is logged, never let out of the thread (that
// would end the program).
void run_job(const std::string& job, const std::function<void(std::stop_token)>& routine,
             std::stop_token stop) {
    try {
        routine(stop);
    } catch (const std::exception& e) {
        qCWarning(work_log).nospace() << "job \"" << job.c_str() << "\" failed: " << e.what();
    } catch (...) {
        qCWarning(work_log).nospace() << "job \"" << job.c_str() << "\" failed";
    }
}

} // namespace

Q_LOGGING_CATEGORY(work_log, "lumikko.work")

WorkerHandle start_worker(std::string job, std::function<void(std::stop_token)> routine) {
    std::lock_guard lock(registry_mutex);
    Worker worker;
    worker.finished = std::make_shared<std::atomic<bool>>(false);
    // The workers done by now are joined by the new one, not here: a thread
    // still on its way out (freeing what its job held) runs at a worker's
    // priority, and the UI thread starts most jobs.
    worker.thread = std::jthread([job = std::move(job), routine = std::move(routine),
                                  finished = worker.finished,
                                  reaped = take_finished()](std::stop_token stop) mutable {
        lower_this_thread_priority();
        reaped.clear();
        run_job(job, routine, stop);
        finished->store(true);
    });
    // Handles are never reused within a run, and never 0.
    if (++last_handle == 0)
        ++last_handle;
    registry.emplace(last_handle, std::move(worker));
    return last_handle;
}

void stop_worker(WorkerHandle handle) {
    std::stop_source source = std::stop_source(std::nostopstate);
    {
        std::lock_guard lock(registry_mutex);
        const auto it = registry.find(handle);
        if (it == registry.end() || it->second.finished->load())
            return;
        source = it->second.thread.get_stop_source();
    }
    // Outside the lock: the stop runs callbacks that may start or stop workers.
    source.request_stop();
}

void stop_and_join_all_workers() {
    for (;;) {
        std::map<WorkerHandle, Worker> taken;
        {
            std::lock_guard lock(registry_mutex);
            taken.swap(registry);
        }
        if (taken.empty())
            return;
        for (auto& [handle, worker] : taken)
            worker.thread.request_stop();
        for (auto& [handle, worker] : taken)
            worker.thread.join();
        // Workers started meanwhile (by a stopped worker on its way out) are in
        // the registry again; the next round takes them.
    }
}

int running_workers() {
    std::lock_guard lock(registry_mutex);
    int count = 0;
    for (const auto& [handle, worker] : registry)
        count += worker.finished->load() ? 0 : 1;
    return count;
}

} // namespace lumikko
