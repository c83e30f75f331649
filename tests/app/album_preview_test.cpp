// Navigation buttons, albums and the preview, against a scripted site.

#include "app/main_window.h"
#include "app/preview_window.h"
#include "scripted_site.h"
#include "tests/support/browsing.h"
#include "toolkit/dialogs.h"
#include "tools/demo-site/hostile_makers.h"
#include "window_test.h"
#include "work/workers.h"

#include <QApplication>
#include <QClipboard>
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

struct AlbumFixture {
    std::vector<std::string> sources, pictures;
};

// Serves page `page` of album `stem` with n pictures (an empty entry in
// `empty_at` gives an empty source), in an album of `pages` pages.
AlbumFixture serve_album(ScriptedSite& site, const std::string& stem, int page, int n, int pages,
                         std::vector<int> empty_at = {}, int picture_delay_ms = 0) {
    AlbumFixture f;
    for (int k = 1; k <= n; ++k) {
        if (std::find(empty_at.begin(), empty_at.end(), k) != empty_at.end()) {
            f.sources.emplace_back();
            f.pictures.emplace_back();
            continue;
        }
        const std::string path =
            stem + "/p" + std::to_string(page) + "-" + std::to_string(k) + ".png";
        f.sources.push_back(site.origin() + path);
        f.pictures.push_back(
            png_picture(150 + k, 140 + page, 0x0a0b0cu * static_cast<unsigned>(k + page)));
        site.set(path, {f.pictures.back(), 200, picture_delay_ms, "image/png"});
    }
    site.set(stem + "_" + std::to_string(page) + ".html", {album_page_html(f.sources, pages)});
    return f;
}

} // namespace

class AlbumPreviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedSite> site;
    QPointer<MainWindow> window;
    std::unique_ptr<TestHome> home;

    MainWindow* open_window() {
        window = new MainWindow(false);
        window->show();
        return window;
    }

    PictureButton* button(const char* utf8) {
        return window->findChild<PictureButton*>(name(utf8));
    }

    // A list page whose album links are the given stems + ".html".
    void load_list(const std::vector<std::string>& stems) {
        serve_hot_list(*site, stems);
        browser().reload(View::list);
        QTRY_VERIFY_WITH_TIMEOUT(albums_listed() == static_cast<int>(stems.size()) && idle(),
                                 wait_ms);
    }

    void press_thumbnail(int n) { QTest::mousePress(window->grid_slot(n), Qt::LeftButton); }

    // The slotful `part` of the page's pictures (0: the first twelve) in the slots.
    void wait_album(const AlbumFixture& f, int part = 0) {
        const int first = part * 12;
        const int last = std::min<int>(12, static_cast<int>(f.pictures.size()) - first);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCoreApplication::processEvents();
        for (int k = 1; k <= last; ++k)
            QVERIFY2(window->avatar_slot(k)->picture() == f.pictures[first + k - 1],
                     qPrintable(QString::number(k)));
        for (int k = last + 1; k <= 12; ++k)
            QVERIFY(window->avatar_slot(k)->picture().empty());
    }

    PreviewWindow* open_preview_of(int k) {
        QTest::mousePress(window->avatar_slot(k), Qt::LeftButton);
        return window->preview();
    }

