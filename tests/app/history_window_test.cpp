// What the window remembers, against the in-process demo site: back and
// forward through this run's places (keys and the mouse's buttons), the 最近
// page, the searches offered again, the marks of albums opened and pictures
// saved before, and a private run that writes nothing.

#include "app/favourite_actions.h"
#include "app/main_window.h"
#include "net/origins.h"
#include "scripted_site.h"
#include "tests/support/browsing.h"
#include "toolkit/dialogs.h"
#include "tools/demo-site/catalogue.h"
#include "tools/demo-site/demo_site.h"
#include "window_test.h"
#include "work/workers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCryptographicHash>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace lumikko;
using namespace lumikko::testing;

namespace {

// The store's file and its write-ahead log, byte for byte.
QByteArray file_hash(const QString& path) {
    // Hashes the store file and then its "-wal" file with SHA-256, so two results match only when
    // both files match. A part that cannot be opened adds nothing, so a missing log hashes the
    // same as an empty one.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& part : {path, path + QStringLiteral("-wal")}) {
        QFile file(part);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

// An album listed on page `page` of the hot list whose first page holds more
// avatars than the slots: its grid slot (1..18).
int long_album_slot(int page) {
    // Looks at no more than the first 18 ids listed for that page, called with an empty first
    // argument. It returns the 1-based slot of the first album with more than 12 images on its
    // first page and at least two pages; if ids[4] is the first such album, it returns 5.
    const std::vector<int> ids = demo::list_album_ids({}, page);
    for (std::size_t k = 0; k < ids.size() && k < 18; ++k) {
        const demo::Album a = demo::album(ids[k]);
        if (a.images_per_page[0] > 12 && a.page_count() >= 2)
            return static_cast<int>(k) + 1;
    }
    // 0 means no album on the page qualified, which the caller must check before using the slot.
    return 0;
}

} // namespace

// initTestCase starts one demo site, which serves every test until cleanupTestCase. Each test
// function gets a fresh temporary store and a new window from init, and cleanup closes both.
class HistoryWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<demo::DemoSite> site;
    // Recreated in every init, so each test's store starts in a new, empty directory.
    std::unique_ptr<QTemporaryDir> dir;
    // A QPointer reads null once the window is destroyed, so a window deleted early leaves no
    // dangling pointer.
    QPointer<MainWindow> window;

    // Valid only after init has created dir.
    QString database() const { return dir->filePath(QStringLiteral("favourites.sqlite")); }

    void open_window() {
        window = new MainWindow(false);
        window->show();
        window->activateWindow();
        // The key helper sends to the focus widget, so the test waits until this window is active
        // and fails after wait_ms.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == window, wait_ms);
    }

    void key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Goes where a real key press would go, and falls back to the window when no widget has
        // focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        QTest::keyClick(target, key, mods);
    }

    void wait_loaded() {
        // Polls until nothing is busy and neither view is loading. processEvents then lets the
        // updates queued by the finished load run before the checks read the window.
        QTRY_VERIFY_WITH_TIMEOUT(
            idle() && !browser().loading(View::list) && !browser().loading(View::album), wait_ms);
        QCoreApplication::processEvents();
    }

    void load_hot_list() {
        browser().reload(View::list);
        wait_loaded();
        // A full grid of 18 is also the most slots that long_album_slot scans.
        QCOMPARE(thumbnails_shown(), 18);
    }

