/*
 * Builds the two context menus from caller-supplied item structs. new_menu gives each one a
 * self-deleting QMenu with an object name and an accessible name. add_item turns one MenuItem into
 * an action whose triggered signal runs the item's function. An item without a function still
 * appears, greyed, so every menu keeps the same entries in the same order. The caller gets the
 * menu back and pops it up.
 */
#include "app/slot_menus.h"

#include "app/ui_text.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace lumikko {

namespace {

QMenu* new_menu(QWidget* parent, const QString& object_name, const QString& what) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(object_name);
    menu->setAccessibleName(what);
    // The menu deletes itself once closed, and add_item makes it the context of each triggered
    // connection, so those connections end with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

// The key is shown beside the item, and works while the menu is open.
QAction* add_item(QMenu* menu, const QString& text, const MenuItem& item,
                  const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(text);
    // The action is enabled only with both the flag and a function, so an item with no run is
    // greyed even when enabled is left true.
    action->setEnabled(item.enabled && item.run);
    action->setShortcut(keys);
    action->setShortcutVisibleInContextMenu(true);
    if (item.run)
        QObject::connect(action, &QAction::triggered, menu, item.run);
    return action;
}

} // namespace

QMenu* make_avatar_menu(QWidget* parent, const AvatarMenu& items) {
    QMenu* menu = new_menu(parent, name("头像菜单"), name("头像"));
    // Preview is added only when it has a function, so the preview window's own menu starts at
    // save; when present it is the default item.
    if (items.preview.run)
        menu->setDefaultAction(add_item(menu, name("预览(&V)"), items.preview));
    add_item(menu, name("保存图片(&S)…"), items.save, QKeySequence(Qt::CTRL | Qt::Key_S));
    add_item(menu, name("复制图片(&C)"), items.copy, QKeySequence(Qt::CTRL | Qt::Key_C));
    add_item(menu, name("复制图片地址(&L)"), items.copy_address);
    add_item(menu, name("制作头像(&E)…"), items.studio, QKeySequence(Qt::CTRL | Qt::Key_E));
    menu->addSeparator();
    add_item(menu, name("保存本页全部(&P)…"), items.save_page,
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    add_item(menu, name("保存整个相册(&A)…"), items.save_album);
    return menu;
}

QMenu* make_grid_menu(QWidget* parent, const GridMenu& items) {
    QMenu* menu = new_menu(parent, name("相册菜单"), name("相册"));
    menu->setDefaultAction(add_item(menu, name("打开相册(&O)"), items.open));
    add_item(menu, name("在浏览器中打开(&B)"), items.open_in_browser);
    add_item(menu, name("复制相册地址(&L)"), items.copy_address);
    menu->addSeparator();
    add_item(menu, name("保存整个相册(&A)…"), items.save_album);
    return menu;
}

} // namespace lumikko
