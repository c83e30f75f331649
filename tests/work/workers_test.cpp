/*
 * Tests the worker registry. start_worker runs a routine on its own thread with a stop token and
 * returns a handle, stop_worker requests a stop on one worker, running_workers counts the live
 * ones, and stop_and_join_all_workers stops and joins all of them. TearDown calls the last of
 * these after every test and expects a count of zero, so no thread carries over into the next
 * test. Separate tests check the lowered thread priority on Linux and the log line a failing
 * routine leaves.
 */
#include "work/workers.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace lumikko {
namespace {

constexpr auto bound = std::chrono::seconds(5);

// Blocks until stop is requested on the token (bounded, so a fault fails
// instead of hanging). True when the stop came.
bool wait_for_stop(const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    // The predicate is always false, so wait_for returns only on a stop request or at the bound.
    // The stop_requested check is what turns a stop into true.
    return cv.wait_for(lock, stop, bound, [] { return false; }) || stop.stop_requested();
}

// Polls a condition that another thread makes true, within the bound.
template <typename F> bool eventually(F condition) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class Workers : public ::testing::Test {
protected:
    void TearDown() override {
        stop_and_join_all_workers();
        EXPECT_EQ(running_workers(), 0);
    }
};

#if defined(__linux__)
TEST_F(Workers, RunBelowTheStartingThreadsPriority) {
    const auto own_priority = [] {
        // With PRIO_PROCESS and a thread id from gettid, getpriority on Linux reads the calling
        // thread's own nice value, not the whole process's.
        return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    };
    const int starter = own_priority();
    // Starting at the starter's value means a worker that never records anything fails EXPECT_GT.
    std::atomic<int> worker = starter;
    std::atomic<bool> done = false;
    start_worker("test", [&](std::stop_token) {
        worker = own_priority();
        done = true;
    });
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    // Lower priority is a higher nice value (capped at 19).
    EXPECT_GT(worker.load(), starter);
    EXPECT_EQ(own_priority(), starter); // the caller keeps its own
}
#endif

TEST_F(Workers, StopReachesTheRoutineAndJoinWaitsForIt) {
    std::atomic<bool> saw_stop = false;
    std::atomic<bool> finished = false;
    const WorkerHandle a = start_worker("test", [&](std::stop_token stop) {
        saw_stop = wait_for_stop(stop);
        finished = true;
    });
    const WorkerHandle b = start_worker("test", [](std::stop_token stop) { wait_for_stop(stop); });
    // Handles are nonzero and distinct between two live workers.
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(running_workers(), 2);

    stop_worker(a);
    EXPECT_TRUE(eventually([&] { return finished.load(); }));
    EXPECT_TRUE(saw_stop);
    // Polled, because the count drops to 1 only once worker a has fully ended, which can be after
    // finished was set.
    EXPECT_TRUE(eventually([] { return running_workers() == 1; }));

    stop_and_join_all_workers();
    EXPECT_EQ(running_workers(), 0);
}

// The first worker has already ended before the second starts, so a handle taken over from the
// ended one would compare equal.
TEST_F(Workers, HandlesAreNeverReused) {
    const WorkerHandle first = start_worker("test", [](std::stop_token) {});
    EXPECT_TRUE(eventually([] { return running_workers() == 0; }));
    const WorkerHandle second = start_worker("test", [](std::stop_token) {});
    EXPECT_NE(first, second);
    EXPECT_NE(second, 0u);
    // Stopping an ended or unknown worker, or none, is harmless.
    stop_worker(first);
    stop_worker(0);
    // second + 1000 is a handle that was never given out.
    stop_worker(second + 1000);
}

TEST_F(Workers, JoinAllTakesWorkersStartedWhileItRuns) {
    std::atomic<int> ended = 0;
    // Each stopped worker starts a successor before it ends, a few levels deep.
    std::function<void(std::stop_token, int)> chain = [&](std::stop_token stop, int depth) {
        wait_for_stop(stop);
        // The successor is started from inside a worker that is being stopped, so the join must
        // also pick up workers that appear while it runs.
        if (depth > 0)
            start_worker("test", [&chain, depth](std::stop_token next) { chain(next, depth - 1); });
        ++ended;
    };
    for (int i = 0; i < 3; ++i)
        start_worker("test", [&chain](std::stop_token stop) { chain(stop, 3); });
    stop_and_join_all_workers();
    // Each of the three chains runs at depths 3, 2, 1 and 0, four workers each, so 3 × 4 = 12
    // ends. Any successor the join missed would leave the count short.
    EXPECT_EQ(ended, 3 * 4);
    EXPECT_EQ(running_workers(), 0);
    // Workers can be started again afterwards.
    std::atomic<bool> ran = false;
    start_worker("test", [&](std::stop_token) { ran = true; });
    EXPECT_TRUE(eventually([&] { return ran.load(); }));
}

// What the workers log, caught for the test that follows.
std::mutex log_mutex;
QStringList logged;

// Called from worker threads, hence the lock. Each entry is the category, then ": ", then the
// message, which is the form the expectations compare against.
void catch_log(QtMsgType, const QMessageLogContext& context, const QString& message) {
    std::lock_guard lock(log_mutex);
    logged << QString::fromUtf8(context.category) + QStringLiteral(": ") + message;
}

TEST_F(Workers, AFailingRoutineEndsAndSaysWhatFailed) {
    const QtMessageHandler previous = qInstallMessageHandler(catch_log);
    start_worker("load album page 2", [](std::stop_token) { throw std::runtime_error("no page"); });
    // A thrown value that is not an exception is still caught; its log line names the job but
    // gives no reason.
    start_worker("odd job", [](std::stop_token) { throw 42; });
    EXPECT_TRUE(eventually([] { return running_workers() == 0; }));
    // The previous handler is put back before checking, so later log output no longer touches
    // logged.
    qInstallMessageHandler(previous);
    std::lock_guard lock(log_mutex);
    EXPECT_TRUE(
        logged.contains(QStringLiteral("lumikko.work: job \"load album page 2\" failed: no page")))
        << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("lumikko.work: job \"odd job\" failed")))
        << logged.join(u'\n').toStdString();
}

} // namespace
} // namespace lumikko
