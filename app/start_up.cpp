#include "app/start_up.h"

#include "app/main_window.h"
#include "browse/state.h"
#include "net/http.h"
#include "res/resources.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace lumikko {

namespace {
int freed = 0;
}

void free_globals() {
    if (freed++ > 0)
        return;
    album_url.clear();
    list_url.clear();
    list_base_url.clear();
    list_tag.clear();
    list_thumbnail_urls.clear();
}

int free_globals_calls() {
    return freed;
}

bool install_translations() {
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
    release_http();
    free_globals();
}

int start_up() {
    init_resources();
    QApplication::setWindowIcon(program_icon());
    init_http();
    make_ui_context();
    install_translations();
    QApplication::setQuitOnLastWindowClosed(false);

    auto* window = new MainWindow();
    // The window deletes itself when closed; its going ends the event loop.
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window->show();
    QApplication::exec();

    shut_down();
    return 0;
}

} // namespace lumikko
