#pragma once
// The context menus of the picture slots and the preview, built in one place
// so their items keep one order. An item that cannot apply is disabled.

#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace lumikko {

// One item: what it does, and whether it can.
struct MenuItem {
    std::function<void()> run;
    bool enabled = true;
};

// An avatar slot (分类1..分类12) or the preview (without 预览).
struct AvatarMenu {
    MenuItem preview; // left out when it has no function
    MenuItem save;
    MenuItem copy;
    MenuItem copy_address;
    MenuItem studio; // 制作头像
    MenuItem save_page;
    MenuItem save_album;
};

// A grid slot (画板1..画板18).
struct GridMenu {
    MenuItem open;
    MenuItem open_in_browser;
    MenuItem copy_address;
    MenuItem save_album;
};

// Menus that delete themselves once closed; the caller pops them up.
QMenu* make_avatar_menu(QWidget* parent, const AvatarMenu& items);
QMenu* make_grid_menu(QWidget* parent, const GridMenu& items);

} // namespace lumikko
