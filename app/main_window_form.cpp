// The main window's form: where every control lies, how it looks, what it is
// called; pressing a control acts on the browser or the window's behaviour.

#include "app/main_window.h"

#include "app/button_looks.h"
#include "app/favourite_actions.h"
#include "app/ui_text.h"
#include "browse/navigation.h"
#include "res/palette.h"
#include "res/resources.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFont>
#include <QIcon>
#include <QStringListModel>

namespace lumikko {

namespace {

// Short names for the palette colours the form uses for the content area and the window's frame.
const QColor& content_background = palette::page;
const QColor& chrome_colour = palette::chrome;

// The number is padded to two digits, so 7 reads sample07.jpg.
Bytes sample_picture(int n) {
    return resource_bytes(QStringLiteral(":/res/samples/sample%1.jpg").arg(n, 2, 10, QChar('0')));
}

} // namespace

// Builds the window in a fixed order: the frame strips, the tab pages, the side bar, the mask, the
// save panel, the keys and the focus order, and calls on_created only when every control exists.
MainWindow::MainWindow(bool check_updates) {
    setObjectName(QStringLiteral("Lumikko"));
    setWindowTitle(QStringLiteral("Lumikko"));
    setWindowIcon(program_icon());
    set_background(content_background);
    set_esc_closes(true);
    set_free_move(true);
    // The window is 750 by 570, centred.
    place_centred(QSize(750, 570));

    // The side bar is the 68-pixel strip on the left; the three strips after it frame the top, the
    // bottom and the right of the content area.
    side_bar_ = place(new PictureBox(this, chrome_colour), name("图片框1"), 0, 0, 68, 571);
    place(new PictureBox(this, chrome_colour), name("边框1"), 68, 0, 682, 2);
    auto* bottom_line = place(new PictureBox(this, chrome_colour), name("边框2"), 68, 528, 682, 2);
    place(new PictureBox(this, chrome_colour), name("边框3"), 748, 0, 2, 530);

    // The tab control reaches down to 560, past the bottom strip at 528, which is why that strip
    // is raised below.
    tabs_ = place(new TabControl(this, content_background), name("选择夹1"), 68, 2, 680, 558);
    // Pages are added in this order, five in all; the tag page's tab has no title.
    build_grid_page(tabs_->add_page(name("首页")));
    build_album_page(tabs_->add_page(name("内容")));
    build_tag_page(tabs_->add_page(QString()));
    build_favourites_page(tabs_->add_page(name("收藏")));
    build_recent_page(tabs_->add_page(name("最近")));
    tabs_->set_current_page(tab_page::grid);

    // The bottom line lies where the tab control reaches; the form means it on top.
    bottom_line->raise();
    // Entering the favourites or recent tab redraws it from the store; every tab change updates
    // the place shown in the side bar.
    connect(tabs_, &TabControl::current_changed, this, [this](int index) {
        // Another copy may have changed the favourites: read them afresh.
        if (index == tab_page::favourites)
            show_favourites();
        else if (index == tab_page::recent)
            show_recent();
        update_where();
    });

    build_side_bar();

    // Hidden until open_preview_of shows it over the window.
    mask_ = place(new TransparentLabel(this), name("透明标签1"), 24, -8, 80, 32);
    mask_->hide();
    mask_->raise();
    // A press on the masked window brings the preview forward: where the window system places
    // the preview itself (Wayland), it need not lie over the main window.
    connect(mask_, &TransparentLabel::pressed, this, [this] {
        // A press on the mask with no preview open does nothing.
        if (preview_) {
            preview_->raise();
            preview_->activateWindow();
        }
    });

    // The focus order is set only after every focusable control is built, and on_created runs
    // last.
    build_save_panel();
    build_keys();
    set_focus_order();
    on_created(check_updates);
}

void MainWindow::build_side_bar() {
    // The mouse and Esc close the window; a stray Space must not.
    auto* close = make_button(side_bar_, name("图形按钮1"), {2, 2, 32, 32},
                              chrome_look(QStringLiteral("close")), Qt::NoFocus,
                              {name("关闭 (Esc)"), name("关闭"), name("关闭程序")});
    // Neither button takes focus, so only the mouse presses them.
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    auto* minimise = make_button(side_bar_, name("图形按钮2"), {34, 2, 32, 32},
                                 chrome_look(QStringLiteral("minimise")), Qt::NoFocus,
                                 {name("最小化"), name("最小化"), {}});
    connect(minimise, &QAbstractButton::clicked, this, &QWidget::showMinimized);

    // A transparent label over the logo's own rectangle takes the presses and the keyboard focus
    // for it.
    auto* logo =
        place(new PictureBox(side_bar_, palette::logo_frame), name("图片框13"), 2, 36, 64, 64);
    logo->set_picture(resource_bytes(QStringLiteral(":/res/logo.jpg")));
    auto* logo_press = place(new TransparentLabel(side_bar_), name("透明标签3"), 2, 36, 64, 64);
    logo_press->setCursor(Qt::PointingHandCursor);
    logo_press->setFocusPolicy(Qt::TabFocus);
    logo_press->setToolTip(name("首页\nLumikko %1").arg(QString::fromUtf8(own_version)));
    describe(logo_press, name("首页"), name("显示相册列表"));
    connect(logo_press, &TransparentLabel::pressed, this,
            [this] { tabs_->set_current_page(tab_page::grid); });
    logo_press_ = logo_press;

    // Seven buttons 40 pixels high stacked from y 102: button 1 lies at 102 and button 7 at 342,
    // and the next two buttons continue the stack at 382 and 422.
    for (int i = 1; i <= 7; ++i) {
        const QString control = name("漫画按钮") + QString::number(i);
        const ButtonLook look{button_picture(QStringLiteral("side%1_normal").arg(i)),
                              {},
                              button_picture(QStringLiteral("side%1_pressed").arg(i))};
        const QRect geometry(2, 102 + 40 * (i - 1), 64, 40);
        // The seventh button opens the tag page; the first six take list_buttons entries 13 to 18.
        if (i == 7) {
            auto* button = make_button(
                side_bar_, control, geometry, look, Qt::TabFocus,
                {name("标签和搜索 (Ctrl+F)"), name("标签和搜索"), name("显示标签按钮和搜索框")});
            side_buttons_[6] = button;
            connect(button, &QAbstractButton::clicked, this,
                    [this] { tabs_->set_current_page(tab_page::tags); });
        } else {
            const ListButton& list = list_buttons[static_cast<std::size_t>(i) + 12];
            const QString word = from_text(list.word);
            const bool search = list.kind == ListKind::search;
            auto* button = make_button(
                side_bar_, control, geometry, look, Qt::TabFocus,
                {word, word,
                 search ? name("搜索“%1”").arg(word) : name("打开标签“%1”的相册").arg(word)});
            side_buttons_[static_cast<std::size_t>(i - 1)] = button;
            // The bytes live in the lambda, so the string_view made from them stays valid each
            // time the button is pressed.
            const QByteArray utf8 = control.toUtf8();
            connect(button, &QAbstractButton::clicked, this,
                    [this, utf8] { choose_list(std::string_view(utf8.constData(), utf8.size())); });
        }
    }

    auto* kept = make_button(side_bar_, name("收藏"), {2, 382, 64, 40},
                             {button_picture(QStringLiteral("side8_normal")),
                              {},
                              button_picture(QStringLiteral("side8_pressed"))},
                             Qt::TabFocus,
                             {name("收藏 (Ctrl+Shift+O)"), name("收藏"), name("显示收藏的头像")});
    // The last two side buttons take indexes 7 and 8 after the seven above.
    side_buttons_[7] = kept;
    connect(kept, &QAbstractButton::clicked, this,
            [this] { tabs_->set_current_page(tab_page::favourites); });

    auto* recent =
        make_button(side_bar_, name("最近"), {2, 422, 64, 40},
                    {button_picture(QStringLiteral("side9_normal")),
                     {},
                     button_picture(QStringLiteral("side9_pressed"))},
                    Qt::TabFocus, {name("最近 (Ctrl+H)"), name("最近"), name("显示看过的相册")});
    side_buttons_[8] = recent;
    connect(recent, &QAbstractButton::clicked, this,
            [this] { tabs_->set_current_page(tab_page::recent); });

    // Built with its font and colours but hidden.
    auto* back = place(new Label(side_bar_, name("  返回")), name("标签6"), 2, 488, 64, 40);
    QFont font(name("微软雅黑"));
    font.setPixelSize(21);
    back->setFont(font);
    back->setStyleSheet(
        QStringLiteral("color: black; background: %1;").arg(palette::side_label.name()));
    back->hide();

    // Which list and page are on show, in the free part of the side bar below
    // the buttons (标签6 lies further down, and stays hidden).
    where_ = place(new Label(side_bar_, QString()), name("位置标签"), 2, 464, 64, 64);
    // Plain text, so titles are never read as markup; update_where elides each line to this width.
    where_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    where_->setTextFormat(Qt::PlainText);
    QFont small = where_->font();
    small.setPixelSize(12);
    where_->setFont(small);
    where_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(palette::side_text.name()));
}

