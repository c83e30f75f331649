/*
 * Supplies the shared window-test set-up and clean-up. It makes the process-wide resources, HTTP
 * client and UI context, and gives each test its own home by pointing the home and XDG variables
 * into a temporary folder. It also points both site origins at one address and tears a window down
 * before its workers.
 */
#include "window_test.h"

#include "net/http.h"
#include "net/origins.h"
#include "res/resources.h"
#include "toolkit/dialogs.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QCoreApplication>
#include <QDir>

namespace lumikko::testing {

void set_up_program() {
    init_resources();
    init_http();
    make_ui_context();
}

TestHome::TestHome() {
    qputenv("HOME", path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (path() + QStringLiteral("/.local/share")).toUtf8());
    qunsetenv("XDG_DESKTOP_DIR");
    QDir(path()).mkdir(QStringLiteral("Desktop"));
}

void use_site(const std::string& origin) {
    site_origin = origin;
    forum_origin = origin;
}

void end_window(QPointer<MainWindow>& window) {
    // Deleting the null pointer of a window already gone does nothing; the window goes before the
    // workers are joined, and processEvents then runs what they posted before the dialogs are
    // reset.
    delete window.data();
    stop_and_join_all_workers();
    QCoreApplication::processEvents();
    set_save_dialog({});
    set_confirm_dialog({});
    set_folder_dialog({});
    set_message_dialog({});
    set_notice_dialog({});
    set_report_dialog({});
}

} // namespace lumikko::testing
