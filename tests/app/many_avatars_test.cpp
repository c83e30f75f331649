// The slots' context menus and saving many avatars at once, against the
// in-process demo site.

#include "app/main_window.h"
#include "app/preview_window.h"
#include "browse/picture_files.h"
#include "browse/picture_saves.h"
#include "net/http.h"
#include "picture/format.h"
#include "res/resources.h"
#include "scripted_site.h"
#include "tests/browse/save_fixtures.h"
#include "tests/support/browsing.h"
#include "toolkit/dialogs.h"
#include "tools/demo-site/demo_site.h"
#include "window_test.h"
#include "work/workers.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace lumikko;
using namespace lumikko::testing;

namespace {

// Gives the whole file, or an empty array when it cannot be opened, so a missing file shows up as
// a content mismatch in the QVERIFY2 that names it.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One menu entry as the tests compare it: its text, with separators stored as "-", and whether it
// is enabled.
struct Item {
    QString text;
    bool enabled;
};

// Snapshots the menu's actions in their order. Separator text becomes "-" so it lines up with the
// "-" in the expected lists. A separator's enabled state is recorded too, but every test skips
// comparing it.
std::vector<Item> items(QMenu* menu) {
    std::vector<Item> out;
    for (QAction* action : menu->actions())
        out.push_back(
            {action->isSeparator() ? QStringLiteral("-") : action->text(), action->isEnabled()});
    return out;
}

// Returns the first action whose text equals name(text), or nullptr when no action matches.
QAction* action(QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
        if (a->text() == name(text))
            return a;
    return nullptr;
}

} // namespace

// Each test gets a fresh home, temporary target folder, demo site and main window from init().
// cleanup() ends the window and releases HTTP before the site is stopped.
class ManyAvatarsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<demo::DemoSite> site;
    // A QPointer reads null once the window is deleted, which the closing test relies on when it
    // checks !window.
    QPointer<MainWindow> window;
    std::unique_ptr<TestHome> home;
    std::unique_ptr<QTemporaryDir> target;
    // reports holds each report dialog's text and details joined by a newline, and messages holds
    // the message dialog's texts. offered holds the start folders passed to the folder dialog, and
    // in the single-save test also the filters passed to the save dialog.
    QStringList reports, messages, offered;
    // The folder the folder-dialog stub answers with; an empty string makes it answer nullopt, as
    // a cancelled dialog would.
    QString chosen;

    // The grid slot of an album of two pages or more with a PNG among the
    // twelve avatars of its first page; 0 when the list has none.
    int telling_slot() const {
        // Grid slot n shows listed_album(n - 1), so slots 1 to 18 cover the 18 albums that init()
        // waits for.
        for (int n = 1; n <= 18; ++n) {
            const demo::Album a = demo::album(album_number(listed_album(n - 1)));
            if (a.page_count() < 2)
                continue;
            // Looks only at the avatars of page 1, up to 12 of them: a first page of 20 images
            // checks k = 1..12, and one of 7 checks k = 1..7.
            for (int k = 1; k <= std::min(12, a.images_per_page[0]); ++k)
                if (demo::avatar_spec(a.id, 1, k).format == demo::PictureFormat::png)
                    return n;
        }
        return 0;
    }

    // Maps a 1-based grid slot to its demo album in the same way as telling_slot.
    demo::Album album_of(int n) const { return demo::album(album_number(listed_album(n - 1))); }

    void open_album(int n) {
        // A left press on a grid slot opens its album.
        QTest::mousePress(window->grid_slot(n), Qt::LeftButton);
        // Waits until the album's picture addresses are known and the browser is idle. The
        // following processEvents runs pending events before the test touches the avatar slots.
        QTRY_VERIFY_WITH_TIMEOUT(!album_picture_urls().empty() && idle(), wait_ms);
        QCoreApplication::processEvents();
    }

    // Passes as soon as there is one report. Later runs in the same test therefore wait on
    // reports.size() instead, because this check would already hold.
    void wait_report() { QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty() && !save_running(), wait_ms); }

