#pragma once
// The main window: a dark side bar with the chrome and the list buttons, and a
// three-page tab control (the thumbnail grid, the open album, tags and search).

#include "app/page_messages.h"
#include "app/preview_window.h"
#include "browse/page_load.h"
#include "generated/version.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/message_panel.h"
#include "toolkit/picture_controls.h"
#include "toolkit/tab_control.h"
#include "update/update_check.h"

#include <QKeyCombination>
#include <QPointer>

#include <array>
#include <chrono>
#include <functional>
#include <vector>

namespace lumikko {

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

    MessagePanel* list_failure() const { return list_failure_; }
    MessagePanel* album_failure() const { return album_failure_; }
    Label* where_label() const { return where_; }

    // Left-button press on avatar slot k (1..12).
    void open_preview(int k);

    // What the update check read: open the download page and tell the user
    // before closing, or go on and load the first list page.
    void on_update_notice(const UpdateNotice& notice);

protected:
    void keyPressEvent(QKeyEvent* event) override;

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
    void build_keys();
    void set_focus_order();
    void on_created(bool check_updates);
    void on_list_stage(LoadStage stage);
    void on_album_stage(LoadStage stage);
    // The busy strip of `tab` and its page's failure message, for either page.
    void show_stage(LoadStage stage, int tab, MessagePanel* panel, const PageLoad& load,
                    PageKind kind);
    // The busy strip of `tab`: its load, and on the album tab an avatar fetched again.
    void show_busy(int tab);
    // The preview over the mask, not shown yet.
    PreviewWindow* make_preview();
    void on_avatar_fetched(FetchResult fetched, const QImage& shown);
    void show_album_titles();
    void hide_panel(MessagePanel* panel);
    void update_where();
    // Arrow keys over a grid of `columns` columns of slots; the first press
    // focuses the first slot.
    template <std::size_t N>
    bool move_slot_focus(const std::array<Canvas*, N>& slots, int columns, int dx, int dy);
    template <std::size_t N> int focused_slot(const std::array<Canvas*, N>& slots) const;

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
    std::array<PictureButton*, 7> side_buttons_{};
    std::array<PictureButton*, 13> tag_buttons_{};
    std::vector<KeyBinding> keys_;
    std::array<bool, 2> loading_{}; // a list load, an album load under way
    bool fetching_avatar_ = false;
};

} // namespace lumikko
