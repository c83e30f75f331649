// The program against the hostile demo site: bombs, endless scans, huge, cut
// and trickling answers, bad redirects, garbage and a broken notice. Nothing
// crashes, the window keeps answering, a stop ends a trickle at once, and the
// pictures that are sound still show.

#include "app/main_window.h"
#include "browse/site_pages.h"
#include "net/http.h"
#include "scripted_site.h"
#include "tests/support/browsing.h"
#include "tests/support/loop_gaps.h"
#include "toolkit/animation_player.h"
#include "tools/demo-site/demo_site.h"
#include "tools/demo-site/hostile.h"
#include "window_test.h"
#include "work/workers.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace lumikko;
using namespace lumikko::testing;

namespace {

// A stop must end a trickling transfer well within this; the trickle itself
// would take over an hour.
constexpr qint64 stop_bound_ms = 2000;
// The UI thread never waits on the network or a decode: a turn of its event
// loop never takes anything near this.
constexpr double loop_gap_bound_ms = 2000;

// The hostile picture a URL names ("bomb.jpg", ...), empty for a real one.
std::string hostile_name(std::string_view url) {
    constexpr std::string_view root = "/pic/hostile/";
    const auto at = url.find(root);
    return at == std::string_view::npos ? std::string() : std::string(url.substr(at + root.size()));
}

// What a slot holding the picture at `url` must show. Sound pictures show; a
// real one cut short by the connection is no whole picture and shows nothing; bombs
// show no larger than the slot, and many huge frames as their first, still;
// what is no picture, or too costly to decode (a GIF whose screen claims 65535
// a side), leaves the slot empty; a refused redirect brings no bytes at all.
QString check_slot(const Canvas* slot, std::string_view url, QSize most) {
    const std::string name = hostile_name(url);
    const QImage& image = slot->image();
    const QString what = QString::fromStdString(name.empty() ? std::string(url) : name);
    if (name.empty()) {
        if (image.isNull())
            return what + ": a sound picture does not show";
    } else if (name == "cut.jpg") {
        if (!image.isNull() || !slot->picture().empty() || !slot->source().empty())
            return what + ": half a picture shows or is kept";
    } else if (name == "bomb.jpg" || name == "bomb.png") {
        if (image.isNull() || image.width() > most.width() || image.height() > most.height())
            return what + ": a bomb is not shown small";
    } else if (name == "frames.gif") {
        // Too much to decode every frame of: its first, still.
        if (image.isNull() || image.width() > most.width() || image.height() > most.height() ||
            slot->player().playing())
            return what + ": many huge frames are not shown as one small still";
    } else if (name == "to-file.jpg" || name == "loop.jpg") {
        if (!image.isNull() || !slot->picture().empty())
            return what + ": a refused redirect brought something";
    } else if (!image.isNull()) {
        return what + ": no picture, yet something shows";
    }
    return {};
}

// Pages of 16 MiB pictures take their time under the sanitizers on a busy
// machine: a bound that only keeps a fault from hanging.
constexpr int heavy_wait_ms = 60000;

bool page_read(const PageLoad& load) {
    return load.failure != FetchFailure::none || load.status != 0;
}

} // namespace

class HostileSiteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<demo::DemoSite> site;
    QPointer<MainWindow> window;

    MainWindow* open_window(bool check_updates = false) {
        window = new MainWindow(check_updates);
        window->show();
        return window;
    }

    int grid_side() const { return static_cast<int>(std::ceil(120 * window->devicePixelRatioF())); }

    void start_hot_page(int page) {
        browser().set_list(ListPlace{ListKind::hot, {}, page});
        browser().reload(View::list);
    }

    // Waits until a list load has read its page and every thumbnail it found is placed.
    void wait_list() {
        QTRY_VERIFY_WITH_TIMEOUT(page_read(browser().list_page_load()) && idle(), heavy_wait_ms);
        QCoreApplication::processEvents();
        QCOMPARE(thumbnails_shown(), std::min(18, browser().list_page_load().items));
    }

    void wait_album() {
        QTRY_VERIFY_WITH_TIMEOUT(page_read(browser().album_page_load()) && idle(), heavy_wait_ms);
        QCoreApplication::processEvents();
    }

    void check_grid() {
        const TextArray urls = listed_thumbnails();
        QCOMPARE(static_cast<int>(urls.size()), browser().list_page_load().items);
        const QSize most(grid_side(), grid_side());
        for (int k = 1; k <= std::min<int>(18, static_cast<int>(urls.size())); ++k) {
            const QString fault = check_slot(window->grid_slot(k), urls[k - 1], most);
            QVERIFY2(fault.isEmpty(), qPrintable(QString("slot %1: %2").arg(k).arg(fault)));
        }
    }

    // The picture URLs of an album page, as the program reads them.
    static TextArray album_sources(const std::string& page_url) {
        return parse_album_page(body_to_text(fetch_page(page_url).body), true).picture_urls;
    }

    void check_album(const std::string& page_url) {
        const TextArray urls = album_sources(page_url);
        QVERIFY(!urls.empty());
        for (int k = 1; k <= std::min<int>(12, static_cast<int>(urls.size())); ++k) {
            const QString fault = check_slot(window->avatar_slot(k), urls[k - 1], QSize(150, 150));
            QVERIFY2(fault.isEmpty(), qPrintable(QString("avatar %1: %2").arg(k).arg(fault)));
        }
    }

    std::string album_page_url(int album, int page) const {
        return site->origin() + "/qqtouxiang/hostile/" + std::to_string(album) + "_" +
               std::to_string(page) + ".html";
    }

    bool requested(const std::string& target) const {
        const auto log = site->request_log();
        return std::find(log.begin(), log.end(), target) != log.end();
    }

