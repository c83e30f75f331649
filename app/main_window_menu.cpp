// The program's own menu, from a right click anywhere but a slot (the side
// bar, the page around the slots): what the program keeps on this computer.

#include "app/main_window.h"

#include "app/favourite_actions.h"
#include "app/ui_text.h"
#include "net/http_cache.h"
#include "work/jobs.h"

#include <QMenu>

namespace lumikko {

QMenu* MainWindow::open_program_menu(QPoint where) {
    auto* menu = new QMenu(this);
    menu->setObjectName(name("程序菜单"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* clear_cache = menu->addAction(name("清除缓存(&C)"), this, [this] {
        // The folder may hold thousands of files: emptied on a worker.
        run_job<bool>(
            this, "clear the HTTP cache",
            [](std::stop_token) {
                clear_http_cache();
                return true;
            },
            [this](bool) { tell(name("已清除缓存")); });
    });
    // Off with --no-cache: there is nothing to empty.
    clear_cache->setEnabled(!http_cache_folder().empty());
    menu->addSeparator();
    // Run after run; --private is the same for one run.
    QAction* keep_none = menu->addAction(name("不记录历史(&P)"));
    keep_none->setCheckable(true);
    keep_none->setChecked(user_history().is_private());
    connect(keep_none, &QAction::toggled, this, [](bool on) {
        set_private_setting(on);
        user_history().set_private(on);
    });
    menu->addAction(name("最近看过的相册(&H)"), this,
                    [this] { tabs_->set_current_page(tab_page::recent); });
    menu->popup(where);
    return menu;
}

} // namespace lumikko
