// What the user sees and can do beyond the forms: loading, failures and retry,
// paging that never strands, the keys, where they are, the update notice, the
// chrome and the names a screen reader hears.

#include "app/main_window.h"
#include "app/page_messages.h"
#include "app/preview_window.h"
#include "app/start_up.h"
#include "browse/navigation.h"
#include "net/http.h"
#include "net/origins.h"
#include "scripted_site.h"
#include "tests/support/browsing.h"
#include "toolkit/dialogs.h"
#include "tools/demo-site/demo_site.h"
#include "window_test.h"
#include "work/workers.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <mutex>

using namespace lumikko;
using namespace lumikko::testing;

namespace {

// count(hot1) tells the tests whether the hot list page was asked for.
const std::string hot1 = "/qqtouxiang/hot30//1";

// n albums under `tag`: thumbnails, album links (stem + ".html") and titles.
void serve_list(ScriptedSite& site, const std::string& target, int n, const std::string& tag,
                const std::vector<int>& broken = {}) {
    // A broken thumbnail points at loopback port 1, so its fetch fails. Its picture is still
    // served at its own path, but the list never links to it.
    std::vector<std::string> thumbs, links;
    std::string html;
    for (int k = 1; k <= n; ++k) {
        const std::string path = "/pic/" + tag + std::to_string(k) + ".png";
        const bool is_broken = std::find(broken.begin(), broken.end(), k) != broken.end();
        thumbs.push_back(is_broken ? "http://127.0.0.1:1/gone.png" : site.origin() + path);
        links.push_back(site.origin() + "/album/" + tag + std::to_string(k) + ".html");
        site.set(path,
                 {png_picture(60, 60, 0x204060u + static_cast<unsigned>(k)), 200, 0, "image/png"});
    }
    html = list_page_html(thumbs, links);
    // Each album link carries its title: "相册" becomes "<tag> 相册 <k>".
    std::string titled;
    // The k-th occurrence of the album link text gets number k. For example, tag "t" and k 2 give
    // "t 相册 2". from moves past each rewritten occurrence.
    std::size_t from = 0;
    for (int k = 1;; ++k) {
        const std::size_t at = html.find("\">相册</a>", from);
        if (at == std::string::npos)
            break;
        titled +=
            html.substr(from, at - from) + "\">" + tag + " 相册 " + std::to_string(k) + "</a>";
        from = at + std::string("\">相册</a>").size();
    }
    // The rest of the page after the last occurrence is kept as it was.
    titled += html.substr(from);
    site.set(target, {titled});
}

// Page `page` of album `stem`, n pictures, in an album of `pages` pages.
void serve_album(ScriptedSite& site, const std::string& stem, int page, int n, int pages) {
    // Pictures are served at stem + "/p<page>-<k>.png", and the page at stem + "_<page>.html". The
    // colour 0x0a0b0c times k makes each picture's bytes differ.
    std::vector<std::string> sources;
    for (int k = 1; k <= n; ++k) {
        const std::string path =
            stem + "/p" + std::to_string(page) + "-" + std::to_string(k) + ".png";
        sources.push_back(site.origin() + path);
        site.set(path, {png_picture(150, 150, 0x0a0b0cu * static_cast<unsigned>(k)), 200, 0,
                        "image/png"});
    }
    site.set(stem + "_" + std::to_string(page) + ".html", {album_page_html(sources, pages)});
}

// The result is an empty QString when Qt has no accessible interface for the widget, so a
// comparison then fails instead of crashing.
QString accessible_name(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

QString accessible_description(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Description) : QString();
}

} // namespace

// Each test gets a new ScriptedSite and sets the origin the program uses. The windows under test
// are driven by key, mouse and widget calls, and checks are made on widgets, the site's request
// counts and the log.
class FeedbackTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedSite> site;
    // Guarded pointer. The Esc and update-notice tests wait for it to read as null once the window
    // has closed itself.
    QPointer<MainWindow> window;

    // Only the update-notice tests pass true. The wait does not fail on timeout; it only gives
    // activation the time it needs.
    MainWindow* open_window(bool check_updates = false) {
        window = new MainWindow(check_updates);
        window->show();
        window->activateWindow();
        // Keys go to the active window; offscreen it becomes active at once.
        QDeadlineTimer deadline(wait_ms);
        while (QApplication::activeWindow() != window && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return window;
    }

    // Looks a widget up by its object name through name(). The default type is PictureButton, and
    // the result is nullptr when no such child exists.
    template <class W = PictureButton> W* control(const char* utf8) {
        return window->findChild<W*>(name(utf8));
    }

    // Every load has ended: no worker runs and no tab shows a load (a page
    // loader's result may still be on its way to the UI thread).
    void wait_idle() {
        // Both tabs are checked, because a load on either one marks only that tab busy.
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !window->tabs()->busy(0) && !window->tabs()->busy(1),
                                 wait_ms);
        QCoreApplication::processEvents();
    }

    // Keys go where Qt would send them: the focused control, else the window.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Sending to the focused widget lets arrow keys and Return reach the slot that holds the
        // focus, as they would for the user.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window.data(), key, mods);
    }

