// Pages seen before, in the window, with the HTTP cache on: paging back asks
// the site for the page alone, a second start shows the hot list's thumbnails
// from the cache, F5 checks every answer with the site again, and 清除缓存
// empties the folder. Against the in-process demo site, which sends what a
// real site sends to be cached.

#include "app/main_window.h"
#include "net/http.h"
#include "net/http_cache.h"
#include "net/origins.h"
#include "scripted_site.h"
#include "tests/support/browsing.h"
#include "tools/demo-site/demo_site.h"
#include "window_test.h"
#include "work/workers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace lumikko;
using namespace lumikko::testing;

class CachedPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<demo::DemoSite> site;
    QTemporaryDir cache;
    QPointer<MainWindow> window;

    MainWindow* open_window() {
        window = new MainWindow(false);
        window->show();
        return window;
    }

    // Acts, waits for the list to be whole, and answers what the site was asked meanwhile.
    template <class Act> std::vector<std::string> asked_while(Act act) {
        site->clear_request_log();
        act();
        QDeadlineTimer deadline(wait_ms);
        while (!(thumbnails_shown() == 18 && idle()) && !deadline.hasExpired())
            QTest::qWait(5);
        QCoreApplication::processEvents();
        // A list that never arrives shows in what was asked: the callers compare it.
        return site->request_log();
    }

    int cache_files() const {
        return static_cast<int>(QDir(cache.path()).entryList(QDir::Files).size());
    }

private Q_SLOTS:
    void initTestCase() {
        set_up_program();
        site = std::make_unique<demo::DemoSite>();
        QVERIFY(site->start() > 0);
        QVERIFY(cache.isValid());
        init_http_cache(cache.path().toStdString());
    }

    void init() { use_site(site->origin()); }
    void cleanup() { end_window(window); }

    void cleanupTestCase() {
        close_http_cache();
        site.reset();
    }

    void paging_back_asks_for_the_page_alone_and_f5_checks_everything() {
        open_window();
        const auto first = asked_while([] { browser().reload(View::list); });
        QCOMPARE(first.size(), std::size_t{19});
        asked_while([this] { QTest::keyClick(window, Qt::Key_PageDown); });
        QCOMPARE(list_page(), 2);

        // Back: the page is checked with the site (it says no-cache), its pictures are fresh.
        const auto back = asked_while([this] { QTest::keyClick(window, Qt::Key_PageUp); });
        QCOMPARE(list_page(), 1);
        QCOMPARE(back, std::vector<std::string>{first.front()});
        for (int k = 1; k <= 18; ++k)
            QVERIFY(!window->grid_slot(k)->image().isNull() && !window->grid_slot(k)->broken());

        // F5 is the user's word: every answer is checked again, in the same order.
        const auto again = asked_while([this] { QTest::keyClick(window, Qt::Key_F5); });
        QCOMPARE(again, first);
    }

    void a_second_start_shows_the_hot_list_from_the_cache() {
        open_window();
        asked_while([] { browser().reload(View::list); });
        end_window(window);
        open_window();
        const auto second = asked_while([] { browser().reload(View::list); });
        QCOMPARE(second.size(), std::size_t{1});
        QVERIFY(cache_files() > 0);
    }

    void clearing_the_cache_empties_its_folder() {
        open_window();
        asked_while([] { browser().reload(View::list); });
        QVERIFY(cache_files() >= 19);
        QMenu* menu = window->open_program_menu(window->mapToGlobal(QPoint(30, 500)));
        QAction* clear = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == name("清除缓存(&C)"))
                clear = a;
        QVERIFY(clear && clear->isEnabled());
        clear->trigger();
        menu->close();
        QTRY_COMPARE_WITH_TIMEOUT(cache_files(), 0, wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(window->where_label()->text().contains(name("已清除缓存")),
                                 wait_ms);
        // Everything comes from the site again.
        const auto after = asked_while([] { browser().reload(View::list); });
        QCOMPARE(after.size(), std::size_t{19});
    }
};

QTEST_MAIN(CachedPagesTest)
#include "cached_pages_test.moc"
