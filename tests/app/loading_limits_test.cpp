// What a list or album load costs: one kept-alive connection for all its
// requests, a page over the body cap still shown, and pictures that claim to
// be huge kept no larger than their slots.

#include "app/main_window.h"
#include "browse/album_loader.h"
#include "browse/browse_controls.h"
#include "browse/list_loader.h"
#include "browse/state.h"
#include "net/http.h"
#include "net/origins.h"
#include "scripted_site.h"
#include "tests/net/raw_server.h"
#include "tools/demo-site/hostile_makers.h"
#include "window_test.h"
#include "work/workers.h"

#include <QPointer>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace lumikko;
using namespace lumikko::testing;

// Each test builds its own site, points site_origin at it, opens a window and drives one hot-list
// load through the browsing helpers; cleanup ends the window after each test.
class LoadingLimitsTest : public QObject {
    Q_OBJECT

    QPointer<MainWindow> window;

    // The window is held in a QPointer, so it reads as null once the window is gone. false starts
    // no update check, so each test starts its list load by hand.
    MainWindow* open_window() {
        window = new MainWindow(false);
        window->show();
        return window;
    }

private Q_SLOTS:
    void initTestCase() { set_up_program(); }

    // Clears the list place and page left by an earlier test, so the list URL asked for is again
    // the first hot page.
    void init() { clear_navigation_state(); }

    void cleanup() { end_window(window); }

    // Every request gets a keep-alive 200 and the socket stays open. The list path gets the page;
    // any other path gets the same 100×80 PNG. One page plus 18 thumbnails make 19 requests, and
    // one connection proves they all shared it.
    void a_list_load_goes_out_on_one_connection() {
        const std::string picture = png_picture(100, 80, 0x336699);
        std::string page;
        // page is captured by reference: it can only be built after the server exists, since its
        // URLs come from server.url, and it is filled before any request arrives.
        test::RawServer server([&](test::RawConnection& c) {
            c.send(test::keep_alive_response("200 OK",
                                             c.path() == "/qqtouxiang/hot30//1" ? page : picture));
            c.keep_open();
        });
        std::vector<std::string> thumbnails, links;
        for (int k = 1; k <= 18; ++k) {
            thumbnails.push_back(server.url("/pic/" + std::to_string(k) + ".png"));
            links.push_back(server.url("/album/" + std::to_string(k) + ".html"));
        }
        page = list_page_html(thumbnails, links);
        site_origin = server.url("");

        open_window();
        set_up_hot_list();
        start_list_load();
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails_shown == 18 && idle(), wait_ms);
        // 19 = 1 list page + 18 thumbnails. No picture is fetched twice and no album page is
        // fetched.
        QCOMPARE(server.requests().size(), std::size_t{19});
        QCOMPARE(server.connections(), 1);
    }

    // The page is 18 albums followed by 30,000,000 spaces. The load reports over_cap, yet all 18
    // albums are listed and their thumbnails are placed, down to the last slot.
    void a_page_over_the_cap_still_shows_its_albums() {
        ScriptedSite site;
        site_origin = site.origin();
        std::vector<std::string> thumbnails, links;
        for (int k = 1; k <= 18; ++k) {
            const std::string path = "/pic/" + std::to_string(k) + ".png";
            // The width, 60×60, is the same for all; the colour grows with k, so neighbouring
            // pictures differ.
            site.set(path, {png_picture(60, 60, 0x101010u * static_cast<unsigned>(k)), 200, 0,
                            "image/png"});
            thumbnails.push_back(site.origin() + path);
            links.push_back(site.origin() + "/album/" + std::to_string(k) + ".html");
        }
        // The albums come first; then 30 MB of whatever.
        std::string page = list_page_html(thumbnails, links);
        // The cap trips only after all the album markup has arrived.
        page.append(30u * 1000 * 1000, ' ');
        site.set("/qqtouxiang/hot30//1", {page});

        MainWindow* w = open_window();
        set_up_hot_list();
        start_list_load();
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails_shown == 18 && idle(), wait_ms);
        QCOMPARE(browse_controls.albums->count(), 18);
        QCOMPARE(list_page_load().failure, FetchFailure::over_cap);
        QCOMPARE(list_page_load().items, 18);
        QVERIFY(!w->grid_slot(18)->image().isNull());
    }

    // Every thumbnail and avatar is the same JPEG, which claims 8192×3906 pixels.
    void pictures_claiming_to_be_huge_are_kept_small() {
        ScriptedSite site;
        site_origin = site.origin();
        const std::string bomb = demo::bomb_jpeg(8192, 3906);
        // The premise: the file is tiny, so only its claimed size is huge.
        QVERIFY(bomb.size() < 1000);
        std::vector<std::string> thumbnails, links, avatars;
        for (int k = 1; k <= 18; ++k) {
            site.set("/pic/" + std::to_string(k) + ".jpg", {bomb, 200, 0, "image/jpeg"});
            thumbnails.push_back(site.origin() + "/pic/" + std::to_string(k) + ".jpg");
            // Every link names /album/a.html, while the page is served only at /album/a_1.html, so
            // pressing a thumbnail must ask for the _1 form.
            links.push_back(site.origin() + "/album/a.html");
        }
        for (int k = 1; k <= 12; ++k) {
            site.set("/avatar/" + std::to_string(k) + ".jpg", {bomb, 200, 0, "image/jpeg"});
            avatars.push_back(site.origin() + "/avatar/" + std::to_string(k) + ".jpg");
        }
        site.set("/qqtouxiang/hot30//1", {list_page_html(thumbnails, links)});
        site.set("/album/a_1.html", {album_page_html(avatars, 1)});

        MainWindow* w = open_window();
        set_up_hot_list();
        start_list_load();
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails_shown == 18 && idle(), wait_ms);
        on_thumbnail_pressed(1);
        // Waiting for slot 12's bytes as well matters, because idle alone could hold before the
        // album load has begun.
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !w->avatar_slot(12)->picture().empty(), wait_ms);

        // The grid side is ceil(120 × device pixel ratio): 120 at ratio 1, 180 at 1.5.
        const int side = static_cast<int>(std::ceil(120 * w->devicePixelRatioF()));
        for (int k = 1; k <= 18; ++k) {
            const QImage& image = w->grid_slot(k)->image();
            QVERIFY2(!image.isNull() && image.width() <= side && image.height() <= side,
                     qPrintable(QString::number(k)));
            QVERIFY(w->grid_slot(k)->picture().empty()); // nothing saves a thumbnail
        }
        for (int k = 1; k <= 12; ++k) {
            // An avatar comes out 150×150 whatever size its bytes claim, and its bytes are kept
            // unchanged because they are few.
            QCOMPARE(w->avatar_slot(k)->image().size(), QSize(150, 150));
            QVERIFY(w->avatar_slot(k)->picture() == bomb); // small: kept as they came
        }
    }
};

QTEST_MAIN(LoadingLimitsTest)
#include "loading_limits_test.moc"