private Q_SLOTS:
    void initTestCase() { set_up_program(); }

    // update_notice_time goes back to 15 seconds because the update tests shorten or lengthen it.
    void init() {
        site = std::make_unique<ScriptedSite>();
        use_site(site->origin());
        update_notice_time = std::chrono::seconds(15);
    }

    void cleanup() {
        end_window(window);
        site.reset();
    }

    // PageLoad holds a failure, a status and a third field. Whenever that third field is non-zero,
    // no message is expected, even for cut_short and over_cap. With 200, no failure and 0, the
    // message depends on the page kind.
    void failure_messages_say_what_happened() {
        struct Case {
            PageLoad load;
            PageKind kind;
            const char* message; // empty: nothing to tell
        };
        const std::vector<Case> cases = {
            {{FetchFailure::cannot_connect, 0, 0}, PageKind::list, "无法连接到网站"},
            {{FetchFailure::timed_out, 0, 0}, PageKind::list, "连接超时"},
            {{FetchFailure::too_slow, 200, 0}, PageKind::album, "网站太慢，这一页没能载入"},
            {{FetchFailure::none, 404, 0}, PageKind::list, "网站返回错误 404"},
            {{FetchFailure::none, 503, 0}, PageKind::album, "网站返回错误 503"},
            {{FetchFailure::none, 200, 0}, PageKind::list, "这一页没有找到相册"},
            {{FetchFailure::none, 200, 0}, PageKind::album, "这一页没有找到头像"},
            {{FetchFailure::url_refused, 0, 0}, PageKind::album, "这个相册的地址无法打开"},
            {{FetchFailure::cut_short, 200, 0}, PageKind::list, "连接中断，这一页没有完整收到"},
            {{FetchFailure::not_started, 0, 0}, PageKind::list, "程序无法发出请求"},
            // What arrived is shown for what it has.
            {{FetchFailure::cut_short, 200, 7}, PageKind::list, ""},
            {{FetchFailure::over_cap, 200, 20}, PageKind::list, ""},
            {{FetchFailure::none, 200, 5}, PageKind::list, ""},
        };
        // name("") gives the empty string that stands for nothing to tell.
        for (const Case& c : cases)
            QCOMPARE(page_failure_message(c.load, c.kind), name(c.message));
    }

    // QtMessageHandler is a plain function pointer, so the handler lambda cannot capture and must
    // use statics. The mutex guards them because a failing job may log from a worker thread.
    void a_load_that_throws_still_ends_and_says_so_in_the_log() {
        serve_list(*site, hot1, 20, "t");
        MainWindow* w = open_window();
        static std::mutex log_mutex;
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                std::lock_guard lock(log_mutex);
                logged << QString::fromUtf8(context.category) + u' ' + message;
            });
        // The hook throws before the list request goes out, so the site must see no request for
        // hot1.
        load_start_hook = [](const std::string& job) {
            if (job.starts_with("load list page"))
                throw std::runtime_error("out of luck");
        };
        browser().reload(View::list);
        // The tab must show busy as soon as reload returns, before any worker has run.
        QVERIFY(w->tabs()->busy(0));
        QTRY_VERIFY_WITH_TIMEOUT(!w->tabs()->busy(0), wait_ms);
        wait_idle();
        // Hook and handler are restored before the QVERIFY2 below, which returns from the test on
        // failure.
        load_start_hook = nullptr;
        qInstallMessageHandler(previous);
        {
            std::lock_guard lock(log_mutex);
            // The expected log line is the category, then the job name with the full list URL,
            // then the exception's text.
            const QString line = name("lumikko.work job \"load list page %1\" failed: out of luck")
                                     .arg(QString::fromStdString(site->origin() + hot1));
            QVERIFY2(logged.contains(line), qPrintable(logged.join(u'\n')));
        }
        QCOMPARE(site->count(hot1), 0);

        // The next load goes as usual.
        browser().reload(View::list);
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails_shown(), 18, wait_ms);
        wait_idle();
        QCOMPARE(site->count(hot1), 1);
    }

    void a_failed_list_load_shows_the_message_and_retry_asks_again() {
        site->set(hot1, {"<html>gone</html>", 404});
        MainWindow* w = open_window();
        browser().reload(View::list);
        QTRY_VERIFY_WITH_TIMEOUT(!w->list_failure()->isHidden(), wait_ms);
        QCOMPARE(w->list_failure()->message(), name("网站返回错误 404"));
        QCOMPARE(site->count(hot1), 1);
        wait_idle();
        QVERIFY(!w->tabs()->busy(0));

        // Retry: the same URL again, as a fresh load that now succeeds.
        serve_list(*site, hot1, 20, "r");
        // Clicking retry must hide the failure and mark the tab busy at once. The site is asked a
        // second time for the same URL.
        QTest::mouseClick(w->list_failure()->button(), Qt::LeftButton);
        QVERIFY(w->list_failure()->isHidden());
        QVERIFY(w->tabs()->busy(0));
        QTRY_COMPARE_WITH_TIMEOUT(site->count(hot1), 2, wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails_shown(), 18, wait_ms);
        wait_idle();
        QVERIFY(w->list_failure()->isHidden());
        QVERIFY(!w->tabs()->busy(0));
        QCOMPARE(list_url(), site->origin() + hot1);

        // A page without the album block, and a site that cannot be reached.
        site->set(hot1, {"<html><body>维护中</body></html>"});
        QTest::keyClick(w, Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(w->list_failure()->message(), name("这一页没有找到相册"),
                                  wait_ms);
        // Port 1 on loopback gives cannot_connect. Choosing 按钮11 loads from the new origin.
        site_origin = "http://127.0.0.1:1";
        shown_window()->choose_list("按钮11");
        QTRY_COMPARE_WITH_TIMEOUT(w->list_failure()->message(), name("无法连接到网站"), wait_ms);
        QVERIFY(!w->list_failure()->isHidden());
    }

    // The album page answers 500 at first. The retry button asks for the same page again once it
    // is served.
    void the_album_tab_tells_and_retries_too() {
        serve_list(*site, hot1, 2, "a");
        MainWindow* w = open_window();
        browser().reload(View::list);
        wait_idle();
        site->set("/album/a1_1.html", {"", 500});
        QTest::mousePress(w->grid_slot(1), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->album_failure()->isHidden(), wait_ms);
        QCOMPARE(w->album_failure()->message(), name("网站返回错误 500"));
        wait_idle();
        QVERIFY(!w->tabs()->busy(1));

        serve_album(*site, "/album/a1", 1, 3, 1);
        QTest::mouseClick(w->album_failure()->button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->avatar_slot(3)->picture().empty(), wait_ms);
        QCOMPARE(site->count("/album/a1_1.html"), 2);
        QVERIFY(w->album_failure()->isHidden());
    }

    // The port is kept so the site can start again on it. start(port) must return that same port.
    void a_site_that_comes_back_is_loaded_by_f5() {
        demo::DemoSite demo;
        const int port = demo.start();
        QVERIFY(port > 0);
        site_origin = demo.origin();
        MainWindow* w = open_window();
        demo.stop();
        browser().reload(View::list);
        QTRY_COMPARE_WITH_TIMEOUT(w->list_failure()->message(), name("无法连接到网站"), wait_ms);
        wait_idle();

        QCOMPARE(demo.start(port), port);
        QTest::keyClick(w, Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails_shown(), 18, wait_ms);
        wait_idle();
        QVERIFY(w->list_failure()->isHidden());
        QCOMPARE(albums_listed(), 20);
        QVERIFY(control("下一页")->isEnabled());
        release_http(); // so that the demo site stops without waiting on our idle connection
    }

    // 按钮11 is the 精选 list, served as three pages of 20, 20 and 5 albums.
    void a_short_page_three_leads_back_to_page_two() {
        serve_list(*site, "/qqtouxiang/good//1", 20, "g1");
        serve_list(*site, "/qqtouxiang/good//2", 20, "g2");
        serve_list(*site, "/qqtouxiang/good//3", 5, "g3");
        MainWindow* w = open_window();
        shown_window()->choose_list("按钮11");
        // Two clicks on 下一页 move from page 1 to page 2, then from page 2 to page 3.
        for (int page = 2; page <= 3; ++page) {
            QTRY_VERIFY_WITH_TIMEOUT(control("下一页")->isEnabled() && idle(), wait_ms);
            QTest::mouseClick(control("下一页"), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails_shown(), 5, wait_ms);
        wait_idle();
        QCOMPARE(list_page(), 3);
        QVERIFY(control("上一页")->isEnabled());
        QVERIFY(!control("下一页")->isEnabled());
        QVERIFY(w->where_label()->text().contains(name("精选")));
        QVERIFY(w->where_label()->text().contains(name("第 3 页")));

        // The request log is cleared so that 上一页 can be shown to ask for page 2 exactly once.
        site->clear_requests();
        QTest::mouseClick(control("上一页"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(site->count("/qqtouxiang/good//2"), 1, wait_ms);
        QCOMPARE(list_page(), 2);

        // A failed page 2 of a list still leads back to page 1, never on.
        site->set("/qqtouxiang/good//2", {"", 502});
        QTest::keyClick(w, Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(!w->list_failure()->isHidden(), wait_ms);
        wait_idle();
        QVERIFY(control("上一页")->isEnabled());
        QVERIFY(!control("下一页")->isEnabled());
    }

    // A one-album list lets grid slot 1 open album o1, whose page is rewritten below.
    void a_pager_of_one_page_shows_no_next_button() {
        serve_list(*site, hot1, 1, "o");
        MainWindow* w = open_window();
        browser().reload(View::list);
        wait_idle();
        std::string html = album_page_html({site->origin() + "/pic/o1.png"}, 1);
        // The pager marker is there, but "页" is named only once.
        html.insert(html.find("</div>\r\n<div class=\"fx"),
                    "<a>x</a><a class=\"bg_white\" href=\"x_1.html\">第1页</a>");
        site->set("/album/o1_1.html", {html});
        QTest::mousePress(w->grid_slot(1), Qt::LeftButton);
        wait_idle();
        QCOMPARE(album_page_count(), 1);
        QVERIFY(control("图形按钮4")->isHidden());
        QVERIFY(control("图形按钮3")->isHidden());
    }

    // Album 2's thumbnail is the broken one. Slot 5 is beyond the four albums and holds only a
    // placeholder.
    void a_failed_thumbnail_shows_the_mark_and_its_album_still_opens() {
        serve_list(*site, hot1, 4, "b", {2});
        serve_album(*site, "/album/b2", 1, 2, 1);
        MainWindow* w = open_window();
        browser().reload(View::list);
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails_shown(), 4, wait_ms);
        wait_idle();
        QVERIFY(w->grid_slot(2)->broken());
        QVERIFY(w->grid_slot(2)->picture().empty());
        for (int k : {1, 3, 4})
            QVERIFY(!w->grid_slot(k)->broken());
        QVERIFY(!w->grid_slot(5)->broken()); // a placeholder is no failure
        // The mark is drawn: the middle of the slot is no longer plain white.
        const QImage shot = w->grid_slot(2)->grab().toImage();
        // Either of two middle pixels may carry the mark, so the check passes if either one is not
        // white.
        QVERIFY(shot.pixelColor(60, 60) != QColor(Qt::white) ||
                shot.pixelColor(60, 52) != QColor(Qt::white));

        QTest::mousePress(w->grid_slot(2), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->avatar_slot(2)->picture().empty(), wait_ms);
        // album_url is compared with the album stem, without the page suffix.
        QCOMPARE(album_url(), site->origin() + "/album/b2");

        // A new load clears the mark.
        browser().reload(View::list);
        QVERIFY(!w->grid_slot(2)->broken());
    }

    // Three titled albums fill slots 1 to 3. Slot 4 has no title, so its tooltip is empty and its
    // accessible name is just "相册 4".
    void thumbnails_carry_their_album_titles() {
        serve_list(*site, hot1, 3, "t");
        MainWindow* w = open_window();
        browser().reload(View::list);
        wait_idle();
        for (int k = 1; k <= 3; ++k) {
            const QString title = name("t 相册 ") + QString::number(k);
            QVERIFY2(w->grid_slot(k)->toolTip().contains(title),
                     qPrintable(w->grid_slot(k)->toolTip()));
            QCOMPARE(accessible_name(w->grid_slot(k)), name("相册 %1：").arg(k) + title);
        }
        QVERIFY(w->grid_slot(4)->toolTip().isEmpty());
        QCOMPARE(accessible_name(w->grid_slot(4)), name("相册 4"));
        QCOMPARE(w->where_label()->text(), name("热门\n第 1 页"));

        // Where am I on the album tab: the album's title and its page.
        serve_album(*site, "/album/t1", 1, 2, 3);
        QTest::mousePress(w->grid_slot(1), Qt::LeftButton);
        wait_idle();
        QCOMPARE(w->where_label()->text(), name("相册\nt 相册 1\n第 1 / 3 页"));
        // 按钮13 searches with whatever the box holds; untouched, that is its default "搜索".
        shown_window()->choose_list("按钮13"); // the box still says 搜索
        QTRY_VERIFY_WITH_TIMEOUT(w->where_label()->text().startsWith(name("搜索 搜索")), wait_ms);
    }

    // The third thumbnail's answer has 600 in the field the other answers leave at 0. The test
    // expects two thumbnails to show while the tab stays busy until that third one ends.
    void loading_shows_on_its_tab_until_the_pictures_are_in() {
        serve_list(*site, hot1, 3, "s");
        site->set("/pic/s3.png", {png_picture(60, 60, 0xff0000), 200, 600, "image/png"});
        MainWindow* w = open_window();
        QVERIFY(!w->tabs()->busy(0));
        browser().reload(View::list);
        QVERIFY(w->tabs()->busy(0));
        QVERIFY(w->where_label()->text().contains(name("载入中")));
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails_shown(), 2, wait_ms);
        QVERIFY(w->tabs()->busy(0));
        wait_idle();
        QVERIFY(!w->tabs()->busy(0));
        QVERIFY(!w->where_label()->text().contains(name("载入中")));
    }

    // The second hot page has 5 albums, so 下一页 is disabled there. Album k22 has a page of 12
    // pictures and a page of 3.
    void keys_of_the_main_window() {
        serve_list(*site, hot1, 20, "k");
        serve_list(*site, "/qqtouxiang/hot30//2", 5, "k2");
        serve_album(*site, "/album/k22", 1, 12, 2);
        serve_album(*site, "/album/k22", 2, 3, 2);
        MainWindow* w = open_window();
        browser().reload(View::list);
        QTRY_VERIFY_WITH_TIMEOUT(control("下一页")->isEnabled() && idle(), wait_ms);
        QCoreApplication::processEvents();
        auto* search_box = control<QLineEdit>("编辑框1");
        PreviewWindow* preview = nullptr;
        site->clear_requests();

        // Both helpers return a predicate that the step loop polls until its timeout.
        const auto requested = [this](const std::string& target, int times = 1) {
            return [this, target, times] { return site->count(target) == times; };
        };
        const auto focused = [this](const char* object) {
            return [this, object] {
                QWidget* f = QApplication::focusWidget();
                return f && f->objectName() == name(object);
            };
        };
        // Each step checks the current tab before its key is pressed. That way a step that
        // switched tabs by mistake fails at the next step instead of later.
        struct Step {
            const char* what;
            int tab; // the tab the key is pressed on
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            std::function<bool()> expect;
        };
        // The list grid has 6 columns, since Down from 画板1 reaches 画板7. The album grid has 4,
        // since 分类2 goes down to 分类6. Enter on 画板2 of the second hot page opens tag "k2" album 2,
        // whose stem is "/album/k22".
        const std::vector<Step> steps = {
            {"Space at start presses nothing",
             0,
             Qt::Key_Space,
             {},
             [&] { return window && site->requests().empty(); }},
            {"the first arrow focuses 画板1", 0, Qt::Key_Down, {}, focused("画板1")},
            {"right", 0, Qt::Key_Right, {}, focused("画板2")},
            {"down keeps the column", 0, Qt::Key_Down, {}, focused("画板7")},
            {"up", 0, Qt::Key_Up, {}, focused("画板2")},
            {"left past the first stays", 0, Qt::Key_Left, {}, focused("画板1")},
            {"", 0, Qt::Key_Left, {}, focused("画板1")},
            {"F5 reloads the page", 0, Qt::Key_F5, {}, requested(hot1)},
            {"PageDown is 下一页", 0, Qt::Key_PageDown, {}, requested("/qqtouxiang/hot30//2")},
            {"PageDown while 下一页 is disabled does nothing",
             0,
             Qt::Key_PageDown,
             {},
             requested("/qqtouxiang/hot30//3", 0)},
            {"PageUp is 上一页", 0, Qt::Key_PageUp, {}, requested(hot1, 2)},
            {"PageDown again", 0, Qt::Key_PageDown, {}, requested("/qqtouxiang/hot30//2", 2)},
            {"the focus stayed on 画板1 through the loads", 0, Qt::Key_Right, {}, focused("画板2")},
            {"Enter opens the focused album",
             0,
             Qt::Key_Return,
             {},
             [&] {
                 return site->count("/album/k22_1.html") == 1 && w->tabs()->current_page() == 1;
             }},
            {"PageUp on page 1 of the album does nothing",
             1,
             Qt::Key_PageUp,
             {},
             [&] { return album_page() == 1; }},
            {"PageDown is 图形按钮4", 1, Qt::Key_PageDown, {}, requested("/album/k22_2.html")},
            {"PageUp is 图形按钮3", 1, Qt::Key_PageUp, {}, requested("/album/k22_1.html", 2)},
            {"F5 reloads the album page", 1, Qt::Key_F5, {}, requested("/album/k22_1.html", 3)},
            {"the first arrow focuses 分类1", 1, Qt::Key_Right, {}, focused("分类1")},
            {"right", 1, Qt::Key_Right, {}, focused("分类2")},
            {"down keeps the column", 1, Qt::Key_Down, {}, focused("分类6")},
            {"Space opens the preview",
             1,
             Qt::Key_Space,
             {},
             [&] { return (preview = w->preview()) != nullptr; }},
        };
        // wait_idle before every key keeps a pending load from swallowing it or landing after the
        // check.
        for (const Step& s : steps) {
            wait_idle();
            QVERIFY2(w->tabs()->current_page() == s.tab, s.what);
            press(s.key, s.mods);
            QTRY_VERIFY2_WITH_TIMEOUT(s.expect(), s.what, wait_ms);
        }
        // Space opened the preview on 分类6, so it must show avatar slot 6's picture.
        QVERIFY(preview->large()->picture() == w->avatar_slot(6)->picture());

        // The preview's own keys.
        int saves = 0;
        // The stub counts its calls and answers an empty optional, as a cancel would, so the
        // preview must stay open.
        set_save_dialog([&](QWidget*, const QString&, const QString&, const QString&) {
            ++saves;
            return std::optional<QString>();
        });
        QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 1);
        QVERIFY(w->preview());
        // While the preview is open the main window's keys do nothing.
        QTest::keyClick(w, Qt::Key_Backspace);
        QCOMPARE(w->tabs()->current_page(), 1);
        QGuiApplication::clipboard()->clear();
        // Ctrl+C must copy the 150 by 150 picture and close the preview.
        QTest::keyClick(preview, Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!w->preview(), wait_ms);
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(150, 150));
        preview = nullptr;
        // The mask must be hidden once the preview is gone.
        QVERIFY(w->mask()->isHidden());
        QTest::mousePress(w->avatar_slot(1), Qt::LeftButton);
        QVERIFY(w->preview());
        QTest::keyClick(w->preview(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!w->preview(), wait_ms);

        w->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), w, wait_ms);
        // With the main window active again, Backspace returns to the list tab.
        press(Qt::Key_Backspace);
        QCOMPARE(w->tabs()->current_page(), 0);

        // Ctrl+F: the search box, focused, its text selected; Enter searches.
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(w->tabs()->current_page(), 2);
        QVERIFY(search_box->hasFocus());
        QCOMPARE(search_box->selectedText(), name("搜索"));
        // Typing replaces the selected default text. Each byte is then sent percent-encoded, so
        // "ab" becomes %61%62 in the search URL.
        QTest::keyClicks(search_box, "ab");
        site->clear_requests();
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(site->count("/qqtouxiang/s/%61%62/1") == 1, wait_ms);
        QCOMPARE(w->tabs()->current_page(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w->where_label()->text().startsWith(name("搜索 ab")), wait_ms);

        // Esc keeps its meaning: the window closes.
        wait_idle();
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), wait_ms);
    }

    // At start the window itself holds the focus, and the close and minimise buttons take none.
    void focus_is_always_seen_and_follows_reading_order() {
        serve_list(*site, hot1, 20, "f");
        MainWindow* w = open_window();
        browser().reload(View::list);
        QTRY_VERIFY_WITH_TIMEOUT(control("下一页")->isEnabled() && idle(), wait_ms);

        // At start nothing that closes, minimises or navigates holds the focus.
        QCOMPARE(QApplication::focusWidget(), w);
        QCOMPARE(control("图形按钮1")->focusPolicy(), Qt::NoFocus);
        QCOMPARE(control("图形按钮2")->focusPolicy(), Qt::NoFocus);

        // Tab visits 透明标签3, the seven 漫画按钮, 收藏, 最近, 上一页, the 18 grid slots and 下一页, then wraps
        // back to 透明标签3. That makes 31 presses.
        QStringList expected{name("透明标签3")};
        for (int i = 1; i <= 7; ++i)
            expected << name("漫画按钮%1").arg(i);
        expected << name("收藏") << name("最近") << name("上一页");
        for (int n = 1; n <= 18; ++n)
            expected << name("画板%1").arg(n);
        expected << name("下一页") << name("透明标签3");
        QStringList seen;
        for (int i = 0; i < expected.size(); ++i) {
            press(Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            seen << (f ? f->objectName() : QString());
            // Each focused control draws its ring: the grab differs from the unfocused one.
        }
        QCOMPARE(seen, expected);

        // The ring shows: a focused slot looks different from the same slot unfocused.
        w->grid_slot(1)->setFocus();
        const QImage with_ring = w->grid_slot(1)->grab().toImage();
        w->setFocus();
        const QImage without = w->grid_slot(1)->grab().toImage();
        QVERIFY(with_ring != without);

        // Shift+Tab goes back; the tag page reads row by row, then the box and 按钮13.
        press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name("下一页"));
        // From 最近 on the tag page, 14 presses visit 按钮1 to 按钮12, then 编辑框1, then 按钮13.
        w->tabs()->set_current_page(2);
        control("最近")->setFocus();
        QStringList tags;
        for (int i = 0; i < 14; ++i) {
            press(Qt::Key_Tab);
            tags << QApplication::focusWidget()->objectName();
        }
        QStringList tag_order;
        for (int i = 1; i <= 12; ++i)
            tag_order << name("按钮%1").arg(i);
        tag_order << name("编辑框1") << name("按钮13");
        QCOMPARE(tags, tag_order);
    }

    void controls_have_names_in_plain_words() {
        serve_list(*site, hot1, 3, "n");
        MainWindow* w = open_window();
        browser().reload(View::list);
        wait_idle();
        struct Case {
            const char* object;
            const char* accessible;
        };
        // Object names come from the form and are never changed; the plain words sit only in the
        // accessible names.
        const std::vector<Case> cases = {
            {"图形按钮1", "关闭"},   {"图形按钮2", "最小化"}, {"透明标签3", "首页"},
            {"漫画按钮1", "男生"},   {"漫画按钮6", "热门"},   {"漫画按钮7", "标签和搜索"},
            {"上一页", "上一页"},    {"下一页", "下一页"},    {"图形按钮3", "上一页"},
            {"图形按钮4", "下一页"}, {"按钮1", "小清新"},     {"按钮11", "精选"},
            {"按钮13", "搜索"},      {"编辑框1", "搜索词"},   {"分类5", "头像 5"},
            {"收藏", "收藏"},        {"收藏头像3", "收藏 3"}, {"收藏下一页", "下一页"},
        };
        for (const Case& c : cases) {
            QWidget* widget = w->findChild<QWidget*>(name(c.object));
            QVERIFY2(widget, c.object);
            QCOMPARE(accessible_name(widget), name(c.accessible));
        }
        // A titled grid slot's name is its number, a full-width colon and the album title.
        QCOMPARE(accessible_name(w->grid_slot(3)), name("相册 3：n 相册 3"));
        QVERIFY(!accessible_description(w->grid_slot(3)).isEmpty());
        QVERIFY(!accessible_description(control("漫画按钮6")).isEmpty());
        QVERIFY(control("上一页")->toolTip().contains("PageUp"));
        QVERIFY(control("下一页")->toolTip().contains("PageDown"));
        QCOMPARE(accessible_name(w->list_failure()->button()), name("重试"));
        // Object names stay the form's.
        QVERIFY(w->findChild<Canvas*>(name("画板3")));

        // A 20 by 20 picture set directly on slot 1 gives the preview something to open without
        // any site.
        w->avatar_slot(1)->set_picture(Bytes(png_picture(20, 20, 0x00ff00)));
        w->open_preview(1);
        PreviewWindow* preview = w->preview();
        QVERIFY(preview);
        const std::vector<Case> preview_cases = {
            {"图形按钮1", "关闭"},
            {"图形按钮2", "最小化"},
            {"图形按钮3", "保存图片"},
            {"图形按钮4", "复制图片"},
        };
        for (const Case& c : preview_cases)
            QCOMPARE(accessible_name(preview->findChild<QWidget*>(name(c.object))),
                     name(c.accessible));
        QVERIFY(
            preview->findChild<PictureButton*>(name("图形按钮3"))->toolTip().contains("Ctrl+S"));
        QCOMPARE(preview->findChild<PictureButton*>(name("图形按钮1"))->focusPolicy(), Qt::NoFocus);
    }

    void the_update_notice_speaks_before_closing() {
        // In the first round the notice closes itself after 300 ms. In the second it stays 60
        // seconds, so the window closing within 2000 ms shows the OK click closed it.
        for (const bool dismissed : {false, true}) {
            site = std::make_unique<ScriptedSite>();
            site_origin = forum_origin = site->origin();
            site->set("/viewthread.php?tid=6&extra=page%3D1", {forum_post_html("9")});
            site->set("/attachment.php?aid=9", {notice_gbk("1.4", "http://downloads.test/1.4")});
            update_notice_time = std::chrono::milliseconds(dismissed ? 60000 : 300);
            opened.clear();
            // Qt's url handler sends every http URL given to QDesktopServices::openUrl to
            // open_url, which records it instead of starting a browser.
            QDesktopServices::setUrlHandler("http", this, "open_url");
            open_window(true);

            QMessageBox* box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (box = window ? window->findChild<QMessageBox*>(name("更新消息")) : nullptr),
                wait_ms);
            QVERIFY(box->isVisible());
            QVERIFY(box->text().contains("1.4"));
            QVERIFY(box->text().contains(name("浏览器")));
            QCOMPARE(opened, QList<QUrl>{QUrl("http://downloads.test/1.4")});
            QVERIFY(window); // still there while the message shows
            if (dismissed)
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), dismissed ? 2000 : wait_ms);
            QDesktopServices::unsetUrlHandler("http");
            // No list page was asked for: the program was on its way out.
            QCOMPARE(site->count(hot1), 0);
            // Workers are stopped and joined before the next round makes a new site and window.
            stop_and_join_all_workers();
        }
    }

    // The notice time is 100 ms, but with no browser to open the box has to wait for the user.
    void an_update_notice_the_browser_cannot_open_gives_the_address_and_waits() {
        site = std::make_unique<ScriptedSite>();
        site_origin = forum_origin = site->origin();
        site->set("/viewthread.php?tid=6&extra=page%3D1", {forum_post_html("9")});
        site->set("/attachment.php?aid=9", {notice_gbk("1.4", "http://downloads.test/1.4")});
        update_notice_time = std::chrono::milliseconds(100);
        // No handler and no xdg-open to be found: the browser cannot be opened.
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        qputenv("PATH", empty.path().toUtf8());
        open_window(true);
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (box = window ? window->findChild<QMessageBox*>(name("更新消息")) : nullptr), wait_ms);
        // PATH is restored as soon as the box shows, so later steps and tests see the usual
        // environment.
        qputenv("PATH", path);
        QVERIFY2(!box->text().contains(name("已在浏览器中打开")), qPrintable(box->text()));
        QVERIFY(box->text().contains(name("没能打开浏览器")));
        QVERIFY(box->text().contains("http://downloads.test/1.4"));
        QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);

        auto* copy = box->findChild<QPushButton*>(name("复制地址"));
        QVERIFY(copy);
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://downloads.test/1.4"));
        // Neither the copy nor the time closes it: the user reads the address first.
        QTest::qWait(400);
        QVERIFY(window);
        QVERIFY(box->isVisible());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), wait_ms);
        QCOMPARE(site->count(hot1), 0);
        stop_and_join_all_workers();
    }

    // The bottom line is two pixel rows, 528 and 529, of grey 72 across the window's width. Row
    // 526 belongs to the tab control.
    void the_bottom_line_shows_and_qt_speaks_chinese() {
        MainWindow* w = open_window();
        const QImage shot = w->grab().toImage();
        for (int x : {80, 400, 740})
            for (int y : {528, 529})
                QCOMPARE(shot.pixelColor(x, y), QColor(72, 72, 72));
        // The tab control's own area just above it is not the line.
        QVERIFY(shot.pixelColor(400, 526) != QColor(72, 72, 72));

        // After install_translations, Qt's own dialog strings come in Chinese.
        QVERIFY(install_translations());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), name("取消"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), name("另存为"));
    }

public Q_SLOTS:
    // A public slot, because QDesktopServices::setUrlHandler calls its receiver by method name.
    void open_url(const QUrl& url) { opened.append(url); }

private:
    // Every URL the program tried to open in a browser. It is cleared before each update-notice
    // round.
    QList<QUrl> opened;
};

QTEST_MAIN(FeedbackTest)
#include "feedback_test.moc"
