#pragma once
// The main window: a dark side bar with the chrome and the list buttons, and a
// four-page tab control (the thumbnail grid, the open album, tags and search,
// the favourites).

#include "app/favourite_actions.h"
#include "app/page_messages.h"
#include "app/preview_window.h"
#include "browse/browser.h"
#include "browse/picture_saves.h"
#include "browse/place_history.h"
#include "generated/version.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/message_panel.h"
#include "toolkit/picture_controls.h"
#include "toolkit/tab_control.h"
#include "update/update_check.h"
#include "work/jobs.h"

#include <QKeyCombination>
#include <QPoint>
#include <QPointer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QCompleter;
class QMenu;

namespace lumikko {

// The main window's tab pages, by name.
namespace tab_page {
enum : int { grid = 0, album = 1, tags = 2, favourites = 3, recent = 4 };
}

// The grid's picture while a thumbnail is on its way; decoded once.
const QImage& placeholder_image();

// How long the word about a new version stays before the program closes on
// its own (tests shorten it).
extern std::chrono::milliseconds update_notice_time;

class MainWindow : public Form {
    Q_OBJECT
public:
    // Builds the window from its form and runs the creation handler; with
    // check_updates the update check (and after it the first list load) starts.
    explicit MainWindow(bool check_updates = true);
    ~MainWindow() override;

    TransparentLabel* mask() const { return mask_; }
    TabControl* tabs() const { return tabs_; }
    Canvas* avatar_slot(int k) const { return avatars_[k - 1]; }
    Canvas* grid_slot(int k) const { return grid_[k - 1]; }
    PreviewWindow* preview() const { return preview_; }

    // Where the user is and what the pages hold; the window shows it.
    Browser& browser() { return browser_; }
    const Browser& browser() const { return browser_; }
    PictureButton* list_previous() const { return list_previous_; }
    PictureButton* list_next() const { return list_next_; }
    PictureButton* album_previous() const { return album_previous_; }
    PictureButton* album_next() const { return album_next_; }
    // What the list button with that object name does (按钮13: search the box's word).
    void choose_list(std::string_view control);
    // Goes where the user's act leads and adds the place to this run's places;
    // an album opened from a thumbnail keeps it for the 最近 page.
    void go(View view, const Act& act, Text thumbnail = {});
    // Opens the album of grid slot n (1..18) at its first page.
    void open_listed(int n);
    // Alt+Left and Alt+Right: the place before or after the one on show, loaded
    // again as it was left; false at either end.
    bool walk_history(bool back);
    const PlaceHistory& places() const { return history_; }

    // The 最近 page (main_window_recent.cpp): the albums opened before, read
    // afresh from the store; its slots and its menu (清除历史).
    void show_recent();
    Canvas* recent_slot(int n) const { return recent_slots_[static_cast<std::size_t>(n - 1)]; }
    QMenu* open_recent_menu(QPoint where);
    EditBox* search_box() const { return search_box_; }

    MessagePanel* list_failure() const { return list_failure_; }
    MessagePanel* album_failure() const { return album_failure_; }
    Label* where_label() const { return where_; }

    // Left-button press on avatar slot k (1..12).
    void open_preview(int k);

    // The 收藏 page (main_window_favourites.cpp): its slots, its hint when
    // empty, its paging buttons.
    Canvas* favourite_slot(int k) const { return favourite_slots_[k - 1]; }
    Label* favourites_hint() const { return favourites_hint_; }
    // Reads the page on show afresh from the store.
    void show_favourites();
    // Keeps or drops the avatar of album slot k (Ctrl+D).
    void toggle_album_favourite(int k);
    // The context menu of 收藏 slot k; null for a slot without a favourite.
    std::unique_ptr<QMenu> favourite_menu(int k);

    // What the update check read: open the download page and tell the user
    // before closing, or go on and load the first list page.
    void on_update_notice(const UpdateNotice& notice);

