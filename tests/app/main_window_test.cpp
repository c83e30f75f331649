// The main window against a scripted site: creation state, list pages and the
// grid, paging, superseded loads, the update check and shutting down.

#include "app/favourite_actions.h"
#include "app/main_window.h"
#include "app/start_up.h"
#include "browse/navigation.h"
#include "net/http.h"
#include "net/origins.h"
#include "picture/decoder.h"
#include "scripted_site.h"
#include "store/favourites.h"
#include "tests/support/browsing.h"
#include "window_test.h"
#include "work/workers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace lumikko;
using namespace lumikko::testing;

namespace {

// A list of n albums whose thumbnails are distinct one-colour pictures.
struct ListFixture {
    // The three arrays share one index: entry k-1 holds album k's thumbnail URL, its album page
    // URL and the PNG bytes served for that thumbnail.
    std::vector<std::string> thumbnails, links, pictures;
};

// Thumbnails are served at /pic/<tag><k>.png and the list page at target. The tag keeps two lists
// on one site apart. thumbnail_delay_ms delays each picture's answer. The album pages named in
// links are never served.
ListFixture serve_list(ScriptedSite& site, const std::string& target, int n, const std::string& tag,
                       int thumbnail_delay_ms = 0) {
    ListFixture f;
    for (int k = 1; k <= n; ++k) {
        const std::string path = "/pic/" + tag + std::to_string(k) + ".png";
        f.thumbnails.push_back(site.origin() + path);
        f.links.push_back(site.origin() + "/album/" + tag + std::to_string(k) + ".html");
        // Width 100+k (101 for k=1) and a colour scaled by k make every picture unlike its
        // neighbours, so a slot showing the wrong album fails shows().
        f.pictures.push_back(png_picture(100 + k, 90, 0x102030u * static_cast<unsigned>(k)));
        site.set(path, {f.pictures.back(), 200, thumbnail_delay_ms, "image/png"});
    }
    site.set(target, {list_page_html(f.thumbnails, f.links)});
    return f;
}

// Whether a grid slot shows the picture of `bytes` as the grid decodes it,
// keeping none of its bytes: nothing saves a thumbnail.
bool shows(const Canvas* slot, const std::string& bytes) {
    // The slot's image must equal what the decoder makes of those bytes when fitted to the grid
    // side at this screen's ratio, and the slot must keep no bytes.
    const int side = static_cast<int>(std::ceil(120 * slot->devicePixelRatioF()));
    return slot->picture().empty() && !slot->image().isNull() &&
           slot->image() == decode_picture(bytes, PictureFit::fitted(QSize(side, side)));
}

// The placeholder, shown and not kept.
bool shows_placeholder(const Canvas* slot) {
    return slot->picture().empty() && slot->image() == placeholder_image();
}

PictureButton* button(QWidget* w, const char* utf8) {
    return w->findChild<PictureButton*>(name(utf8));
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedSite> site;
    QPointer<MainWindow> window;

    // With true, the window runs the update check first. As the tests below show, the list loads
    // only when the check lets the program go on.
    MainWindow* open_window(bool check_updates = false) {
        window = new MainWindow(check_updates);
        window->show();
        return window;
    }

    // The grid has 18 slots, so 20 albums fill 18 and 5 fill 5. processEvents lets queued updates
    // land before the slots are checked.
    void wait_for_list(const ListFixture& f) {
        const int filled = std::min<int>(18, static_cast<int>(f.links.size()));
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails_shown() == filled && idle(), wait_ms);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // HOME and test mode are set before set_up_program, so paths the program derives fall under
    // the temporary home.
    void initTestCase() {
        // Start-up opens the favourites in the data folder: a home of the test's own.
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        set_up_program();
    }

    // A new site per test, so request counts and served paths never carry over.
    void init() {
        site = std::make_unique<ScriptedSite>();
        use_site(site->origin());
        // The word about a new version is not what these tests wait for.
        update_notice_time = std::chrono::milliseconds(200);
    }

    // The window ends first, so its loads stop before the site they talk to goes away.
    void cleanup() {
        end_window(window);
        site.reset();
    }

    void creation_state() {
        MainWindow* w = open_window();
        QCOMPARE(w->size(), QSize(750, 530));
        // The mask covers the whole 750×530 window but starts hidden.
        QCOMPARE(w->mask()->geometry(), QRect(0, 0, 750, 530));
        QVERIFY(w->mask()->isHidden());
        QCOMPARE(w->tabs()->current_page(), 0);
        QVERIFY(button(w, "图形按钮3")->isHidden());
        QVERIFY(button(w, "图形按钮4")->isHidden());
        for (int k = 1; k <= 18; ++k)
            QVERIFY(shows_placeholder(w->grid_slot(k)));
        QVERIFY(!placeholder_image().isNull());
        QCOMPARE(list_page(), 1);
        QCOMPARE(browser().list_place(), ListPlace{});
        QCOMPARE(list_url(), site_origin + "/qqtouxiang/hot30//1");

        // The version label carries the version but lies below the window's edge.
        auto* version = w->findChild<QLabel*>(name("标签1"));
        QCOMPARE(version->text(), QString::fromUtf8(own_version));
        // A mapped top at or below the window's height puts the label outside the visible area.
        QVERIFY(version->mapTo(w, QPoint(0, 0)).y() >= w->height());
        // Nothing is fetched before the update check says so.
        QTest::qWait(100);
        // 100 ms gives any early request time to arrive. Without the update check, nothing is
        // asked for.
        QVERIFY(site->requests().empty());
    }

    void twenty_albums_fill_the_grid_and_page_on() {
        const ListFixture f = serve_list(*site, "/qqtouxiang/hot30//1", 20, "a");
        serve_list(*site, "/qqtouxiang/hot30//2", 20, "b");
        MainWindow* w = open_window();
        browser().reload(View::list);
        wait_for_list(f);

        QCOMPARE(albums_listed(), 20);
        for (int k = 0; k < 20; ++k)
            QCOMPARE(listed_album(k), f.links[k]);
        QCOMPARE(listed_thumbnails(), f.thumbnails);
        for (int k = 1; k <= 18; ++k)
            QVERIFY2(shows(w->grid_slot(k), f.pictures[k - 1]), qPrintable(QString::number(k)));
        QVERIFY(!w->grid_slot(1)->image().isNull());
        // Albums 19 and 20 are listed, but with 18 slots their thumbnails are never fetched.
        QCOMPARE(site->count("/pic/a19.png"), 0);
        // 下一页 turns on only once the load settles, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(button(w, "下一页")->isEnabled(), wait_ms);
        QVERIFY(button(w, "上一页")->isEnabled());

        // 上一页 on page 1: no request, nothing reset.
        site->clear_requests();
        // On page 1, 上一页 is enabled yet does nothing: no request, and the grid is unchanged.
        QTest::mouseClick(button(w, "上一页"), Qt::LeftButton);
        QTest::qWait(200);
        QVERIFY(site->requests().empty());
        QVERIFY(shows(w->grid_slot(1), f.pictures[0]));

        QTest::mouseClick(button(w, "下一页"), Qt::LeftButton);
        QCOMPARE(list_page(), 2);
        // Disabled at once while page 2 loads.
        QVERIFY(!button(w, "下一页")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(site->count("/qqtouxiang/hot30//2"), 1, wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(listed_album(0) == site->origin() + "/album/b1.html", wait_ms);
    }

    void short_list_and_failed_thumbnail() {
        ListFixture f = serve_list(*site, "/qqtouxiang/hot30//1", 5, "s");
        // The third thumbnail lives on a port where nothing listens.
        f.thumbnails[2] = "http://127.0.0.1:1/gone.png";
        // The page is served again because serve_list stored it with the original third URL.
        site->set("/qqtouxiang/hot30//1", {list_page_html(f.thumbnails, f.links)});
        MainWindow* w = open_window();
        browser().reload(View::list);
        wait_for_list(f);

        QCOMPARE(albums_listed(), 5);
        // The failed slot ends with no image at all, not the placeholder. Slots past the list keep
        // the placeholder, and a 5-album list enables neither paging button.
        QVERIFY(w->grid_slot(3)->image().isNull());
        for (int k : {1, 2, 4, 5})
            QVERIFY(shows(w->grid_slot(k), f.pictures[k - 1]));
        for (int k = 6; k <= 18; ++k)
            QVERIFY(shows_placeholder(w->grid_slot(k)));
        QVERIFY(!button(w, "上一页")->isEnabled());
        QVERIFY(!button(w, "下一页")->isEnabled());
    }

    void unreachable_site_leaves_placeholders() {
        // Nothing listens on port 1, so the list page itself fails.
        site_origin = "http://127.0.0.1:1";
        MainWindow* w = open_window();
        browser().reload(View::list);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCoreApplication::processEvents();
        QCOMPARE(albums_listed(), 0);
        for (int k = 1; k <= 18; ++k)
            QVERIFY(shows_placeholder(w->grid_slot(k)));
        QVERIFY(!button(w, "上一页")->isEnabled());
        QVERIFY(!button(w, "下一页")->isEnabled());
    }

    // Three loads overlap. The hot page is delayed 800 ms. The list chosen first has thumbnails
    // 150 ms apart and is cut off after two show. The last list chosen must own the grid when all
    // is done.
    void newer_list_load_wins() {
        // First case: the first list page is still on its way.
        site->set("/qqtouxiang/hot30//1", {list_page_html({site->origin() + "/pic/x.png"},
                                                          {site->origin() + "/album/x.html"}),
                                           200, 800});
        // Second case, started later: thumbnails that trickle in slowly.
        const ListFixture slow = serve_list(*site, "/qqtouxiang/good//1", 20, "slow", 150);
        const ListFixture tag =
            serve_list(*site, "/qqtouxiang/t/%E5%B0%8F%E6%B8%85%E6%96%B0/1", 20, "tag");
        MainWindow* w = open_window();

        browser().reload(View::list);
        shown_window()->choose_list("按钮11");
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails_shown() >= 2, wait_ms);
        shown_window()->choose_list("按钮1");
        wait_for_list(tag);
        // 1200 ms outlasts the 800 ms hot page, so a late answer would have had time to overwrite
        // the grid.
        QTest::qWait(1200); // longer than any superseded answer still on its way

        QCOMPARE(albums_listed(), 20);
        for (int k = 0; k < 20; ++k)
            QCOMPARE(listed_album(k), tag.links[k]);
        for (int k = 1; k <= 18; ++k)
            QVERIFY(shows(w->grid_slot(k), tag.pictures[k - 1]));
        QCOMPARE(thumbnails_shown(), 18);
        QCOMPARE(listed_thumbnails(), tag.thumbnails);
        // The superseded thumbnail loader stopped instead of fetching on.
        QVERIFY(site->count("/pic/slow18.png") == 0);
        // x.png is named only by the superseded hot page, so its answer was dropped when it came.
        QVERIFY(site->count("/pic/x.png") == 0);
    }

    // forum_post_html("42") points at attachment 42, whose notice names the program's own version.
    // Nothing is newer, so the window stays, the notice is read once and the list loads.
    void update_check_with_same_version_loads_the_list() {
        site->set("/viewthread.php?tid=6&extra=page%3D1", {forum_post_html("42")});
        site->set("/attachment.php?aid=42",
                  {notice_gbk(own_version, "http://example.invalid/get")});
        const ListFixture f = serve_list(*site, "/qqtouxiang/hot30//1", 20, "h");
        open_window(true);
        wait_for_list(f);
        QVERIFY(window);
        QCOMPARE(site->count("/attachment.php?aid=42"), 1);
    }

    // The notice names version 1.4 and an http address. The handler records the address, and the
    // window closes itself, which the QPointer shows as null.
    void update_check_with_new_version_opens_address_and_closes() {
        site->set("/viewthread.php?tid=6&extra=page%3D1", {forum_post_html("7")});
        site->set("/attachment.php?aid=7",
                  {notice_gbk("1.4", "http://downloads.test/lumikko-1.4")});
        opened.clear();
        QDesktopServices::setUrlHandler("http", this, "open_url");
        open_window(true);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), wait_ms);
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(opened, QList<QUrl>{QUrl("http://downloads.test/lumikko-1.4")});
    }