void MainWindow::build_grid_page(QWidget* page) {
    // The previous button fills cell 0 of the grid.
    list_previous_ = make_button(
        page, name("上一页"), {8, 11, 120, 120}, plain_look(QStringLiteral("list_prev")),
        Qt::TabFocus, {name("上一页 (PageUp)"), name("上一页"), name("相册列表的上一页")});
    list_previous_->set_hand_cursor(true);
    connect(list_previous_, &QAbstractButton::clicked, this,
            [this] { go(View::list, TurnPage{-1}); });

    // Four rows of five cells; the first cell holds 上一页 and the last 下一页.
    for (int n = 1; n <= 18; ++n) {
        // Cells are numbered across rows of five: n 1 lies at (144, 11), n 5 starts the second row
        // at (8, 139), and n 18 lies at (416, 395), leaving cell 19 at (552, 395) for the next
        // button.
        const int cell = n; // cell 0 is 上一页
        const int x = 8 + 136 * (cell % 5);
        const int y = 11 + 128 * (cell / 5);
        auto* slot = place(new Canvas(page, Canvas::Layout::CentreFit, Qt::white),
                           name("画板") + QString::number(n), x, y, 120, 120);
        slot->set_hand_cursor(true);
        slot->setFocusPolicy(Qt::TabFocus);
        describe(slot, name("相册 %1").arg(n), name("回车或空格打开相册"));
        // Samples cycle through twelve pictures, so slot 13 shows sample01 again.
        slot->set_picture(sample_picture((n - 1) % 12 + 1));
        connect(slot, &Canvas::pressed, this, [this, n] { open_listed(n); });
        grid_[n - 1] = slot;
    }

    list_next_ = make_button(page, name("下一页"), {552, 395, 120, 120},
                             plain_look(QStringLiteral("list_next")), Qt::TabFocus,
                             {name("下一页 (PageDown)"), name("下一页"), name("相册列表的下一页")});
    list_next_->set_hand_cursor(true);
    connect(list_next_, &QAbstractButton::clicked, this, [this] { go(View::list, TurnPage{1}); });

    // The form's hidden album list: it stays, empty; the browser holds the albums.
    albums_ = place(new ListBox(page), name("列表框1"), 132, 94, 24, 32);
    albums_->hide();

    // Over the gap between the second and third rows; shown only when the page
    // gave no album, so the slots it lies on hold nothing.
    list_failure_ =
        place(new MessagePanel(page, name("重试")), name("列表消息"), 164, 203, 352, 80);
    // Retrying reloads the list with the cache revalidated.
    describe(list_failure_->button(), name("重试"), name("重新载入这一页"));
    connect(list_failure_, &MessagePanel::clicked, this,
            [this] { browser_.reload(View::list, CacheUse::revalidate); });
    list_failure_->hide();
}