private Q_SLOTS:
    void initTestCase() { set_up_program(); }

    // Order matters here: the site must be started before use_site takes its origin, and every
    // dialog stub is set before the window that uses them is built.
    void init() {
        home = std::make_unique<TestHome>();
        target = std::make_unique<QTemporaryDir>();
        site = std::make_unique<demo::DemoSite>();
        QVERIFY(site->start() > 0);
        use_site(site->origin());
        reports.clear();
        messages.clear();
        offered.clear();
        chosen = target->path();
        set_folder_dialog([this](QWidget*, const QString& start) {
            offered << start;
            // Every start folder offered is logged, so tests can check where the dialog opened.
            return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
        });
        set_report_dialog(
            [this](QWidget*, const QString& text, const QString& details, const QString& action) {
                reports << text + "\n" + details;
                // Answers true exactly when the report offers no action text.
                return action.isEmpty();
            });
        set_message_dialog([this](QWidget*, const QString& text) { messages << text; });
        window = new MainWindow(false);
        window->show();
        // The list must hold at least 18 albums, because telling_slot scans slots 1 to 18.
        browser().reload(View::list);
        QTRY_VERIFY_WITH_TIMEOUT(albums_listed() >= 18 && idle(), wait_ms);
    }

    // The window ends first, then HTTP is released, and only then is the demo site destroyed.
    void cleanup() {
        end_window(window);
        release_http();
        site.reset();
    }

    void menus_list_their_items_in_order_with_their_states() {
        QMenu* grid = window->open_grid_menu(1, window->mapToGlobal(QPoint(200, 100)));
        QVERIFY(grid);
        const std::vector<Item> grid_items = items(grid);
        // Five entries, with a separator at index 3; the first entry is also checked below as the
        // default action.
        const std::vector<Item> grid_expected = {{name("打开相册(&O)"), true},
                                                 {name("在浏览器中打开(&B)"), true},
                                                 {name("复制相册地址(&L)"), true},
                                                 {QStringLiteral("-"), false},
                                                 {name("保存整个相册(&A)…"), true}};
        QCOMPARE(grid_items.size(), grid_expected.size());
        for (std::size_t i = 0; i < grid_items.size(); ++i) {
            QCOMPARE(grid_items[i].text, grid_expected[i].text);
            // A separator's enabled state is not compared.
            if (grid_items[i].text != "-")
                QCOMPARE(grid_items[i].enabled, grid_expected[i].enabled);
        }
        QCOMPARE(grid->defaultAction()->text(), name("打开相册(&O)"));
        grid->close();

        // A slot without an album: nothing applies.
        browser().set_list(browser().list_place()); // the entries go
        // After the list is emptied, slot 2 has no album, so every action in its menu must be a
        // separator or disabled.
        QMenu* empty = window->open_grid_menu(2, window->mapToGlobal(QPoint(200, 100)));
        for (QAction* a : empty->actions())
            QVERIFY(a->isSeparator() || !a->isEnabled());
        empty->close();
        // Restores the 18 albums for the avatar menus that follow.
        browser().reload(View::list);
        QTRY_VERIFY_WITH_TIMEOUT(albums_listed() >= 18 && idle(), wait_ms);

        // Avatars before an album is open: the sample pictures have no address
        // and belong to no album.
        const char* avatar_texts[] = {"预览(&V)",          "保存图片(&S)…",     "复制图片(&C)",
                                      "复制图片地址(&L)",  "制作头像(&E)…",     "-",
                                      "保存本页全部(&P)…", "保存整个相册(&A)…", "-",
                                      "收藏(&F)"};
        QMenu* sample = window->open_avatar_menu(1, window->mapToGlobal(QPoint(200, 100)));
        std::vector<Item> got = items(sample);
        QCOMPARE(got.size(), std::size(avatar_texts));
        for (std::size_t i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].text, name(avatar_texts[i]));
        // Index 3, the address copy, is off because a sample has no address. Indices 6 and 7, the
        // page and album saves, are off because a sample belongs to no album.
        const bool sample_states[] = {true,  true,  true,  false, true,
                                      false, false, false, false, false};
        for (std::size_t i = 0; i < got.size(); ++i)
            if (!got[i].text.startsWith(u'-'))
                QCOMPARE(got[i].enabled, sample_states[i]);
        QCOMPARE(sample->defaultAction()->text(), name("预览(&V)"));
        // These shortcuts are the ones the other tests press, for example Ctrl+Shift+S for saving
        // the page.
        QCOMPARE(action(sample, "保存图片(&S)…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(action(sample, "复制图片(&C)")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
        QCOMPARE(action(sample, "制作头像(&E)…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        QCOMPARE(action(sample, "保存本页全部(&P)…")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        sample->close();

        // In an album every item applies; a failed picture cannot be shown,
        // saved or copied, but its address is there.
        open_album(1);
        // Slot 2 acts as a picture that failed to load.
        window->avatar_slot(2)->mark_broken();
        // Every false here falls on a separator, at index 5 or 8, so with an album open every real
        // item is enabled.
        const bool album_states[] = {true, true, true, true, true, false, true, true, false, true};
        // For the broken picture, only the address copy (index 3) and the page and album saves (6
        // and 7) stay enabled.
        const bool broken_states[] = {false, false, false, true,  false,
                                      false, true,  true,  false, false};
        QMenu* shown = window->open_avatar_menu(1, window->mapToGlobal(QPoint(200, 100)));
        QMenu* broken = window->open_avatar_menu(2, window->mapToGlobal(QPoint(200, 100)));
        for (std::size_t i = 0; i < std::size(avatar_texts); ++i) {
            // Separators are recognised by the first character of their expected text and are
            // skipped.
            if (avatar_texts[i][0] == '-')
                continue;
            QCOMPARE(items(shown)[i].enabled, album_states[i]);
            QCOMPARE(items(broken)[i].enabled, broken_states[i]);
        }
        shown->close();
        broken->close();

        // The preview's menu: the same without 预览.
        QTest::mousePress(window->avatar_slot(1), Qt::LeftButton);
        QVERIFY(window->preview());
        // Slot 0 stands for the picture in the preview. Its menu has 9 actions: the 10 above
        // without the first.
        QMenu* in_preview = window->open_avatar_menu(0, window->mapToGlobal(QPoint(200, 100)));
        QCOMPARE(in_preview->actions().front()->text(), name("保存图片(&S)…"));
        QCOMPARE(in_preview->actions().size(), 9);
        QVERIFY(action(in_preview, "制作头像(&E)…")->isEnabled());
        in_preview->close();
    }

    void right_press_menu_key_and_shift_f10_open_the_menu() {
        // The right press itself opens nothing and moves nothing; the context
        // menu event the window system makes of it opens the menu.
        const QPoint before = window->pos();
        // A plain right click must neither switch tabs (the page stays 0) nor move the window.
        QTest::mouseClick(window->grid_slot(3), Qt::RightButton);
        QCOMPARE(window->tabs()->current_page(), 0);
        // The context menu event is built and sent by hand, as the window system would make it
        // from a right press at (5, 5).
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(5, 5),
                                window->grid_slot(3)->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(window->grid_slot(3), &press);
        // The popup may appear only after the event loop runs, so the check is retried until
        // timeout.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), wait_ms);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(menu->objectName(), name("相册菜单"));
        menu->close();
        QCOMPARE(window->pos(), before);
        QCOMPARE(window->tabs()->current_page(), 0); // the album did not open

        // Both keyboard ways are tried, each with focus on grid slot 4 and the key sent to the
        // window.
        for (const QKeyCombination keys :
             {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
            window->grid_slot(4)->setFocus();
            QTest::keyClick(window, keys.key(), keys.keyboardModifiers());
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()),
                                     wait_ms);
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QCOMPARE(menu->objectName(), name("相册菜单"));
            menu->close();
        }
        open_album(3);
        // The window must be active before setting focus: hasFocus only reports true inside the
        // active window.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->avatar_slot(2)->setFocus();
        QVERIFY(window->avatar_slot(2)->hasFocus());
        QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), wait_ms);
        QCOMPARE(QApplication::activePopupWidget()->objectName(), name("头像菜单"));
        QApplication::activePopupWidget()->close();
    }

    void saving_the_page_writes_its_avatars_once() {
        const int n = telling_slot();
        QVERIFY(n > 0);
        const demo::Album a = album_of(n);
        open_album(n);
        const auto avatars = album_avatars(a);
        // For example, a first page of 20 images shows 12 avatars, and one of 7 shows 7.
        const int shown = std::min(12, a.images_per_page[0]);
        // Ctrl+Shift+S saves the current page.
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        wait_report();
        // Only the report's first line is compared; it gives the saved, skipped and failed counts.
        QCOMPARE(reports.back().section('\n', 0, 0),
                 name("已保存 %1 张，跳过 0 张，失败 0 张").arg(shown));
        const QDir folder(target->path());
        // Hidden files are listed too, so exactly the page's avatars are there and nothing else.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).size(), shown);
        int pngs = 0;
        for (int k = 0; k < shown; ++k) {
            // The first entries of album_avatars are page 1's avatars in slot order, so index k
            // matches slot k + 1.
            const auto& [path, bytes] = avatars[static_cast<std::size_t>(k)];
            const QString file =
                QString::fromStdString(picture_file_name(path, bytes, a.id, k + 1));
            QVERIFY2(read(folder.filePath(file)).toStdString() == bytes, qPrintable(file));
            // Counts PNG names, since telling_slot chose an album with a PNG on its first page.
            pngs += file.endsWith(".png");
        }
        QVERIFY(pngs > 0);

        // Again: nothing new. A different file of one name: the avatar goes beside it.
        const QString first =
            QString::fromStdString(picture_file_name(avatars[0].first, avatars[0].second, a.id, 1));
        QFile changed(folder.filePath(first));
        // Appending one byte keeps the name but makes the content differ from the avatar.
        QVERIFY(changed.open(QIODevice::Append));
        changed.write("x");
        changed.close();
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() == 2 && !save_running(), wait_ms);
        // The changed file makes one avatar count as saved, and the other shown - 1 are skipped as
        // already present.
        QCOMPARE(reports.back().section('\n', 0, 0),
                 name("已保存 1 张，跳过 %1 张，失败 0 张").arg(shown - 1));
        const QFileInfo info(first);
        // The avatar lands beside the changed file, for example a.png becomes "a (2).png".
        QVERIFY(read(folder.filePath(info.completeBaseName() + " (2)." + info.suffix()))
                    .toStdString() == avatars[0].second);
        // The folder dialog opened at the last folder used.
        QCOMPARE(offered.size(), 2);
        // The first dialog opened at the desktop; the second opened at the folder chosen the first
        // time.
        QCOMPARE(offered[0], home->desktop());
        QCOMPARE(offered[1], target->path());
    }

    void the_whole_album_arrives_in_page_order_on_one_connection() {
        const int n = telling_slot();
        const demo::Album a = album_of(n);
        const auto avatars = album_avatars(a);
        // Clearing the log leaves only this save's requests to compare.
        site->clear_request_log();
        QMenu* menu = window->open_grid_menu(n, window->mapToGlobal(QPoint(200, 100)));
        action(menu, "保存整个相册(&A)…")->trigger();
        QVERIFY(window->save_panel()->isVisible());
        wait_report();
        QCOMPARE(reports.back().section('\n', 0, 0),
                 name("已保存 %1 张，跳过 0 张，失败 0 张").arg(avatars.size()));

        // The expected requests: every page of the album in order, then every avatar in order.
        std::vector<std::string> wanted;
        for (int p = 1; p <= a.page_count(); ++p)
            wanted.push_back(demo::album_page_path(a, p));
        for (const auto& avatar : avatars)
            wanted.push_back(avatar.first);
        std::vector<std::string> asked;
        const auto requests = site->requests();
        // Every request must share the first one's connection and run with one in flight, so none
        // were made in parallel.
        for (const demo::LoggedRequest& r : requests) {
            asked.push_back(r.target);
            QCOMPARE(r.connection, requests.front().connection);
            QCOMPARE(r.in_flight, 1);
        }
        // An exact match also rules out repeated or extra requests.
        QVERIFY(asked == wanted);

        // A whole album is saved into a subfolder named from its title and path.
        const QDir folder(
            QDir(target->path())
                .filePath(QString::fromStdString(album_folder_name(a.title, demo::album_path(a)))));
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).size(),
                 static_cast<qsizetype>(avatars.size()));
        for (std::size_t k = 0; k < avatars.size(); ++k) {
            const QString file = QString::fromStdString(
                picture_file_name(avatars[k].first, avatars[k].second, a.id, 0));
            QVERIFY2(read(folder.filePath(file)).toStdString() == avatars[k].second,
                     qPrintable(file));
        }
        QVERIFY(window->save_panel()->isHidden());

        // A second run writes nothing new.
        menu = window->open_grid_menu(n, window->mapToGlobal(QPoint(200, 100)));
        action(menu, "保存整个相册(&A)…")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() == 2 && !save_running(), wait_ms);
        QCOMPARE(reports.back().section('\n', 0, 0),
                 name("已保存 0 张，跳过 %1 张，失败 0 张").arg(avatars.size()));
    }

    void browsing_goes_on_while_saving_and_one_save_at_a_time() {
        const int n = telling_slot();
        open_album(n);
        // The delay keeps the save running while the test does other things.
        site->set_delay_ms(30);
        window->save_whole_album(listed_album(n - 1), browser().list_entry(n).title);
        // A message with "/" is the progress text, for example "保存 3 /", so the save has begun.
        QTRY_VERIFY_WITH_TIMEOUT(window->save_panel()->message().contains("/"), wait_ms);
        QVERIFY(window->where_label()->text().contains(name("保存 ")));

        // A second save is refused with a word; list and album loads run beside it.
        window->save_album_page();
        window->save_whole_album(listed_album(0), {});
        QCOMPARE(messages.size(), 2);
        QVERIFY(messages[0].contains(name("正在保存")));
        QTest::mouseClick(window->findChild<PictureButton*>(name("下一页")), Qt::LeftButton);
        // The list's next page loads while the save keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(list_page() == 2 && browser().list_page_load().items > 0, wait_ms);
        QVERIFY(save_running());
        wait_report();
        // Either every image was saved or the report mentions skipped files.
        QVERIFY(reports.back().startsWith(name("已保存 %1 张").arg(album_of(n).image_count())) ||
                reports.back().contains(name("跳过")));
        // The refused saves made messages, not reports, so there is exactly one report.
        QCOMPARE(reports.size(), 1);
        QVERIFY(!reports.back().contains(name("停止")));
    }

    void closing_while_saving_asks_first_and_goes_on_by_default() {
        const int n = telling_slot();
        open_album(n);
        site->set_delay_ms(60);
        window->save_whole_album(listed_album(n - 1), browser().list_entry(n).title);
        QTRY_VERIFY_WITH_TIMEOUT(window->save_panel()->message().contains("/"), wait_ms);
        QStringList asked;
        bool stop = false;
        // The stub records each question and answers with the current value of stop.
        set_confirm_dialog([&](QWidget*, const QString& text) {
            asked << text;
            return stop;
        });
        // Esc: asked, and by default the save goes on with the window open.
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(asked, QStringList{name("保存还没完成，要停止并退出吗？")});
        QVERIFY(window && window->isVisible());
        QVERIFY(save_running());
        // The user's word: the save stops and the window goes.
        stop = true;
        // The second close is asked again, this time answered true.
        window->close();
        QCOMPARE(asked.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!save_running(), wait_ms);
        // The window may already be deleted, which makes the QPointer null, or it may only be
        // hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), wait_ms);
    }

    void stopping_leaves_whole_files_only() {
        const int n = telling_slot();
        const demo::Album a = album_of(n);
        site->set_delay_ms(60);
        window->save_whole_album(listed_album(n - 1), browser().list_entry(n).title);
        // Waits until the progress reaches the third picture, so at least two pictures are written
        // before the stop.
        QTRY_VERIFY_WITH_TIMEOUT(window->save_panel()->message().startsWith(name("保存 3 /")),
                                 wait_ms);
        // The save panel's button stops the save.
        QTest::mouseClick(window->save_panel()->button(), Qt::LeftButton);
        wait_report();
        QVERIFY(reports.back().startsWith(name("保存已停止")));
        const QDir folder(
            QDir(target->path())
                .filePath(QString::fromStdString(album_folder_name(a.title, demo::album_path(a)))));
        const QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
        // Some files but not all: at least 3, and fewer than the album's image count.
        QVERIFY(left.size() >= 3 && left.size() < a.image_count());
        const auto avatars = album_avatars(a);
        // Every file left must equal the full bytes of some avatar; a file cut short would match
        // none of them.
        for (const QString& file : left) {
            bool whole = false;
            for (const auto& [path, bytes] : avatars)
                whole = whole || read(folder.filePath(file)).toStdString() == bytes;
            QVERIFY2(whole, qPrintable(file));
        }
    }

    void a_folder_that_takes_nothing_stops_the_save_with_a_word() {
        // The folder dialog now answers with a folder that cannot be written.
        chosen = read_only_folder(*target);
        open_album(1);
        window->save_album_page();
        wait_report();
        QVERIFY(reports.back().startsWith(name("无法写入文件夹")));
        // The stop comes after a single failed file.
        QVERIFY(reports.back().contains(name("失败 1 张")));
    }

    void single_save_names_the_bytes_own_format() {
        const int n = telling_slot();
        const demo::Album a = album_of(n);
        open_album(n);
        int png = 0;
        // Takes the first of the 12 slots whose bytes sniff as PNG.
        for (int k = 1; k <= 12 && png == 0; ++k)
            if (sniff_format(window->avatar_slot(k)->picture()) == PictureFormat::png)
                png = k;
        QVERIFY(png > 0);
        const QString folder = target->path();
        // The written name always ends in .png: "pick" becomes "pick.png", and "pick.jpg" becomes
        // "pick.jpg.png".
        for (const auto& [typed, written] :
             {std::pair{"pick", "pick.png"}, std::pair{"pick.jpg", "pick.jpg.png"}}) {
            // The stub logs each filter it is given and answers with the typed name inside the
            // target folder.
            set_save_dialog([&, typed = typed](QWidget*, const QString&, const QString&,
                                               const QString& filter) {
                offered << filter;
                return std::optional<QString>(folder + "/" + typed);
            });
            QTest::mousePress(window->avatar_slot(png), Qt::LeftButton);
            QVERIFY(window->preview());
            QTest::keyClick(window->preview(), Qt::Key_S, Qt::ControlModifier);
            // A successful save closes the preview.
            QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
            QVERIFY(read(folder + "/" + written).toStdString() ==
                    window->avatar_slot(png)->picture());
            QVERIFY(window->where_label()->text().contains(name("已保存")));
        }
        // The last filter offered follows the bytes' format, PNG.
        QCOMPARE(offered.back(), QStringLiteral("*.PNG"));
        // Nothing is written under the typed .jpg name.
        QVERIFY(!QFile::exists(folder + "/pick.jpg"));
    }

    void the_preview_steps_through_the_page() {
        open_album(1);
        QTest::mousePress(window->avatar_slot(2), Qt::LeftButton);
        PreviewWindow* preview = window->preview();
        QVERIFY(preview->large()->picture() == window->avatar_slot(2)->picture());
        // Right steps to the next slot and Left to the one before.
        QTest::keyClick(preview, Qt::Key_Right);
        QVERIFY(preview->large()->picture() == window->avatar_slot(3)->picture());
        QTest::keyClick(preview, Qt::Key_Left);
        QTest::keyClick(preview, Qt::Key_Left);
        QVERIFY(preview->large()->picture() == window->avatar_slot(1)->picture());
        QTest::keyClick(preview, Qt::Key_Left); // the first stays
        QVERIFY(preview->large()->picture() == window->avatar_slot(1)->picture());
    }
};

// Builds the application, runs every private slot as a test with init and cleanup around each, and
// returns the result.
QTEST_MAIN(ManyAvatarsTest)
#include "many_avatars_test.moc"