private Q_SLOTS:
    void initTestCase() {
        set_up_program();
        site = std::make_unique<demo::DemoSite>();
        // A positive result means the site is serving; its origin is handed to use_site in every
        // init.
        QVERIFY(site->start() > 0);
    }

    void init() {
        // The store must open with an empty message and private mode must be off before the window
        // is built, so the window starts with a history that writes.
        use_site(site->origin());
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(open_favourites(database()).isEmpty());
        user_history().set_private(false);
        open_window();
    }

    void cleanup() {
        // The window ends before the store is closed.
        end_window(window);
        favourites().close();
    }

    void cleanupTestCase() { site.reset(); }

    void back_and_forward_restore_each_place_as_it_was_left() {
        load_hot_list();
        key(Qt::Key_PageDown);
        wait_loaded();
        const int slot = long_album_slot(2);
        QVERIFY2(slot > 0, "the demo site lists no long album on page 2");
        window->grid_slot(slot)->setFocus();
        key(Qt::Key_Return);
        wait_loaded();
        const Text album = album_url();
        key(Qt::Key_PageDown); // the rest of page 1
        wait_loaded();
        key(Qt::Key_PageDown); // page 2
        wait_loaded();
        QCOMPARE(album_page(), 2);

        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int tab;
            int list_page, album_page, album_part;
            int focused; // 1-based on the grid; 0 for none looked at
        };
        // Each row is one Alt+arrow press and where the window must then be. Going back from album
        // page 2, the places are the second part of page 1 (album_part 1), the start of page 1,
        // grid page 2 with the opened slot focused, and grid page 1. At the first place a further
        // Back stays put, and two Forwards retrace the route.
        const Step steps[] = {
            {Qt::Key_Left, Qt::AltModifier, tab_page::album, 2, 1, 1, 0},
            {Qt::Key_Left, Qt::AltModifier, tab_page::album, 2, 1, 0, 0},
            {Qt::Key_Left, Qt::AltModifier, tab_page::grid, 2, 1, 0, slot},
            {Qt::Key_Left, Qt::AltModifier, tab_page::grid, 1, 1, 0, 0},
            {Qt::Key_Left, Qt::AltModifier, tab_page::grid, 1, 1, 0, 0}, // the first: stays
            {Qt::Key_Right, Qt::AltModifier, tab_page::grid, 2, 1, 0, slot},
            {Qt::Key_Right, Qt::AltModifier, tab_page::album, 2, 1, 0, 0},
        };
        for (const Step& s : steps) {
            key(s.key, s.mods);
            wait_loaded();
            QCOMPARE(window->tabs()->current_page(), s.tab);
            QCOMPARE(list_page(), s.list_page);
            // The album's URL, page and part are checked only while the album tab shows.
            if (s.tab == tab_page::album) {
                QCOMPARE(album_url(), album);
                QCOMPARE(album_page(), s.album_page);
                QCOMPARE(browser().album_place().album_part, s.album_part);
            }
            if (s.focused > 0)
                QCOMPARE(QApplication::focusWidget(), window->grid_slot(s.focused));
        }

        // A new act after going back drops the places ahead; the mouse's back button walks too.
        window->avatar_slot(1)->setFocus();
        // After Backspace, PageDown on the grid reaches list page 3. This new act discards the
        // places ahead, so Alt+Right must leave the list at page 3.
        key(Qt::Key_Backspace);
        window->grid_slot(1)->setFocus();
        key(Qt::Key_PageDown);
        wait_loaded();
        QCOMPARE(list_page(), 3);
        key(Qt::Key_Right, Qt::AltModifier);
        wait_loaded();
        QCOMPARE(list_page(), 3);
        // The mouse's back button on a grid slot walks back one place, here to the album tab.
        QTest::mousePress(window->grid_slot(4), Qt::BackButton);
        wait_loaded();
        QCOMPARE(window->tabs()->current_page(), tab_page::album);

        // Alt+Home: page 1 of the hot list from anywhere.
        key(Qt::Key_Home, Qt::AltModifier);
        wait_loaded();
        QCOMPARE(window->tabs()->current_page(), tab_page::grid);
        // A default ListPlace is what Alt+Home must restore.
        QCOMPARE(browser().list_place(), ListPlace{});
    }

    void the_recent_page_opens_albums_where_they_were_left() {
        load_hot_list();
        const Text first = listed_album(0);
        window->open_listed(1);
        wait_loaded();
        window->open_listed(2);
        wait_loaded();
        // Turns pages until act refuses, leaving the second album on its last page, which the
        // recent entry must report.
        while (browser().act(View::album, TurnPage{1}))
            wait_loaded();
        const int left_at = album_page();
        const Text second = album_url();
        key(Qt::Key_Backspace);
        // The grid marks the albums opened.
        QVERIFY(window->grid_slot(1)->seen() && window->grid_slot(2)->seen());
        QVERIFY(!window->grid_slot(3)->seen());

        key(Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(window->tabs()->current_page(), tab_page::recent);
        wait_loaded();
        // Recent slot 1 holds the latest album, with left_at in its tooltip. Slot 3 is hidden
        // because only two albums were opened.
        QVERIFY(window->recent_slot(1)->toolTip().contains(name("第 %1 页").arg(left_at)));
        QVERIFY(!window->recent_slot(1)->image().isNull());
        QVERIFY(window->recent_slot(3)->isHidden());
        QTest::mousePress(window->recent_slot(1), Qt::LeftButton);
        wait_loaded();
        QCOMPARE(album_url(), second);
        QCOMPARE(album_page(), left_at);
        QCOMPARE(user_history().recent_count(), 2);
        // On recent page 1, the second entry is the album opened first, compared by its base URL.
        QCOMPARE(user_history().recent_page(1)[1].album_url, album_base_url(first));

        // 清除历史 asks first; no leaves everything.
        bool asked = false;
        // The comma expression records that the dialog was asked and then declines, so the history
        // must keep both entries.
        set_confirm_dialog([&](QWidget*, const QString&) { return asked = true, false; });
        window->tabs()->set_current_page(tab_page::recent);
        QMenu* menu = window->open_recent_menu(window->mapToGlobal(QPoint(300, 300)));
        // The first action of the menu is taken to be the clear command.
        menu->actions().first()->trigger();
        menu->close();
        QVERIFY(asked);
        QCOMPARE(user_history().recent_count(), 2);
        // Accepting the dialog this time must empty the history and hide the slots.
        set_confirm_dialog([](QWidget*, const QString&) { return true; });
        menu = window->open_recent_menu(window->mapToGlobal(QPoint(300, 300)));
        menu->actions().first()->trigger();
        menu->close();
        QCOMPARE(user_history().recent_count(), 0);
        QVERIFY(window->recent_slot(1)->isHidden());
    }

    void searches_are_offered_again_and_delete_drops_one() {
        window->tabs()->set_current_page(tab_page::tags);
        for (const char* words : {"猫", "狗", "猫咪"}) {
            window->search_box()->setText(name(words));
            window->choose_list(search_button);
            wait_loaded();
        }
        QCompleter* completer = window->search_box()->completer();
        QVERIFY(completer);
        QCOMPARE(completer->model()->rowCount(), 3);
        // Row 0 holds the latest search, 猫咪, which shows the newest entry comes first.
        QCOMPARE(completer->model()->index(0, 0).data().toString(), name("猫咪"));
        // Typing offers what contains it; Delete on the highlighted one forgets it.
        completer->setCompletionPrefix(name("猫"));
        completer->complete();
        QAbstractItemView* popup = completer->popup();
        popup->setCurrentIndex(completer->completionModel()->index(0, 0));
        QTest::keyClick(popup, Qt::Key_Delete);
        QCOMPARE(completer->model()->rowCount(), 2);
        const std::vector<Text> kept = user_history().searches();
        QCOMPARE(kept.size(), std::size_t{2});
        QVERIFY(std::find(kept.begin(), kept.end(), Text("猫咪")) == kept.end());
    }

    void a_saved_avatar_is_marked_and_a_private_run_writes_nothing() {
        load_hot_list();
        window->open_listed(1);
        wait_loaded();
        QVERIFY(!window->avatar_slot(2)->saved());
        int saves = 0;
        // The stub never prompts and returns a new path in the test directory on each call:
        // saved1, saved2, and so on.
        set_save_dialog([this, &saves](QWidget*, const QString&, const QString&, const QString&) {
            return std::optional<QString>(dir->filePath(QStringLiteral("saved%1").arg(++saves)));
        });
        window->avatar_slot(2)->setFocus();
        key(Qt::Key_S, Qt::ControlModifier);
        // The save finishes asynchronously, so the test polls for the mark.
        QTRY_VERIFY_WITH_TIMEOUT(window->avatar_slot(2)->saved(), wait_ms);
        QVERIFY(!window->avatar_slot(3)->saved());

        // Private: nothing of the run reaches the file, byte for byte.
        user_history().set_private(true);
        key(Qt::Key_Backspace);
        // The hash is taken after private mode is on, so every later act must leave the store and
        // its log byte-for-byte unchanged.
        const QByteArray before = file_hash(database());
        window->open_listed(3);
        wait_loaded();
        window->avatar_slot(3)->setFocus();
        key(Qt::Key_S, Qt::ControlModifier);
        window->tabs()->set_current_page(tab_page::tags);
        window->search_box()->setText(name("私密"));
        window->choose_list(search_button);
        wait_loaded();
        // A save in private mode leaves no mark, and the search adds nothing.
        QVERIFY(!window->avatar_slot(3)->saved());
        QCOMPARE(file_hash(database()), before);
        // Only the album opened before private mode is still counted.
        QCOMPARE(user_history().recent_count(), 1);
    }
};

// QTEST_MAIN builds the QApplication and runs the private slots, wrapping each test function in
// init and cleanup.
QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