    void update_check_table_of_going_on() {
        // No readable version, or no usable address: the program goes on.
        struct Case {
            const char* what;
            std::string post, notice;
        };
        // In the third case the notice is cut to its first 18 bytes, leaving its version unclosed.
        // In the fourth its address is a file one, which the file handler would catch if opened.
        const std::vector<Case> cases = {
            {"forum missing", "", ""},
            {"no attachment link", "<html>nothing</html>", ""},
            {"version without ]", forum_post_html("3"), notice_gbk("1.4", "x").substr(0, 18)},
            {"address not http", forum_post_html("3"), notice_gbk("1.4", "file:///etc/passwd")},
        };
        for (const Case& c : cases) {
            site = std::make_unique<ScriptedSite>();
            // Each case gets a fresh site serving both the list and the forum.
            site_origin = forum_origin = site->origin();
            if (!c.post.empty())
                site->set("/viewthread.php?tid=6&extra=page%3D1", {c.post});
            if (!c.notice.empty())
                site->set("/attachment.php?aid=3", {c.notice});
            opened.clear();
            QDesktopServices::setUrlHandler("file", this, "open_url");
            const ListFixture f = serve_list(*site, "/qqtouxiang/hot30//1", 3, "u");
            open_window(true);
            wait_for_list(f);
            QVERIFY2(window, c.what);
            QVERIFY2(albums_listed() == 3, c.what);
            QVERIFY2(opened.isEmpty(), c.what);
            QDesktopServices::unsetUrlHandler("file");
            // Done by hand because cleanup runs once per test, not once per case.
            delete window.data();
            stop_and_join_all_workers();
        }
    }

    // start_up runs the whole program and returns when its window closes. The list page answers
    // only after 60 s; closing at 500 ms must still return 0 within 10 s.
    void closing_while_loading_ends_the_program() {
        // The list page would take longer than any time-out; closing must not wait for it.
        site->set("/qqtouxiang/hot30//1", {"", 200, 60000});
        QTimer::singleShot(500, [] {
            // The window is found among the top-level widgets because start_up creates its own.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<MainWindow*>(w))
                    w->close();
        });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(start_up(), 0);
        QVERIFY(timer.elapsed() < 10000);
        // The store was opened at start, not on first use.
        QVERIFY(default_favourites_path().startsWith(home.path()));
        QVERIFY(QFileInfo::exists(default_favourites_path()));
        // Every worker joined and the store closed; where the user was went with the window.
        QCOMPARE(running_workers(), 0);
        QVERIFY(!favourites().is_open());
    }

public Q_SLOTS:
    // Records each address the program asks the desktop to open, instead of opening it.
    void open_url(const QUrl& url) { opened.append(url); }

private:
    QList<QUrl> opened;
    // Made when the test object is built and removed with it. initTestCase points HOME at it.
    QTemporaryDir home;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