private Q_SLOTS:
    void initTestCase() {
        set_up_program();
        demo::SiteOptions options;
        options.hostile = true;
        site = std::make_unique<demo::DemoSite>(options);
        QVERIFY(site->start() > 0);
    }

    void init() { use_site(site->origin()); }

    void cleanup() {
        end_window(window);
        transfer_limits = TransferLimits{};
    }

    void cleanupTestCase() { site.reset(); }

    void every_kind_of_picture_and_the_huge_next_page() {
        open_window();
        test::LoopGaps loop(5);
        start_hot_page(1);
        wait_list();
        QCOMPARE(browser().list_page_load().failure, FetchFailure::none);
        QCOMPARE(albums_listed(), 20);
        check_grid();
        // Nothing saves a thumbnail: no slot keeps its bytes.
        for (int k = 1; k <= 18; ++k)
            QVERIFY(window->grid_slot(k)->picture().empty());

        // The next page is 30 MB: its albums at the top still show.
        PictureButton* next = window->findChild<PictureButton*>(name("下一页"));
        QTRY_VERIFY_WITH_TIMEOUT(next->isEnabled(), wait_ms);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(list_page(), 2);
        wait_list();
        QCOMPARE(browser().list_page_load().failure, FetchFailure::over_cap);
        QCOMPARE(albums_listed(), 20);
        check_grid();
        QVERIFY2(loop.longest_ms() < loop_gap_bound_ms,
                 qPrintable(QString::number(loop.longest_ms())));
    }

    void broken_list_pages() {
        struct Case {
            int page;
            const char* what;
            int albums;
            FetchFailure failure;
        };
        const std::vector<Case> cases = {
            {3, "cut mid-body", 20, FetchFailure::cut_short},
            {5, "garbage", 0, FetchFailure::none},
            {6, "deeply nested", 20, FetchFailure::none},
            {7, "redirect loop", 0, FetchFailure::url_refused},
            {8, "redirect to file://", 0, FetchFailure::url_refused},
        };
        open_window();
        test::LoopGaps loop(5);
        for (const Case& c : cases) {
            start_hot_page(c.page);
            wait_list();
            QVERIFY2(browser().list_page_load().failure == c.failure, c.what);
            QVERIFY2(albums_listed() == c.albums, c.what);
            check_grid();
        }
        QVERIFY(!requested("/etc/passwd"));
        QVERIFY2(loop.longest_ms() < loop_gap_bound_ms,
                 qPrintable(QString::number(loop.longest_ms())));
    }

    void a_new_list_load_ends_a_trickling_thumbnail_at_once() {
        open_window();
        test::LoopGaps loop(5);
        start_hot_page(4);
        // The thumbnails before the trickling one show; the window goes on answering.
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails_shown() == 3 && requested("/pic/hostile/trickle.jpg"),
                                 wait_ms);
        QTest::qWait(1500);
        QCOMPARE(thumbnails_shown(), 3);
        QCOMPARE(running_workers(), 1);
        for (int k = 1; k <= 3; ++k)
            QVERIFY(!window->grid_slot(k)->image().isNull());

        QElapsedTimer clock;
        clock.start();
        start_hot_page(5);
        QTRY_VERIFY_WITH_TIMEOUT(page_read(browser().list_page_load()) && idle(), wait_ms);
        QVERIFY2(clock.elapsed() < stop_bound_ms, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(loop.longest_ms() < loop_gap_bound_ms,
                 qPrintable(QString::number(loop.longest_ms())));
    }

    // Left alone, a trickling thumbnail fails at its deadline: the broken mark,
    // and the thumbnails after it follow.
    void a_trickling_thumbnail_fails_at_its_deadline_and_the_next_follow() {
        transfer_limits.picture_deadline = std::chrono::seconds(3);
        open_window();
        start_hot_page(4);
        wait_list();
        QCOMPARE(thumbnails_shown(), 18);
        QVERIFY(window->grid_slot(4)->broken());
        QVERIFY(window->grid_slot(4)->image().isNull());
        for (int k = 1; k <= 18; ++k)
            QVERIFY2(k == 4 || !window->grid_slot(k)->image().isNull(),
                     qPrintable(QString::number(k)));
        QVERIFY(!window->tabs()->busy(0));
        QVERIFY(window->findChild<PictureButton*>(name("下一页"))->isEnabled());
    }

    // A page that trickles fails at its deadline and says the site is too slow.
    void a_trickling_page_fails_at_its_deadline() {
        transfer_limits.page_deadline = std::chrono::seconds(2);
        open_window();
        start_hot_page(11);
        wait_list();
        QCOMPARE(browser().list_page_load().failure, FetchFailure::too_slow);
        QCOMPARE(albums_listed(), 0);
        QVERIFY(!window->list_failure()->isHidden());
        QCOMPARE(window->list_failure()->message(), name("网站太慢，这一页没能载入"));
        QCOMPARE(window->list_failure()->button()->text(), name("重试"));
        QVERIFY(!window->tabs()->busy(0));
    }

    void hostile_albums() {
        open_window();
        test::LoopGaps loop(5);
        start_hot_page(1);
        wait_list();

        // Bombs, endless scans and bad redirects among real avatars; page 2 is reached.
        browser().open_listed_album(1);
        wait_album();
        check_album(album_page_url(1, 1));
        QCOMPARE(album_page_count(), 2);
        QTest::mouseClick(shown_window()->album_next(), Qt::LeftButton);
        QCOMPARE(album_page(), 2);
        wait_album();
        check_album(album_page_url(1, 2));

        struct Case {
            int album;
            const char* what;
            int pictures;
            FetchFailure failure;
        };
        const std::vector<Case> cases = {
            {3, "garbage", 0, FetchFailure::none},
            {4, "deeply nested", 12, FetchFailure::none},
            {5, "cut mid-body", 12, FetchFailure::cut_short},
            {7, "30 MB", 12, FetchFailure::over_cap},
        };
        for (const Case& c : cases) {
            browser().open_listed_album(c.album);
            wait_album();
            QVERIFY2(browser().album_page_load().failure == c.failure, c.what);
            QVERIFY2(browser().album_page_load().items == c.pictures, c.what);
            if (c.pictures > 0)
                check_album(album_page_url(c.album, 1));
            for (int k = c.pictures + 1; k <= 12; ++k)
                QVERIFY2(window->avatar_slot(k)->picture().empty(), c.what);
        }
        QVERIFY2(loop.longest_ms() < loop_gap_bound_ms,
                 qPrintable(QString::number(loop.longest_ms())));
    }

    // Pages whose every picture is 16 MiB: what decodes shows, and no slot
    // keeps those bytes (an avatar knows where to fetch them again).
    void heavy_pages_keep_no_bytes() {
        struct Case {
            int page;
            const char* picture;
            bool decodes;
        };
        const std::vector<Case> cases = {
            {9, "heavy-garbage.jpg", false},
            {10, "heavy.jpg", true},
        };
        open_window();
        for (const Case& c : cases) {
            start_hot_page(c.page);
            wait_list();
            for (int k = 1; k <= 18; ++k) {
                const Canvas* slot = window->grid_slot(k);
                QVERIFY2(slot->picture().empty() && slot->source().empty(), c.picture);
                QVERIFY2(slot->image().isNull() != c.decodes, c.picture);
                QVERIFY2(slot->broken() != c.decodes, c.picture);
            }
            browser().open_listed_album(1);
            wait_album();
            QCOMPARE(browser().album_page_load().items, 12);
            for (int k = 1; k <= 12; ++k) {
                const Canvas* slot = window->avatar_slot(k);
                QVERIFY2(slot->picture().empty(), c.picture);
                QVERIFY2(slot->source() == site->origin() + "/pic/hostile/" + c.picture, c.picture);
                QVERIFY2(slot->image().isNull() != c.decodes, c.picture);
            }
        }
    }

    void a_pager_without_its_word_strands_nobody() {
        open_window();
        start_hot_page(1);
        wait_list();
        browser().open_listed_album(2);
        wait_album();
        check_album(album_page_url(2, 1));
        // The pager is there, but names no page.
        QCOMPARE(album_page_count(), 0);
        // No next button that would do nothing.
        QVERIFY(!shown_window()->album_next()->isVisible());
        const Bytes first = window->avatar_slot(1)->picture();
        // Pressed all the same, it loads no page that is not there and takes
        // nothing away.
        site->clear_request_log();
        QTest::mouseClick(shown_window()->album_next(), Qt::LeftButton);
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCOMPARE(album_page(), 1);
        QVERIFY(!requested("/qqtouxiang/hostile/2_2.html"));
        QVERIFY(window->avatar_slot(1)->picture() == first);
        QVERIFY(!window->avatar_slot(1)->image().isNull());
    }

    void closing_the_window_ends_a_trickling_avatar_at_once() {
        open_window();
        start_hot_page(1);
        wait_list();
        browser().open_listed_album(6);
        QTRY_VERIFY_WITH_TIMEOUT(requested("/pic/hostile/trickle.jpg") &&
                                     !window->avatar_slot(2)->image().isNull(),
                                 wait_ms);
        QTest::qWait(1500);
        QVERIFY(window->avatar_slot(3)->picture().empty());
        QCOMPARE(running_workers(), 1);

        // What the program does on closing: the window goes, then every worker
        // is stopped and joined.
        QElapsedTimer clock;
        clock.start();
        window->close();
        delete window.data();
        stop_and_join_all_workers();
        QVERIFY2(clock.elapsed() < stop_bound_ms, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(running_workers(), 0);
    }

    void a_notice_in_broken_gbk_neither_closes_nor_opens_anything() {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "open_url");
        opened.clear();
        open_window(true);
        // The update check reads the notice, then the list loads.
        QTRY_VERIFY_WITH_TIMEOUT(
            requested("/attachment.php?aid=17") && albums_listed() == 20 && idle(), wait_ms);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(opened.isEmpty());
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

public Q_SLOTS:
    void open_url(const QUrl& url) { opened.append(url); }

private:
    QList<QUrl> opened;
};

QTEST_MAIN(HostileSiteTest)
#include "hostile_site_test.moc"
