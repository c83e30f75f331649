/*
 * Tests post_to_ui and the single shared UI context. Closures posted from another thread run later
 * on the application's thread, in posting order, and a closure whose context is destroyed before
 * delivery never runs.
 */
#include "work/ui_thread.h"

#include "tests/support/qt_support.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace lumikko {
namespace {

using test::wait_until;

TEST(PostToUi, RunsOnTheUiThreadAndOnlyWhileTheContextLives) {
    QObject context;
    std::atomic<int> ran{0};
    std::atomic<bool> on_ui_thread{false};
    auto gone = std::make_unique<QObject>();
    QObject* gone_raw = gone.get();
    std::thread worker([&] {
        post_to_ui(&context, [&] {
            on_ui_thread = QThread::currentThread() == qApp->thread();
            ++ran;
        });
        post_to_ui(gone_raw, [&] { ran += 100; });
    });
    worker.join();
    gone.reset();
    // Posting only queues the closures: neither one has run until the UI thread handles events.
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(wait_until([&] { return ran != 0; }));
    QCoreApplication::processEvents();
    // A count of 1 rather than 101 shows that the closure posted to the destroyed object was
    // dropped, even after one more round of event processing.
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(on_ui_thread);
}

TEST(PostToUi, TheOneContextIsMadeOnceAndLivesWithTheApplication) {
    QObject* made = make_ui_context();
    ASSERT_NE(made, nullptr);
    // A second make_ui_context call returns the same object, which ui_context also returns,
    // parented to the application.
    EXPECT_EQ(make_ui_context(), made);
    EXPECT_EQ(ui_context(), made);
    EXPECT_EQ(made->parent(), QCoreApplication::instance());
    // Posting to it from a worker runs the closure, in posting order.
    std::vector<int> order;
    std::thread worker([&] {
        for (int k = 0; k < 3; ++k)
            post_to_ui(ui_context(), [&order, k] { order.push_back(k); });
    });
    worker.join();
    EXPECT_TRUE(wait_until([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

} // namespace
} // namespace lumikko
