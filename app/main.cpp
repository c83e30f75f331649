#include "app/command_line.h"
#include "app/start_up.h"
#include "generated/version.h"
#include "net/http_cache.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

QStringList arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

// A window system that is named but cannot be reached ends in a fatal Qt message, which
// would abort with a core dump; while QApplication starts, such a message ends the program
// with one line instead.
void fatal_at_start(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    std::fprintf(stderr, "lumikko: cannot open a window: %s\n",
                 qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    const lumikko::CommandLine command = lumikko::read_command_line(arguments(argc, argv));
    if (!command.run) {
        std::fputs(qPrintable(command.output), stdout);
        if (!command.error.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(command.error));
        return command.status;
    }
    if (const QString missing = lumikko::missing_display(command.platform); !missing.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(missing));
        return 1;
    }

    const QtMessageHandler previous = qInstallMessageHandler(fatal_at_start);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QStringLiteral("Lumikko"));
    QApplication::setApplicationVersion(QString::fromUtf8(lumikko::own_version));
    // Ties the windows to the installed desktop entry, so a taskbar shows its name and icon.
    QApplication::setDesktopFileName(QString::fromUtf8(lumikko::app_id));
    // Pages and pictures seen before come from the cache folder, unless told not to.
    if (command.cache)
        lumikko::init_http_cache();
    return lumikko::start_up(command.keep_history);
}