private Q_SLOTS:
    void initTestCase() { set_up_program(); }

    void init() {
        home = std::make_unique<TestHome>();
        site = std::make_unique<ScriptedSite>();
        use_site(site->origin());
        open_window();
    }

    void cleanup() {
        end_window(window);
        site.reset();
    }

    void navigation_buttons_request_their_first_page() {
        struct Case {
            const char* control;
            const char* typed;
            std::string target;
        };
        const std::vector<Case> cases = {
            {"按钮1", nullptr, "/qqtouxiang/t/%E5%B0%8F%E6%B8%85%E6%96%B0/1"},
            {"按钮11", nullptr, "/qqtouxiang/good//1"},
            {"按钮13", "搜索", "/qqtouxiang/s/%E6%90%9C%E7%B4%A2/1"},
            {"按钮13", "", "/qqtouxiang/s//1"},
            {"按钮13", "ab", "/qqtouxiang/s/%61%62/1"},
            {"按钮13", "a b", "/qqtouxiang/s/%61%20%62/1"},
            {"漫画按钮6", nullptr, "/qqtouxiang/s/%E7%83%AD%E9%97%A8/1"},
            {"漫画按钮1", nullptr, "/qqtouxiang/t/%E7%94%B7%E7%94%9F/1"},
        };
        auto* box = window->findChild<QLineEdit*>(name("编辑框1"));
        QCOMPARE(box->text(), name("搜索"));
        for (const Case& c : cases) {
            site->clear_requests();
            if (c.typed)
                box->setText(name(c.typed));
            QTest::mouseClick(button(c.control), Qt::LeftButton);
            QCOMPARE(list_page(), 1);
            QCOMPARE(list_url(), site->origin() + c.target);
            QTRY_VERIFY_WITH_TIMEOUT(site->count(c.target) == 1, wait_ms);
            QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        }

        // Paging then stays within the chosen tag.
        std::vector<std::string> thumbs(18, site->origin() + "/t.png"),
            links(18, site->origin() + "/a.html");
        site->set("/t.png", {png_picture(10, 10, 0xff0000), 200, 0, "image/png"});
        site->set("/qqtouxiang/t/%E4%BC%A4%E6%84%9F/1", {list_page_html(thumbs, links)});
        QTest::mouseClick(button("按钮2"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(button("下一页")->isEnabled(), wait_ms);
        site->clear_requests();
        QTest::mouseClick(button("下一页"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(site->count("/qqtouxiang/t/%E4%BC%A4%E6%84%9F/2") == 1, wait_ms);
    }

    void side_bar_switches_pages() {
        QTest::mouseClick(button("漫画按钮7"), Qt::LeftButton);
        QCOMPARE(window->tabs()->current_page(), 2);
        QTest::mousePress(window->findChild<TransparentLabel*>(name("透明标签3")), Qt::LeftButton);
        QCOMPARE(window->tabs()->current_page(), 0);
        QVERIFY(site->requests().empty());
    }

    void album_pages_and_paging_buttons() {
        load_list({"/album/P"});
        const AlbumFixture p1 = serve_album(*site, "/album/P", 1, 15, 3);
        const AlbumFixture p2 = serve_album(*site, "/album/P", 2, 5, 3, {2});
        const AlbumFixture p3 = serve_album(*site, "/album/P", 3, 12, 3);

        press_thumbnail(1);
        QCOMPARE(window->tabs()->current_page(), 1);
        wait_album(p1); // fifteen found, the first twelve shown
        QCOMPARE(album_url(), site->origin() + "/album/P");
        QCOMPARE(album_page_count(), 3);
        QVERIFY(button("图形按钮3")->isHidden());
        QVERIFY(!button("图形按钮4")->isHidden());
        QCOMPARE(site->count("/album/P/p1-13.png"), 0);
        // The side bar's label is narrow: its tooltip says it whole.
        QVERIFY(window->where_label()->toolTip().contains(name("第 1 / 3 页 1–12")));

        // 下一页 shows the rest of a long page before the next page, and 上一页 goes back the
        // same way.
        struct Step {
            const char* click;
            int page, part;
            bool previous_shown, next_shown;
            const AlbumFixture* pictures;
            const char* where; // what the side bar says of the page
        };
        const std::vector<Step> steps = {
            {"图形按钮4", 1, 1, true, true, &p1, "第 1 / 3 页 13–15"},
            {"图形按钮4", 2, 0, true, true, &p2, "第 2 / 3 页"},
            {"图形按钮4", 3, 0, true, false, &p3, "第 3 / 3 页"},
            {"图形按钮3", 2, 0, true, true, &p2, "第 2 / 3 页"},
            {"图形按钮3", 1, 1, true, true, &p1, "第 1 / 3 页 13–15"},
            {"图形按钮3", 1, 0, false, true, &p1, "第 1 / 3 页 1–12"},
        };
        for (const Step& s : steps) {
            QTest::mouseClick(button(s.click), Qt::LeftButton);
            QCOMPARE(album_page(), s.page);
            wait_album(*s.pictures, s.part); // page 2: an empty source keeps slot 2 empty
            QCOMPARE(browser().album_place().album_part, s.part);
            QCOMPARE(!button("图形按钮3")->isHidden(), s.previous_shown);
            QCOMPARE(!button("图形按钮4")->isHidden(), s.next_shown);
            QCOMPARE(album_page_count(), 3);
            QVERIFY2(window->where_label()->toolTip().contains(name(s.where) + u'\n'),
                     qPrintable(window->where_label()->toolTip()));
        }
        QCOMPARE(site->count("/album/P_2.html"), 2);
        QCOMPARE(site->count("/album/P/p1-13.png"), 2);
    }

    void a_new_album_starts_at_page_one() {
        load_list({"/album/A", "/album/B"});
        serve_album(*site, "/album/A", 1, 3, 2);
        const AlbumFixture a2 = serve_album(*site, "/album/A", 2, 3, 2);
        const AlbumFixture b1 = serve_album(*site, "/album/B", 1, 4, 1);
        press_thumbnail(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && album_page_count() == 2, wait_ms);
        QTest::mouseClick(button("图形按钮4"), Qt::LeftButton);
        wait_album(a2);

        press_thumbnail(2);
        QCOMPARE(album_page(), 1);
        wait_album(b1);
        QCOMPARE(album_page_count(), 1);
        QVERIFY(button("图形按钮3")->isHidden());
        QVERIFY(button("图形按钮4")->isHidden());
    }

    void missing_list_item_gives_an_empty_album() {
        load_list({"/album/A"});
        press_thumbnail(18);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), wait_ms);
        QCoreApplication::processEvents();
        QCOMPARE(window->tabs()->current_page(), 1);
        for (int k = 1; k <= 12; ++k)
            QVERIFY(window->avatar_slot(k)->picture().empty());
        QVERIFY(button("图形按钮3")->isHidden());
        QVERIFY(button("图形按钮4")->isHidden());
        QCOMPARE(album_page_count(), 1);
    }

    void the_newer_album_load_wins() {
        load_list({"/album/Slow", "/album/Fast"});
        serve_album(*site, "/album/Slow", 1, 12, 1, {}, 250);
        const AlbumFixture fast = serve_album(*site, "/album/Fast", 1, 6, 1);
        press_thumbnail(1);
        QTRY_VERIFY_WITH_TIMEOUT(site->count("/album/Slow/p1-1.png") == 1, wait_ms);
        press_thumbnail(2);
        wait_album(fast);
        QTest::qWait(800); // the slow album's pictures would have arrived by now
        wait_album(fast);
        QCOMPARE(album_url(), site->origin() + "/album/Fast");
    }

    void preview_opens_over_the_main_window() {
        window->move(100, 100);
        // Before any album: the sample picture.
        PreviewWindow* preview = open_preview_of(3);
        QVERIFY(preview);
        QCOMPARE(preview->pos(), QPoint(284, 261));
        QCOMPARE(preview->size(), QSize(380, 250));
        QVERIFY(!window->mask()->isHidden());
        QVERIFY(preview->large()->picture() == window->avatar_slot(3)->picture());
        // The smaller box shows what the larger one does, without a copy of the
        // bytes, once a worker has decoded them.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->small()->image().isNull(), wait_ms);
        QCOMPARE(preview->large()->image().size(), QSize(160, 160));
        QVERIFY(preview->small()->picture().empty());
        QCOMPARE(preview->large()->size(), QSize(160, 160));
        QCOMPARE(preview->small()->size(), QSize(100, 100));

        // A press on the masked main window brings the preview forward.
        window->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window.data(), wait_ms);
        QTest::mousePress(window->mask(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), preview, wait_ms);

        // The second small button does nothing; Esc closes and the mask goes.
        QTest::mouseClick(preview->findChild<PictureButton*>(name("图形按钮2")), Qt::LeftButton);
        QVERIFY(window->preview());
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
        QVERIFY(window->mask()->isHidden());

        // An empty slot opens nothing.
        window->avatar_slot(5)->set_picture({}, {});
        QVERIFY(!open_preview_of(5));
        QVERIFY(window->mask()->isHidden());
    }

    void saving_a_picture() {
        preview_clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 8)); };
        const QString folder = home->desktop();
        const Bytes picture = window->avatar_slot(1)->picture();

        // Cancel: nothing written, preview and mask stay.
        QString offered_folder, offered_name, offered_filter;
        set_save_dialog([&](QWidget*, const QString& f, const QString& n, const QString& filter) {
            offered_folder = f;
            offered_name = n;
            offered_filter = filter;
            return std::optional<QString>();
        });
        PreviewWindow* preview = open_preview_of(1);
        QTest::mouseClick(preview->findChild<PictureButton*>(name("图形按钮3")), Qt::LeftButton);
        QCOMPARE(offered_name, QStringLiteral("Tobrin2024398"));
        QCOMPARE(offered_folder, folder);
        QCOMPARE(offered_filter, QStringLiteral("*.JPG"));
        QVERIFY(window->preview());
        QVERIFY(!window->mask()->isHidden());

        // "a.jpg" writes a.jpg.jpg with the bytes unchanged, then the preview closes.
        set_save_dialog([&](QWidget*, const QString& f, const QString&, const QString&) {
            return std::optional<QString>(f + "/a.jpg");
        });
        QTest::mouseClick(preview->findChild<PictureButton*>(name("图形按钮3")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
        QVERIFY(window->mask()->isHidden());
        QFile written(folder + "/a.jpg.jpg");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().toStdString() == picture);
        QVERIFY(!QFile::exists(folder + "/a.jpg"));
    }

    void an_existing_file_is_replaced_only_when_confirmed() {
        const QString target = home->desktop() + "/X.jpg";
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // 否 goes back to the dialog, where a cancel ends it.
        int shown = 0;
        set_save_dialog([&](QWidget*, const QString& f, const QString&, const QString&) {
            return ++shown % 2 == 1 ? std::optional<QString>(f + "/X") : std::nullopt;
        });
        QStringList asked;
        bool answer = false;
        set_confirm_dialog([&](QWidget*, const QString& text) {
            asked << text;
            return answer;
        });

        PreviewWindow* preview = open_preview_of(2);
        QTest::mouseClick(preview->findChild<PictureButton*>(name("图形按钮3")), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(shown, 2);
        QVERIFY(asked[0].contains("X.jpg"));
        QVERIFY(window->preview());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        old.close();

        answer = true;
        QTest::mouseClick(preview->findChild<PictureButton*>(name("图形按钮3")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QVERIFY(old.readAll().toStdString() == window->avatar_slot(2)->picture());
    }

    void a_failed_write_is_reported_and_the_preview_stays() {
        // A folder that cannot exist: its parent is a plain file (root ignores permissions).
        const QString blocker = home->desktop() + "/plain-file";
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        set_save_dialog([&](QWidget*, const QString&, const QString&, const QString&) {
            return std::optional<QString>(blocker + "/avatar");
        });
        QStringList told;
        set_message_dialog([&](QWidget*, const QString& text) { told << text; });

        PreviewWindow* preview = open_preview_of(4);
        QTest::mouseClick(preview->findChild<PictureButton*>(name("图形按钮3")), Qt::LeftButton);
        // Told once the worker's write has failed.
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, wait_ms);
        QVERIFY(told[0].contains("avatar.jpg"));
        QVERIFY(window->preview());
        QVERIFY(!window->mask()->isHidden());
    }

    // A slot's save writes its file on a worker: the bytes as they are, the word
    // in the side bar once written, a refused folder told. A second save of a
    // file still being written is refused, so nothing is written twice at once
    // nor replaced without a question; once written, replacing it is asked about.
    void a_slots_save_writes_on_a_worker_once() {
        const QString desktop = home->desktop();
        const QString blocker = desktop + "/plain-file"; // a folder that cannot be made
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        QStringList answers; // what the save dialog answers, in turn; then a cancel
        int dialogs = 0;
        set_save_dialog([&](QWidget*, const QString&, const QString&, const QString&) {
            ++dialogs;
            return answers.isEmpty() ? std::nullopt : std::optional<QString>(answers.takeFirst());
        });
        QStringList told, asked;
        set_message_dialog([&](QWidget*, const QString& text) { told << text; });
        set_confirm_dialog([&](QWidget*, const QString& text) {
            asked << text;
            return true;
        });
        const auto save_slot = [&](int k) {
            QMenu* menu = window->open_avatar_menu(k, QPoint(10, 10));
            QVERIFY(menu);
            for (QAction* action : menu->actions())
                if (action->text() == name("保存图片(&S)…"))
                    action->trigger();
            menu->close();
        };
        // The side bar's words, whole.
        const auto where = [&] { return window->where_label()->toolTip(); };
        const Bytes picture = window->avatar_slot(3)->picture();
        QVERIFY(!picture.empty());

        // Twice at once: the second finds the first still being written.
        answers = {desktop + "/twice", desktop + "/twice"};
        save_slot(3);
        save_slot(3);
        QCOMPARE(dialogs, 3); // the second asked again after being told, then was cancelled
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].contains(name("正在保存")) && told[0].contains("twice.jpg"));
        QVERIFY(asked.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(where().contains(name("已保存 twice.jpg")), wait_ms);
        QCOMPARE(QDir(desktop).entryList(QDir::Files),
                 QStringList({QStringLiteral("plain-file"), QStringLiteral("twice.jpg")}));
        const auto written = [&] {
            QFile file(desktop + "/twice.jpg");
            return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
        };
        QVERIFY(written() == picture);

        // Written, it is there: saving over it again is asked about, and done.
        const Bytes other = window->avatar_slot(4)->picture();
        QVERIFY(other != picture);
        answers = {desktop + "/twice"};
        save_slot(4);
        QCOMPARE(asked.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(written() == other, wait_ms);

        // A folder that takes no file: told, and nothing said to be saved.
        told.clear();
        answers = {blocker + "/avatar"};
        save_slot(5);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, wait_ms);
        QVERIFY(told[0].contains("avatar.jpg"));
        QVERIFY(!where().contains(name("avatar.jpg")));
        QVERIFY(!window->preview());
    }

    void copying_a_picture() {
        load_list({"/album/C"});
        serve_album(*site, "/album/C", 1, 2, 1);
        press_thumbnail(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !window->avatar_slot(2)->picture().empty(), wait_ms);
        QCoreApplication::processEvents();

        PreviewWindow* preview = open_preview_of(2);
        QTest::mouseClick(preview->findChild<PictureButton*>(name("图形按钮4")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
        QVERIFY(window->mask()->isHidden());
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(152, 141)); // the picture's own size, not 160x160

        // Bytes that are no picture copy nothing: the preview says so as soon as
        // its worker has tried them, and its copy button is disabled.
        QStringList told;
        set_message_dialog([&](QWidget*, const QString& text) { told << text; });
        window->avatar_slot(3)->set_picture(Bytes("not a picture"));
        preview = open_preview_of(3);
        QTRY_VERIFY_WITH_TIMEOUT(preview->findChild<QLabel*>(name("无法识别"))->isVisible(),
                                 wait_ms);
        QVERIFY(!preview->findChild<PictureButton*>(name("图形按钮4"))->isEnabled());
        QTest::mouseClick(preview->findChild<PictureButton*>(name("图形按钮4")), Qt::LeftButton);
        QTest::keyClick(preview, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(told.size(), 0);
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(152, 141));
    }

    // An avatar keeps its bytes for save and copy only while they decode and are
    // at most 4 MiB; else the preview fetches them again first.
    void avatars_not_kept_are_fetched_again_for_the_preview() {
        const std::string big = demo::heavy_jpeg(max_kept_picture_bytes + 1);
        const std::string small = png_picture(30, 30, 0x00ff00);
        const std::string garbage(2000, 'g');
        struct Case {
            std::string path, bytes;
            bool shows, kept;
        };
        const std::vector<Case> cases = {
            {"/av/big.jpg", big, true, false},
            {"/av/small.png", small, true, true},
            {"/av/garbage.jpg", garbage, false, false},
        };
        std::vector<std::string> sources;
        for (const Case& c : cases) {
            site->set(c.path, {c.bytes, 200, 0, "image/jpeg"});
            sources.push_back(site->origin() + c.path);
        }
        site->set("/album/H_1.html", {album_page_html(sources, 1)});
        load_list({"/album/H"});
        press_thumbnail(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !window->avatar_slot(2)->image().isNull(), wait_ms);
        QCoreApplication::processEvents();
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Canvas* slot = window->avatar_slot(static_cast<int>(k) + 1);
            const Case& c = cases[k];
            QVERIFY2(slot->image().isNull() != c.shows, c.path.c_str());
            QVERIFY2(slot->picture() == (c.kept ? c.bytes : std::string()), c.path.c_str());
            // Bytes that are no picture are not kept, not even as an address to fetch again.
            QVERIFY2(slot->source() == (c.kept || !c.shows ? std::string() : sources[k]),
                     c.path.c_str());
        }

        // The preview of the big one waits for its bytes, with the busy strip on the album.
        site->clear_requests();
        window->open_preview(1);
        QVERIFY(!window->preview());
        QVERIFY(window->tabs()->busy(1));
        QTRY_VERIFY_WITH_TIMEOUT(window->preview(), wait_ms);
        QCOMPARE(site->count("/av/big.jpg"), 1);
        QVERIFY(window->preview()->large()->picture() == big);
        QVERIFY(!window->preview()->large()->image().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!window->tabs()->busy(1), wait_ms);
        // Saved, they are the site's bytes.
        set_save_dialog([&](QWidget*, const QString& f, const QString&, const QString&) {
            return std::optional<QString>(f + "/big");
        });
        QTest::mouseClick(window->preview()->findChild<PictureButton*>(name("图形按钮3")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
        QFile written(home->desktop() + "/big.jpg");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().toStdString() == big);
        // The slot still keeps nothing; the bytes went with the preview.
        QVERIFY(window->avatar_slot(1)->picture().empty());

        // Bytes that were no picture open nothing and are not asked for again.
        const int garbage_asked = site->count("/av/garbage.jpg");
        window->open_preview(3);
        QCoreApplication::processEvents();
        QVERIFY(!window->preview());
        QVERIFY(!window->tabs()->busy(1));
        QCOMPARE(site->count("/av/garbage.jpg"), garbage_asked);

        // Gone from the site by now: the user is told, and nothing opens.
        QStringList told;
        set_message_dialog([&](QWidget*, const QString& text) { told << text; });
        site->set("/av/big.jpg", {"gone", 404});
        window->open_preview(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !window->tabs()->busy(1), wait_ms);
        QCOMPARE(told.size(), 1);
        QVERIFY(!window->preview());

        // The slot shows another picture by the time the bytes come: they open nothing.
        site->set("/av/big.jpg", {big, 200, 300, "image/jpeg"});
        window->open_preview(1);
        window->avatar_slot(1)->set_picture(Bytes(small));
        QTRY_VERIFY_WITH_TIMEOUT(idle() && !window->tabs()->busy(1), wait_ms);
        QCOMPARE(site->count("/av/big.jpg"), 3);
        QVERIFY(!window->preview());
        QCOMPARE(told.size(), 1);
    }

    void closing_the_main_window_takes_the_preview() {
        QPointer<PreviewWindow> preview = open_preview_of(1);
        QVERIFY(preview);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull() && preview.isNull(), wait_ms);
    }
};

QTEST_MAIN(AlbumPreviewTest)
#include "album_preview_test.moc"