// Row (k - 1) / 4 and column (k - 1) % 4; for example k 6 lies at (180, 176). The third row sits
// two pixels further left. k must lie between 1 and 12, or the arrays are read past their end.
QRect MainWindow::avatar_slot_geometry(int k) {
    const int xs[3][4] = {{12, 180, 348, 516}, {12, 180, 348, 516}, {10, 178, 346, 514}};
    const int ys[3] = {8, 176, 344};
    const int row = (k - 1) / 4;
    return {xs[row][(k - 1) % 4], ys[row], 150, 150};
}

PictureButton* MainWindow::make_paging_button(QWidget* page, const QString& object_name, bool next,
                                              const QString& whose) {
    // The next button takes the right half of the strip at y 497 and the previous button the left
    // half; both start hidden until their page shows them.
    auto* button = make_button(
        page, object_name, next ? QRect(346, 497, 318, 24) : QRect(10, 497, 318, 24),
        plain_look(next ? QStringLiteral("album_next") : QStringLiteral("album_prev")),
        Qt::TabFocus,
        next ? ButtonTexts{name("下一页 (PageDown)"), name("下一页"), whose + name("的下一页")}
             : ButtonTexts{name("上一页 (PageUp)"), name("上一页"), whose + name("的上一页")});
    button->set_hand_cursor(true);
    button->hide();
    return button;
}

void MainWindow::build_album_page(QWidget* page) {
    // Twelve slots showing samples until an album loads; pressing slot k previews avatar k.
    for (int k = 1; k <= 12; ++k) {
        auto* slot = new Canvas(page, Canvas::Layout::TopLeftClip, content_background);
        slot->setObjectName(name("分类") + QString::number(k));
        slot->setGeometry(avatar_slot_geometry(k));
        slot->set_picture(sample_picture(k));
        slot->setFocusPolicy(Qt::TabFocus);
        describe(slot, name("头像 %1").arg(k), name("回车或空格预览"));
        connect(slot, &Canvas::pressed, this, [this, k] { open_preview(k); });
        avatars_[k - 1] = slot;
    }
    album_previous_ = make_paging_button(page, name("图形按钮3"), false, name("相册"));
    // Both buttons turn the album page through go.
    connect(album_previous_, &QAbstractButton::clicked, this,
            [this] { go(View::album, TurnPage{-1}); });
    album_next_ = make_paging_button(page, name("图形按钮4"), true, name("相册"));
    connect(album_next_, &QAbstractButton::clicked, this, [this] { go(View::album, TurnPage{1}); });

    album_failure_ =
        place(new MessagePanel(page, name("重试")), name("相册消息"), 164, 211, 352, 80);
    describe(album_failure_->button(), name("重试"), name("重新载入这一页"));
    // Retrying reloads the album page with the cache revalidated.
    connect(album_failure_, &MessagePanel::clicked, this,
            [this] { browser_.reload(View::album, CacheUse::revalidate); });
    album_failure_->hide();
}

