/*
 * Brings the program up in a fixed order and tears it down after the event loop. start_up prepares
 * the heap, resources, icon, HTTP, UI context and translations, then opens the favourites and sets
 * history privacy before the main window exists. The loop ends when that window is destroyed;
 * shut_down then stops the workers before closing the cache, favourites and HTTP.
 */
#include "app/start_up.h"

#include "app/favourite_actions.h"
#include "app/main_window.h"
#include "net/http.h"
#include "net/http_cache.h"
#include "res/resources.h"
#include "toolkit/dialogs.h"
#include "work/heap.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

namespace lumikko {

bool install_translations() {
    // Set only after a successful load, so a repeated call returns true at once without a second
    // translator, while a failed call can be tried again.
    static QTranslator* qt_texts = nullptr;
    if (qt_texts)
        return true;
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    qt_texts = translator;
    return true;
}

void shut_down() {
    stop_and_join_all_workers();
    close_http_cache();
    favourites().close();
    release_http();
}

int start_up(bool keep_history) {
    keep_heap_compact();
    init_resources();
    QApplication::setWindowIcon(program_icon());
    init_http();
    make_ui_context();
    install_translations();
    // Closing windows never quits by itself; only the main window's destroyed signal, connected
    // below, ends the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    // Opened before the window, so a broken file is found and told at once.
    const QString store_news = open_favourites(default_favourites_path());
    user_history().set_private(!keep_history || private_setting());

    auto* window = new MainWindow();
    // The window deletes itself when closed; its going ends the event loop.
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window->show();
    if (!store_news.isEmpty())
        QTimer::singleShot(0, window,
                           [window, store_news] { run_message_dialog(window, store_news); });
    QApplication::exec();

    shut_down();
    return 0;
}

} // namespace lumikko
