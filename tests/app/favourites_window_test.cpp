// Keeping favourites from the album and the preview, the stars, the 收藏 page
// (paging, keys, menu, export) with the site stopped, and opening the album a
// favourite came from.

#include "app/favourite_actions.h"
#include "app/main_window.h"
#include "app/preview_window.h"
#include "net/origins.h"
#include "scripted_site.h"
#include "tests/support/browsing.h"
#include "toolkit/dialogs.h"
#include "window_test.h"
#include "work/workers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace lumikko;
using namespace lumikko::testing;

// Each test starts from its own temporary folder holding the favourites database, a new
// ScriptedSite and a new main window. Message and notice dialogs are replaced by lambdas that only
// collect their text, so a test checks what the user would have been told without a dialog
// blocking the run.
class FavouritesWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedSite> site;
    // Guarded pointer, so it reads as null once the window is deleted. press compares a target's
    // top-level window with its data() to tell main-window widgets from preview ones.
    QPointer<MainWindow> window;
    // Held through unique_ptr so that init can put a fresh QTemporaryDir in place for each test.
    // Replacing the old one destroys it, and with Qt's default auto-remove that deletes the
    // previous test's folder and database.
    std::unique_ptr<QTemporaryDir> dir;
    // Text of every message dialog raised since init. Most tests expect it to stay empty; a
    // failing keep or export must add exactly one entry.
    QStringList told;
    // Filled by the notice-dialog hook and kept apart from told, so the export test can count
    // successes and warnings separately.
    QStringList noticed; // word of a success

    // Lives inside the per-test folder. It is reopened in the test that checks persistence and
    // overwritten in the broken-store test.
    QString database() const { return dir->filePath(QStringLiteral("favourites.sqlite")); }

    // Waits until Qt reports the new window as active, so that the first key a test sends is not
    // pressed on an inactive window.
    void open_window() {
        window = new MainWindow(false);
        window->show();
        window->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == window, wait_ms);
    }

    // A key on `target` with the focus, as the user gives it; the main window
    // becomes active again once a preview has gone.
    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // A preview takes the activation when it opens. A target inside the main window needs the
        // activation back before its focus counts; a target inside a preview skips this step.
        if (target->window() == window.data()) {
            window->activateWindow();
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == window, wait_ms);
        }
        // Focus is given first so that Ctrl+D and the arrow keys act on this slot, as they would
        // after the user clicked or tabbed to it.
        target->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(target, key, mods);
    }

    // An album page of n pictures (page `page` of `pages`) at `stem`; its bytes.
    std::vector<std::string> serve_album(const std::string& stem, int page, int n, int pages,
                                         unsigned colour) {
        // Builds picture paths as stem + "/p<page>-<k>.png". For example, stem "/album/A", page 1,
        // k 3 gives "/album/A/p1-3.png", the URL the first test later checks is gone from the
        // store. The returned bytes are indexed from 0, so pictures[k - 1] belongs to avatar slot
        // k.
        std::vector<std::string> sources, pictures;
        for (int k = 1; k <= n; ++k) {
            const std::string path =
                stem + "/p" + std::to_string(page) + "-" + std::to_string(k) + ".png";
            sources.push_back(site->origin() + path);
            // The height 150 - k and the colour + k make every picture's bytes differ within an
            // album, so a byte comparison tells which slot a kept picture came from.
            pictures.push_back(png_picture(150, 150 - k, colour + static_cast<unsigned>(k)));
            // Each picture is served as status 200 with the image/png type, so a plain fetch gets
            // it whole.
            site->set(path, {pictures.back(), 200, 0, "image/png"});
        }
        // The page goes to stem + "_" + page + ".html", for example "/album/A_1.html". pages sets
        // how many pages the album's pager announces.
        site->set(stem + "_" + std::to_string(page) + ".html", {album_page_html(sources, pages)});
        return pictures;
    }

    // Waits for both the listed album count and idle, so the grid slots hold their album links
    // before a test presses one.
    void load_list(const std::vector<std::string>& stems) {
        serve_hot_list(*site, stems);
        browser().reload(View::list);
        QTRY_VERIFY_WITH_TIMEOUT(albums_listed() == static_cast<int>(stems.size()) && idle(),
                                 wait_ms);
    }

    // Pressing grid slot n opens that album. After the workers go idle, processEvents delivers any
    // result still queued for the UI thread. Only then are the avatar slots compared byte for
    // byte, with slot k + 1 holding pictures[k].
    void open_album(int n, const std::vector<std::string>& pictures) {
        QTest::mousePress(window->grid_slot(n), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCoreApplication::processEvents();
        for (std::size_t k = 0; k < pictures.size(); ++k)
            QCOMPARE(window->avatar_slot(static_cast<int>(k) + 1)->picture(), pictures[k]);
    }

    // Ctrl+Shift+O must switch to tab page 3, the 收藏 page. The test then waits for its pictures to
    // load.
    void show_kept_page() {
        press(window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window->tabs()->current_page(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCoreApplication::processEvents();
    }

    // Builds a favourite directly for the store, without the site. The colour factor is n % 7 + 1,
    // so n = 30 gives 3 and n = 1 gives 2. As a result, n and n + 7 carry the same bytes; only the
    // URL, which is built from n, differs. Every such favourite points to page 2 of album "K".
    Favourite kept(int n) {
        Favourite f;
        // site_origin outlasts the site when a test stops it.
        f.picture_url = site_origin + "/kept/" + std::to_string(n) + ".png";
        f.bytes = png_picture(150, 150, 0x102030u * static_cast<unsigned>(n % 7 + 1));
        f.album_url = site_origin + "/album/K";
        f.album_page = 2;
        f.album_title = "K";
        return f;
    }

    // Separators become "-" so that a whole menu can be compared with one QStringList.
    QStringList menu_items(QMenu& menu) {
        QStringList items;
        for (QAction* action : menu.actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return items;
    }

    // Matches the text through name(). The result is nullptr when no action has that text.
    QAction* menu_item(QMenu& menu, const char* text) {
        for (QAction* action : menu.actions())
            if (action->text() == name(text))
                return action;
        return nullptr;
    }

private Q_SLOTS:
    // Qt's test mode sends QStandardPaths to test locations. It is switched on before
    // set_up_program so the program's own files land there too.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        set_up_program();
    }

    // open_favourites answers with news text; an empty answer means the store opened without
    // anything to report (the broken-store test shows the text otherwise). The store, site and
    // dialog hooks are all in place before the window opens.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(open_favourites(database()).isEmpty());
        site = std::make_unique<ScriptedSite>();
        use_site(site->origin());
        told.clear();
        noticed.clear();
        set_message_dialog([this](QWidget*, const QString& text) { told << text; });
        set_notice_dialog([this](QWidget*, const QString& text) { noticed << text; });
        open_window();
    }

    // Tests that already reset the site leave site empty, and reset on an empty unique_ptr does
    // nothing.
    void cleanup() {
        end_window(window);
        favourites().close();
        site.reset();
    }

    // Album A has 3 pictures on page 1 of 2, and album B has 2 pictures on its only page.
    void kept_from_album_and_preview_and_shown_offline() {
        load_list({"/album/A", "/album/B"});
        const auto a = serve_album("/album/A", 1, 3, 2, 0x200000);
        const auto b = serve_album("/album/B", 1, 2, 1, 0x002000);

        open_album(1, a);
        // Keeps a[1] and a[2]. After the drop and re-keep below, a[2] is the newer of the two.
        press(window->avatar_slot(2), Qt::Key_D, Qt::ControlModifier);
        press(window->avatar_slot(3), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(favourites().count(), 2);
        QVERIFY(!window->avatar_slot(1)->starred());
        QVERIFY(window->avatar_slot(2)->starred());
        QVERIFY(window->avatar_slot(3)->starred());
        // Ctrl+D again drops it.
        press(window->avatar_slot(3), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!window->avatar_slot(3)->starred());
        // Keeping slot 3 again makes a[2] newer than a[1]. Together with b[0] kept last, this sets
        // the expected order b[0], a[2], a[1].
        press(window->avatar_slot(3), Qt::Key_D, Qt::ControlModifier);

        open_album(2, b);
        QVERIFY(!window->avatar_slot(2)->starred()); // another album's slot 2
        // Pressing an avatar opens the preview on it. The key below goes to the preview itself,
        // and both the large picture's star and the slot's star must turn on.
        QTest::mousePress(window->avatar_slot(1), Qt::LeftButton);
        QPointer<PreviewWindow> preview = window->preview();
        QVERIFY(preview);
        QVERIFY(!preview->large()->starred());
        QTest::keyClick(preview, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(preview->large()->starred());
        QVERIFY(window->avatar_slot(1)->starred());
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(preview.isNull(), wait_ms);
        // Three kept: a[1], a[2] and b[0].
        QCOMPARE(favourites().count(), 3);
        QVERIFY(told.isEmpty());

        // With the site gone, the page still shows the three, newest first.
        site.reset();
        show_kept_page();
        QCOMPARE(window->favourite_slot(1)->picture(), b[0]);
        QCOMPARE(window->favourite_slot(2)->picture(), a[2]);
        QCOMPARE(window->favourite_slot(3)->picture(), a[1]);
        // Slot 4 stays empty and the hint stays hidden, because only three favourites exist on a
        // single page.
        QVERIFY(window->favourite_slot(4)->picture().empty());
        QVERIFY(window->favourite_slot(1)->starred());
        QVERIFY(window->favourites_hint()->isHidden());
        QCOMPARE(window->where_label()->text(), name("收藏\n第 1 / 1 页"));

        // Opened from the kept bytes; saved as they are.
        press(window->favourite_slot(2), Qt::Key_Return);
        // Return on favourite slot 2 opens the preview on a[2], already starred.
        preview = window->preview();
        QVERIFY(preview);
        QCOMPARE(preview->large()->picture(), a[2]);
        QVERIFY(preview->large()->starred());
        // The save stub answers a path without an extension. Ctrl+S must add ".png" to it, write
        // a[2] unchanged and close the preview.
        const QString target = dir->filePath(QStringLiteral("saved"));
        set_save_dialog([&](QWidget*, const QString&, const QString&, const QString&) {
            return std::optional<QString>(target);
        });
        QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(preview.isNull(), wait_ms);
        // PNG bytes keep their own extension.
        QFile saved(target + QStringLiteral(".png"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll().toStdString(), a[2]);

        // Dropped from the page, and still dropped after the store is reopened.
        press(window->favourite_slot(2), Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCoreApplication::processEvents();
        QCOMPARE(favourites().count(), 2);
        QCOMPARE(window->favourite_slot(2)->picture(), a[1]);
        // Closing and reopening the store shows the drop was written, not just hidden from the
        // page. The URL uses site_origin because the site itself is gone.
        favourites().close();
        QVERIFY(open_favourites(database()).isEmpty());
        QCOMPARE(favourites().count(), 2);
        QVERIFY(!favourites().contains(site_origin + "/album/A/p1-3.png"));
        QVERIFY(told.isEmpty());
    }

    // The empty set_picture leaves the slot without bytes, so Ctrl+D has to fetch the picture from
    // its source before keeping it. That fetch is why the count is polled instead of checked at
    // once.
    void an_avatar_without_its_bytes_is_fetched_before_it_is_kept() {
        load_list({"/album/A"});
        const auto a = serve_album("/album/A", 1, 2, 1, 0x300000);
        open_album(1, a);
        window->avatar_slot(1)->set_picture({}, {});
        press(window->avatar_slot(1), Qt::Key_D, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(favourites().count(), 1, wait_ms);
        QCOMPARE(favourites().page(1).front().bytes, a[0]);
        QCOMPARE(favourites().page(1).front().format, std::string("png"));
    }

    // Every case first empties the slot's bytes so that keeping must fetch again. Only a 200
    // answer of the whole picture may end up in the store. The case named cut short passes half
    // the picture's length as a fifth answer field.
    void a_picture_the_site_does_not_give_whole_is_never_kept() {
        load_list({"/album/A"});
        const auto a = serve_album("/album/A", 1, 2, 1, 0x300000);
        open_album(1, a);
        const std::string path = "/album/A/p1-1.png";
        const std::string url = site->origin() + path;
        struct Case {
            const char* what;
            Answer answer;
            const char* said; // empty: kept, byte for byte
        };
        const Case cases[] = {
            {"busy", {"<html>busy</html>", 503, 0, "text/html"}, "网站回答 503"},
            {"an error that is a picture", {a[0], 503, 0, "image/png"}, "网站回答 503"},
            {"cut short", {a[0], 200, 0, "image/png", a[0].size() / 2}, "连接中断，图片不完整"},
            {"up", {a[0], 200, 0, "image/png"}, ""},
        };
        // Each case runs twice: once through Ctrl+D on the slot and once through the preview. That
        // makes eight rounds against one store.
        for (const bool from_preview : {false, true}) {
            for (const Case& c : cases) {
                const QString what =
                    QString("%1 (%2)").arg(c.what, from_preview ? "preview" : "slot");
                // The same URL gets this case's answer, and told is cleared, so each round's
                // message is judged on its own.
                site->set(path, c.answer);
                told.clear();
                // The slot let its bytes go; they must come again.
                Canvas* slot = window->avatar_slot(1);
                // Only the bytes are dropped; the shown image stays, so the slot still looks
                // filled. set_source points the fetch at the URL whose answer was just set.
                slot->set_picture({}, slot->image());
                slot->set_source(url);
                if (from_preview) {
                    // The preview opens only on a whole picture, and keeps what it shows.
                    window->open_preview(1);
                    // The wait also covers tab 1, because opening the preview fetches on the album
                    // tab.
                    QTRY_VERIFY_WITH_TIMEOUT(idle() && !window->tabs()->busy(1), wait_ms);
                    QCoreApplication::processEvents();
                    if (window->preview()) {
                        QTest::keyClick(window->preview(), Qt::Key_D, Qt::ControlModifier);
                        QTest::keyClick(window->preview(), Qt::Key_Escape);
                        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
                    }
                } else {
                    press(slot, Qt::Key_D, Qt::ControlModifier);
                    QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
                    QCoreApplication::processEvents();
                }
                // An empty said string marks the one case that must be kept.
                if (*c.said == 0) {
                    QVERIFY2(told.isEmpty(), qPrintable(what));
                    QCOMPARE(favourites().count(), 1);
                    QVERIFY2(favourites().page(1).front().bytes == a[0], qPrintable(what));
                    // Dropping the kept picture returns the store to empty, which the next round's
                    // count of 0 or 1 depends on.
                    QCOMPARE(favourites().drop(url), StoreFailure::none);
                } else {
                    QCOMPARE(favourites().count(), 0);
                    // Exactly one message must name the case's text. On failure, the case and
                    // every collected message are printed.
                    QVERIFY2(told.size() == 1 && told[0].contains(name(c.said)),
                             qPrintable(what + ": " + told.join(u'|')));
                    QVERIFY(!window->preview());
                }
            }
        }
    }

    // With the site gone and nothing kept, the page shows only the Ctrl+D hint. Both pager buttons
    // are hidden, and there is no menu for an empty slot.
    void an_empty_page_says_how_to_keep_one() {
        site.reset();
        show_kept_page();
        QVERIFY(!window->favourites_hint()->isHidden());
        QVERIFY(window->favourites_hint()->text().contains(QStringLiteral("Ctrl+D")));
        QVERIFY(window->findChild<PictureButton*>(name("收藏上一页"))->isHidden());
        QVERIFY(window->findChild<PictureButton*>(name("收藏下一页"))->isHidden());
        QVERIFY(!window->favourite_menu(1));
        // The side-bar button shows the same page.
        window->tabs()->set_current_page(0);
        QTest::mouseClick(window->findChild<PictureButton*>(name("收藏")), Qt::LeftButton);
        QCOMPARE(window->tabs()->current_page(), 3);
    }

    // Thirty favourites at twelve per page give 12, 12 and 6. The newest, kept(30), opens page 1.
    void the_page_turns_twelve_at_a_time() {
        for (int n = 1; n <= 30; ++n)
            QCOMPARE(favourites().add(kept(n)), StoreFailure::none);
        site.reset();
        show_kept_page();
        auto* previous = window->findChild<PictureButton*>(name("收藏上一页"));
        auto* next = window->findChild<PictureButton*>(name("收藏下一页"));
        QCOMPARE(window->where_label()->text(), name("收藏\n第 1 / 3 页"));
        QVERIFY(previous->isHidden());
        QVERIFY(!next->isHidden());
        QCOMPARE(window->favourite_slot(1)->picture(), kept(30).bytes);

        // Two PageDowns reach page 3, which holds kept(6) down to kept(1). So kept(1) sits in slot
        // 6, and slot 7 is empty and unstarred.
        press(window, Qt::Key_PageDown);
        press(window, Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCoreApplication::processEvents();
        QCOMPARE(window->where_label()->text(), name("收藏\n第 3 / 3 页"));
        QVERIFY(!previous->isHidden());
        QVERIFY(next->isHidden());
        QCOMPARE(window->favourite_slot(6)->picture(), kept(1).bytes);
        QVERIFY(window->favourite_slot(7)->picture().empty());
        QVERIFY(!window->favourite_slot(7)->starred());
        // Page 2 holds kept(18) in slot 1 down to kept(7) in slot 12.
        press(window, Qt::Key_PageUp);
        QCOMPARE(window->where_label()->text(), name("收藏\n第 2 / 3 页"));

        // Arrows move over the slots, Enter opens the one focused.
        window->favourite_slot(1)->setFocus(Qt::OtherFocusReason);
        // Down from slot 1 landing on slot 5 means this grid has four columns. Slot 5 of page 2 is
        // four after kept(18), which is kept(30 - 12 - 4) = kept(14).
        QTest::keyClick(window->favourite_slot(1), Qt::Key_Down);
        QVERIFY(window->favourite_slot(5)->hasFocus());
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCoreApplication::processEvents();
        QTest::keyClick(window->favourite_slot(5), Qt::Key_Return);
        QVERIFY(window->preview());
        QCOMPARE(window->preview()->large()->picture(), kept(30 - 12 - 4).bytes);
        QTest::keyClick(window->preview(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
    }

    // The newest of the three, kept(3), is in slot 1, so every menu action below works on kept(3).
    void the_menu_of_a_kept_avatar() {
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(favourites().add(kept(n)), StoreFailure::none);
        show_kept_page();
        const std::unique_ptr<QMenu> menu = window->favourite_menu(1);
        QVERIFY(menu);
        QCOMPARE(menu_items(*menu),
                 QStringList({name("预览(&V)"), name("保存图片(&S)…"), name("复制图片(&C)"),
                              name("复制图片地址(&L)"), "-", name("取消收藏(&F)"),
                              name("打开所在相册(&O)"), "-", name("导出全部收藏(&E)…")}));

        menu_item(*menu, "复制图片地址(&L)")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(kept(3).picture_url));
        menu_item(*menu, "复制图片(&C)")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(150, 150));
        const QString target = dir->filePath(QStringLiteral("menu-saved"));
        set_save_dialog([&](QWidget*, const QString&, const QString&, const QString&) {
            return std::optional<QString>(target);
        });
        // The stub gives a path without an extension. The file is polled for because a worker
        // writes it.
        menu_item(*menu, "保存图片(&S)…")->trigger();
        // PNG bytes keep their own extension; the file comes from a worker, whole.
        QFile saved(target + QStringLiteral(".png"));
        QTRY_VERIFY_WITH_TIMEOUT(saved.exists(), wait_ms);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll().toStdString(), kept(3).bytes);

        menu_item(*menu, "预览(&V)")->trigger();
        QVERIFY(window->preview());
        QCOMPARE(window->preview()->large()->picture(), kept(3).bytes);
        QTest::keyClick(window->preview(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);

        // Dropping through the menu removes kept(3) from the store without raising any message.
        menu_item(*menu, "取消收藏(&F)")->trigger();
        QCOMPARE(favourites().count(), 2);
        QVERIFY(!favourites().contains(kept(3).picture_url));
        QVERIFY(told.isEmpty());
    }

    // Fourteen favourites span two pages. The export action is the last item of slot 1's menu.
    void export_writes_every_favourite_once() {
        for (int n = 1; n <= 14; ++n)
            QCOMPARE(favourites().add(kept(n)), StoreFailure::none);
        site.reset();
        show_kept_page();
        const QString folder = dir->filePath(QStringLiteral("export"));
        QVERIFY(QDir().mkpath(folder));
        set_folder_dialog([&](QWidget*, const QString&) { return std::optional<QString>(folder); });

        // A success is word of information, not a warning.
        window->favourite_menu(1)->actions().last()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(noticed.size(), 1, wait_ms);
        // The test expects one file per favourite, named after the last part of its URL. So
        // "7.png" holds kept(7)'s bytes.
        QVERIFY2(noticed[0].contains(name("已导出 14 张")), qPrintable(noticed[0]));
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 14);
        QVERIFY(files.contains(QStringLiteral("7.png")));
        QFile seventh(QDir(folder).filePath(QStringLiteral("7.png")));
        QVERIFY(seventh.open(QIODevice::ReadOnly));
        QCOMPARE(seventh.readAll().toStdString(), kept(7).bytes);

        // Again: everything is already there and nothing is written twice.
        window->favourite_menu(1)->actions().last()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(noticed.size(), 2, wait_ms);
        QVERIFY2(noticed[1].contains(name("已导出 0 张")) &&
                     noticed[1].contains(name("14 张已经在那里")),
                 qPrintable(noticed[1]));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 14);

        // A folder that takes nothing (it lies under a file, which stops root too): the
        // shortfall is a warning.
        QFile plain(dir->filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString blocked = plain.fileName() + QStringLiteral("/export");
        set_folder_dialog(
            [&](QWidget*, const QString&) { return std::optional<QString>(blocked); });
        window->favourite_menu(1)->actions().last()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, wait_ms);
        QCOMPARE(noticed.size(), 2);
        QVERIFY2(told[0].contains(name("没有导出")), qPrintable(told[0]));
    }

    // Album K has 3 pages; its page 2 holds 4 pictures. The favourite points at the third of them,
    // and kept(1) supplies album_page 2 and album_url site_origin + "/album/K".
    void open_album_goes_to_the_page_it_came_from() {
        const auto k2 = serve_album("/album/K", 2, 4, 3, 0x000030);
        Favourite f = kept(1);
        f.picture_url = site->origin() + "/album/K/p2-3.png";
        f.bytes = k2[2];
        QCOMPARE(favourites().add(f), StoreFailure::none);
        show_kept_page();
        // Index 6 is 打开所在相册, following the menu order checked in the_menu_of_a_kept_avatar, with
        // the separator counted at index 4.
        window->favourite_menu(1)->actions()[6]->trigger();
        QCOMPARE(window->tabs()->current_page(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCoreApplication::processEvents();
        // Page 2 of 3 has both a previous and a next page, so both album pager buttons must show.
        // Only slot 3 matches the kept URL and is starred.
        QCOMPARE(album_page(), 2);
        QCOMPARE(album_page_count(), 3);
        QCOMPARE(window->avatar_slot(4)->picture(), k2[3]);
        QVERIFY(!window->findChild<PictureButton*>(name("图形按钮3"))->isHidden());
        QVERIFY(!window->findChild<PictureButton*>(name("图形按钮4"))->isHidden());
        QVERIFY(window->avatar_slot(3)->starred());
        QVERIFY(!window->avatar_slot(2)->starred());
    }

    // The avatar slots' menu and the preview's end with keeping or dropping.
    void the_avatar_menus_end_with_keeping() {
        load_list({"/album/A"});
        const auto a = serve_album("/album/A", 1, 3, 2, 0x200000);
        open_album(1, a);
        const QPoint where = window->mapToGlobal(QPoint(200, 100));
        // The first round keeps slot 2's picture and the second round drops it. Each time, the
        // last item carries Ctrl+D and flips the star.
        for (const bool kept : {false, true}) {
            QMenu* menu = window->open_avatar_menu(2, where);
            QVERIFY(menu);
            const QStringList items = menu_items(*menu);
            QCOMPARE(items.mid(items.size() - 2),
                     QStringList({"-", kept ? name("取消收藏(&F)") : name("收藏(&F)")}));
            QAction* item = menu->actions().last();
            QVERIFY(item->isEnabled());
            QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
            item->trigger();
            menu->close();
            QTRY_COMPARE_WITH_TIMEOUT(window->avatar_slot(2)->starred(), !kept, wait_ms);
        }
        // The preview's menu keeps the avatar it shows; an empty slot has nothing to keep.
        QTest::mousePress(window->avatar_slot(1), Qt::LeftButton);
        QPointer<PreviewWindow> preview = window->preview();
        QVERIFY(preview);
        // Index 0 addresses the picture shown in the preview, not an album slot.
        QMenu* in_preview = window->open_avatar_menu(0, where);
        QVERIFY(in_preview);
        QCOMPARE(in_preview->actions().last()->text(), name("收藏(&F)"));
        in_preview->actions().last()->trigger();
        in_preview->close();
        QTRY_VERIFY_WITH_TIMEOUT(preview->large()->starred(), wait_ms);
        QVERIFY(window->avatar_slot(1)->starred());
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(preview.isNull(), wait_ms);
        // Album A has 3 pictures, so slot 5 is empty and its keep item is disabled.
        QMenu* empty = window->open_avatar_menu(5, where);
        QVERIFY(empty);
        QVERIFY(!empty->actions().last()->isEnabled());
        empty->close();
    }

    // The store is closed before its file is overwritten with 8192 bytes of 'x'. On reopening, the
    // file must be moved aside under a broken- name, and the news must give that file's native
    // path. A new empty store then takes adds.
    void a_broken_store_is_moved_aside_and_the_user_told() {
        favourites().close();
        QFile broken(database());
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(QByteArray(8192, 'x'));
        broken.close();
        const QString news = open_favourites(database());
        const QStringList aside =
            QDir(dir->path()).entryList({QStringLiteral("favourites.sqlite.broken-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY2(news.contains(QDir::toNativeSeparators(dir->filePath(aside[0]))),
                 qPrintable(news));
        QCOMPARE(favourites().count(), 0);
        QCOMPARE(favourites().add(kept(1)), StoreFailure::none);
    }
};

QTEST_MAIN(FavouritesWindowTest)
#include "favourites_window_test.moc"
