/*
 * Tests JobLine and run_job, where a routine runs on a worker with a stop token and hands closures
 * (its posts, then its end callback) back to the UI thread. Only the job that is current on its
 * line, and whose receiver still lives, gets them delivered. SetUp makes the UI context the posts
 * go through. TearDown stops and joins every worker and then processes events, so nothing is still
 * running or queued when the next test starts. Conditions that another thread makes true are
 * polled with wait_until.
 */
#include "work/jobs.h"

#include "tests/support/qt_support.h"
#include "work/ui_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumikko {
namespace {

using test::wait_until;

// Waits on a worker for the stop, within a bound so that a fault fails rather than hangs.
void wait_for_stop(std::stop_token stop) {
    // Five seconds at 2 ms steps: a stop that never comes ends the wait after about 2500 sleeps
    // instead of blocking the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

class Jobs : public ::testing::Test {
protected:
    void SetUp() override { make_ui_context(); }
    void TearDown() override {
        // Joining before processing events means no worker can post after the queue has been
        // drained.
        stop_and_join_all_workers();
        QCoreApplication::processEvents();
    }
};

// The second start replaces the first on the same line at once. The first job's three posts and
// its end (199) must never show up, so seen is exactly the second job's 0, 1, 2 followed by its
// end, 99.
TEST_F(Jobs, PostsRunOnTheUiThreadInOrderAndTheEndComesLast) {
    JobLine line;
    std::vector<int> seen;
    bool on_ui_thread = true;
    line.start(
        "count",
        [&seen](std::stop_token, const Job& job) {
            for (int k = 0; k < 3; ++k)
                job.post([&seen, k] { seen.push_back(100 + k); });
        },
        [&seen] { seen.push_back(199); });
    // A second job replaces the first; only its posts and its end arrive.
    line.start(
        "count again",
        [&seen, &on_ui_thread](std::stop_token, const Job& job) {
            for (int k = 0; k < 3; ++k)
                job.post([&seen, &on_ui_thread, k] {
                    // Folding with && leaves the flag false if any one of the three posts ran off
                    // the application's thread.
                    on_ui_thread = on_ui_thread && QThread::currentThread() == qApp->thread();
                    seen.push_back(k);
                });
        },
        [&seen] { seen.push_back(99); });
    EXPECT_TRUE(line.running());
    EXPECT_TRUE(wait_until([&] { return !line.running(); }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 99}));
    EXPECT_TRUE(on_ui_thread);
}

TEST_F(Jobs, ANewerJobMakesTheOlderStaleAndStopsIt) {
    JobLine line;
    std::atomic<bool> first_stopped{false};
    int first_posts = 0;
    int first_ends = 0;
    const Job first = line.start(
        "slow",
        [&](std::stop_token stop, const Job& job) {
            wait_for_stop(stop);
            // Records whether the stop reached the token, as opposed to the bounded wait simply
            // running out.
            first_stopped = stop.stop_requested();
            job.post([&] { ++first_posts; });
        },
        [&] { ++first_ends; });
    EXPECT_TRUE(first.current());
    int second_result = 0;
    line.run<int>(
        "quick", [](std::stop_token) { return 7; }, [&](int v) { second_result = v; });
    // Starting a newer job through run makes the older one stale. It also requests its stop, which
    // is what releases wait_for_stop inside the first routine.
    EXPECT_FALSE(first.current());
    EXPECT_TRUE(wait_until([&] { return second_result == 7 && !line.running(); }));
    // The first may still be on its way out: it is joined before it is looked at.
    stop_and_join_all_workers();
    QCoreApplication::processEvents();
    // Only checked after the join, because the first routine may still be finishing: it was
    // stopped, yet its post and end callback both stayed undelivered.
    EXPECT_TRUE(first_stopped);
    EXPECT_EQ(first_posts, 0);
    EXPECT_EQ(first_ends, 0);
}

// The receiver is destroyed while the routine is held at go. The result it posts afterwards, and
// its end, are both aimed at a dead object and must not run. go is atomic because the worker polls
// it.
TEST_F(Jobs, NothingRunsOnceTheReceiverIsGone) {
    auto receiver = std::make_unique<QObject>();
    std::atomic<bool> go{false};
    int results = 0;
    int ends = 0;
    JobLine line(receiver.get());
    line.start(
        "outlives its receiver",
        [&](std::stop_token, const Job& job) {
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            job.post([&] { ++results; });
        },
        [&] { ++ends; });
    // Destroying the receiver before releasing the worker fixes the order, so the post is made
    // strictly after the receiver is gone.
    receiver.reset();
    go = true;
    stop_and_join_all_workers();
    QCoreApplication::processEvents();
    EXPECT_EQ(results, 0);
    EXPECT_EQ(ends, 0);
    // The line notices the end all the same.
    EXPECT_FALSE(line.running());
}

// request_stop, unlike starting a newer job, leaves the job current. The routine sees the stop,
// and its post carrying that fact is still delivered before its end.
TEST_F(Jobs, AStopRequestKeepsTheJobCurrentSoItsLastWordArrives) {
    JobLine line;
    bool told_stopped = false;
    bool ended = false;
    line.start(
        "save",
        [&told_stopped](std::stop_token stop, const Job& job) {
            wait_for_stop(stop);
            // stopped is captured by value, so it holds the token's state at posting time on the
            // worker, not at the time the closure runs.
            job.post([&told_stopped, stopped = stop.stop_requested()] { told_stopped = stopped; });
        },
        [&ended] { ended = true; });
    line.request_stop();
    EXPECT_TRUE(wait_until([&] { return ended; }));
    EXPECT_TRUE(told_stopped);
    EXPECT_FALSE(line.running());
}

// A routine that throws still gets its end callback and leaves the line idle. cancel stops the
// worker and drops its pending result, so results stays 0 even after the join and event
// processing.
TEST_F(Jobs, AJobThatThrowsStillEndsAndCancelDropsEverything) {
    JobLine line;
    bool ended = false;
    line.start(
        "throws", [](std::stop_token, const Job&) { throw std::runtime_error("out of luck"); },
        [&ended] { ended = true; });
    EXPECT_TRUE(wait_until([&] { return ended; }));
    EXPECT_FALSE(line.running());

    int results = 0;
    line.run<int>(
        "cancelled",
        [](std::stop_token stop) {
            wait_for_stop(stop);
            return 1;
        },
        [&results](int) { ++results; });
    // running() is already false right after cancel, even though the worker may still be inside
    // wait_for_stop.
    line.cancel();
    EXPECT_FALSE(line.running());
    stop_and_join_all_workers();
    QCoreApplication::processEvents();
    EXPECT_EQ(results, 0);
}

// run_job without a line delivers the routine's return value to the callback through the given
// receiver.
TEST_F(Jobs, AJobOfItsOwnRunsToItsEndWithoutALine) {
    QObject receiver;
    int result = 0;
    run_job<int>(
        &receiver, "alone", [](std::stop_token) { return 42; }, [&result](int v) { result = v; });
    EXPECT_TRUE(wait_until([&] { return result == 42; }));
}

} // namespace
} // namespace lumikko