    // The context menus, popped up at `where` (global): avatar slot k (1..12;
    // 0 for the picture the preview shows) and grid slot n (1..18).
    QMenu* open_avatar_menu(int k, QPoint where);
    QMenu* open_grid_menu(int n, QPoint where);
    // The program's own menu (清除缓存), popped up at `where` (global).
    QMenu* open_program_menu(QPoint where);
    // Saving many avatars: asks for a folder, then saves on a worker.
    void save_album_page();
    void save_whole_album(const Text& url, const Text& title);
    MessagePanel* save_panel() const { return save_panel_; }
    // A word in the side bar for a few seconds ("已保存 x.jpg").
    void tell(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The mouse's back and forward buttons, over any part of the window.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc or the close button while a save runs asks first.
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // One key of the window: on tab `tab` (-1: any tab), what it does; the
    // action answers whether it did anything.
    struct KeyBinding {
        QKeyCombination keys;
        int tab;
        std::function<bool()> action;
    };

    void build_side_bar();
    void build_grid_page(QWidget* page);
    void build_album_page(QWidget* page);
    void build_tag_page(QWidget* page);
    void build_favourites_page(QWidget* page);
    void build_recent_page(QWidget* page);
    void open_recent(int n);
    // What the history learns of the album on show, and the marks it puts on the grid.
    void record_album();
    void show_grid_marks();
    // A picture saved by itself: its digest made on a worker, then kept for its mark.
    void record_saved_picture(Text url, std::shared_ptr<const Bytes> bytes);
    // The search box's completer offers the searches kept.
    void refresh_searches();
    // The album page's layout, which the 收藏 page shares: where avatar slot k
    // (1..12) lies, and a paging button along the bottom (hidden at first).
    static QRect avatar_slot_geometry(int k);
    static PictureButton* make_paging_button(QWidget* page, const QString& object_name, bool next,
                                             const QString& whose);
    // The preview of `bytes`; `shown` is their picture when a worker decoded it already.
    void open_preview_of(Bytes bytes, const AvatarSource& source, const QImage& shown = {});
    void open_favourite(int k);
    void drop_favourite(int k);
    void export_favourites();
    // After a favourite is kept or dropped: the stars and the 收藏 page follow.
    void favourites_changed();
    void show_album_stars();
    void build_keys();
    void set_focus_order();
    void on_created(bool check_updates);
    void on_list_stage(LoadStage stage);
    void on_album_stage(LoadStage stage);
    // A picture of the newest load of that view, into its slot.
    void on_loaded_picture(View view, LoadedPicture picture);
    // The grid shows placeholders again, for a list load that starts.
    void reset_grid();
    // The album paging buttons as the album place allows.
    void show_album_paging();
    // The slot with the focus on the view on show, kept with its place.
    void remember_focus();
    // Fetches again, on a worker, the bytes avatar slot k (1..12) did not keep
    // and decodes them to `fit`; `done` gets them unless the slot shows another
    // picture by then or a newer fetch has started. A slot that kept its bytes,
    // or had none, fetches nothing.
    void fetch_avatar_again(int k, PictureFit fit, std::function<void(FetchResult, QImage)> done);
    // The busy strip of `tab` and its page's failure message, for either page.
    void show_stage(LoadStage stage, int tab, MessagePanel* panel, const PageLoad& load,
                    PageKind kind);
    // The busy strip of `tab`: its load, and on the album tab an avatar fetched again.
    void show_busy(int tab);
    // The preview over the mask, not shown yet.
    void on_avatar_fetched(int k, const AvatarSource& source, FetchResult fetched,
                           const QImage& shown);
    // Whether bytes fetched again arrived whole; tells the user when not.
    bool fetched_again(const FetchResult& fetched);
    // Runs `use` with avatar slot k's bytes: those it keeps, else fetched again.
    void with_avatar_bytes(int k, const std::function<void(const Bytes&)>& use);
    void show_album_titles();
    void hide_panel(MessagePanel* panel);
    void update_where();
    // Arrow keys over a grid of `columns` columns of slots; the first press
    // focuses the first slot.
    template <std::size_t N>
    bool move_slot_focus(const std::array<Canvas*, N>& slots, int columns, int dx, int dy);
    // The index of the slot with the focus; -1 when none has it.
    template <std::size_t N> int focused_slot(const std::array<Canvas*, N>& slots) const {
        for (std::size_t i = 0; i < N; ++i)
            if (slots[i]->hasFocus())
                return static_cast<int>(i);
        return -1;
    }
    // Saving: the panel over the view, the folder, the order, its end.
    void build_save_panel();
    bool open_focused_slot_menu();
    void save_avatar(int k);
    void copy_avatar(int k);
    void show_in_preview(int k);
    // The folder a save goes to, asked for at the last one used; nothing when
    // cancelled or while a save runs.
    std::optional<QString> choose_save_folder();
    void start_picture_save(SaveOrder order);
    void on_save_progress(const SaveProgress& progress);
    void on_save_finished(const SaveSummary& summary);

    PictureBox* side_bar_ = nullptr;
    TabControl* tabs_ = nullptr;
    TransparentLabel* mask_ = nullptr;
    Label* version_label_ = nullptr;
    ListBox* albums_ = nullptr;
    EditBox* search_box_ = nullptr;
    PictureButton* list_previous_ = nullptr;
    PictureButton* list_next_ = nullptr;
    PictureButton* album_previous_ = nullptr;
    PictureButton* album_next_ = nullptr;
    std::array<Canvas*, 18> grid_{};
    std::array<Canvas*, 12> avatars_{};
    QPointer<PreviewWindow> preview_;
    MessagePanel* list_failure_ = nullptr;
    MessagePanel* album_failure_ = nullptr;
    Label* where_ = nullptr;
    QWidget* logo_press_ = nullptr;
    std::array<PictureButton*, 9> side_buttons_{};
    std::array<PictureButton*, 13> tag_buttons_{};
    std::vector<KeyBinding> keys_;
    MessagePanel* save_panel_ = nullptr;
    QString save_status_; // "保存 5 / 36" while a save runs
    QString told_;        // what tell() said, while it shows
    Browser browser_{this};
    PlaceHistory history_;
    JobLine avatar_fetches_{this};    // avatars fetched again for the preview, a save or a copy
    JobLine favourite_decodes_{this}; // the 收藏 page's pictures
    JobLine exports_{this};           // exporting every favourite
    JobLine recent_thumbnails_{this}; // the 最近 page's pictures
    Text album_thumbnail_;            // the thumbnail of the album on show, when known

    std::array<Canvas*, 18> recent_slots_{};
    std::vector<RecentAlbum> shown_recent_;
    PictureButton* recent_previous_ = nullptr;
    PictureButton* recent_next_ = nullptr;
    Label* recent_hint_ = nullptr;
    int recent_page_ = 1;
    int recent_pages_ = 1;
    QCompleter* search_completer_ = nullptr;
    int preview_slot_ = 0; // the avatar slot the preview shows (1..12)

    std::array<Canvas*, 12> favourite_slots_{};
    std::vector<AvatarSource> shown_favourites_;
    PictureButton* favourites_previous_ = nullptr;
    PictureButton* favourites_next_ = nullptr;
    Label* favourites_hint_ = nullptr;
    int favourites_page_ = 1;
    int favourites_pages_ = 1;
    AvatarSource preview_source_;
};

} // namespace lumikko