void MainWindow::build_tag_page(QWidget* page) {
    // Four columns 144 apart and rows 40 apart: button 5 lies at (56, 56). An entry with an empty
    // word is labelled as the featured list.
    for (int i = 1; i <= 12; ++i) {
        const QString control = name("按钮") + QString::number(i);
        const QString word = from_text(list_buttons[static_cast<std::size_t>(i - 1)].word);
        auto* button = make_button(
            page, control, {56 + 144 * ((i - 1) % 4), 16 + 40 * ((i - 1) / 4), 136, 32},
            plain_look(QStringLiteral("tag%1").arg(i)), Qt::TabFocus,
            word.isEmpty() ? ButtonTexts{{}, name("精选"), name("打开精选相册")}
                           : ButtonTexts{{}, word, name("打开标签“%1”的相册").arg(word)});
        tag_buttons_[static_cast<std::size_t>(i - 1)] = button;
        const QByteArray utf8 = control.toUtf8();
        connect(button, &QAbstractButton::clicked, this,
                [this, utf8] { choose_list(std::string_view(utf8.constData(), utf8.size())); });
    }

    auto* frame = place(new ShapeBox(page), name("外形框1"), 160, 158, 228, 32);
    // The edit box lies inside the shape box, so its coordinates are relative to the frame.
    search_box_ = place(new EditBox(frame, name("搜索")), name("编辑框1"), 4, 1, 220, 30);
    search_box_->setFrame(false);
    QFont font(name("宋体"));
    font.setPixelSize(16);
    search_box_->setFont(font);
    search_box_->setStyleSheet(QStringLiteral("color: black; background: white; border: none;"));
    search_box_->setToolTip(name("搜索词 (Ctrl+F)"));
    // The searches kept, newest first, offered as the user types; Delete drops one.
    search_completer_ = new QCompleter(new QStringListModel(search_box_), search_box_);
    search_completer_->setCaseSensitivity(Qt::CaseInsensitive);
    search_completer_->setFilterMode(Qt::MatchContains);
    search_completer_->setObjectName(name("搜索记录"));
    search_box_->setCompleter(search_completer_);
    search_completer_->popup()->installEventFilter(this);
    describe(search_box_, name("搜索词"), name("输入要搜索的词，按回车搜索"));

    auto* search =
        make_button(page, name("按钮13"), {396, 158, 96, 32}, plain_look(QStringLiteral("search")),
                    Qt::TabFocus, {name("搜索 (Enter)"), name("搜索"), name("搜索输入的词")});
    // The search button is the thirteenth tag button, after the twelve list buttons.
    tag_buttons_[12] = search;
    connect(search, &QAbstractButton::clicked, this, [this] { choose_list(search_button); });

    version_label_ =
        place(new Label(page, QString::fromUtf8(own_version)), name("标签1"), 204, 542, 48, 16);
}

// A control name that list_button does not know does nothing.
void MainWindow::choose_list(std::string_view control) {
    const std::optional<ListButton> button = list_button(control);
    if (!button)
        return;
    const QByteArray typed = search_box_->text().toUtf8();
    // Only the search button without a fixed word records what was typed, and only when the text
    // is not blank; the completer is then refilled.
    if (button->kind == ListKind::search && button->word.empty() &&
        !search_box_->text().trimmed().isEmpty()) {
        user_history().record_search(std::string_view(typed.constData(), typed.size()));
        refresh_searches();
    }
    // The free function of the same name is qualified, so the call does not come back to this
    // member; it gets the typed text untrimmed.
    go(View::list,
       lumikko::choose_list(*button, std::string_view(typed.constData(), typed.size())));
}

void MainWindow::refresh_searches() {
    QStringList words;
    // The whole list is replaced in the order searches() gives.
    for (const Text& words_typed : user_history().searches())
        words << from_text(words_typed);
    // The cast holds because the completer's model was created as a QStringListModel in
    // build_tag_page.
    static_cast<QStringListModel*>(search_completer_->model())->setStringList(words);
}

} // namespace lumikko
