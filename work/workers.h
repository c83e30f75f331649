#pragma once
// Worker threads over std::jthread. A stop is cooperative: it requests stop on
// the worker's stop token, which also ends its HTTP transfer in flight.

#include <QLoggingCategory>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

namespace lumikko {

// Where a job that failed says so ("lumikko.work").
Q_DECLARE_LOGGING_CATEGORY(work_log)

// 0 means no worker.
using WorkerHandle = std::uint32_t;

// Starts `routine` on a new thread and returns its handle at once. `job` says
// what it does, for the log: an exception that leaves the routine is logged
// with it, and the worker ends.
WorkerHandle start_worker(std::string job, std::function<void(std::stop_token)> routine);

// Requests stop of that worker; no effect for 0 or a worker that has ended.
// Does not wait.
void stop_worker(WorkerHandle handle);

// Requests stop of every worker and joins them all. Used at exit; afterwards
// new workers may still be started (tests run many windows in one process).
void stop_and_join_all_workers();

// Number of workers that have not finished yet (for tests).
int running_workers();

} // namespace lumikko
