#include "app/start_up.h"
#include "generated/version.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumikko"));
    QApplication::setApplicationVersion(QString::fromUtf8(lumikko::own_version));
    // Ties the windows to the installed desktop entry, so a taskbar shows its name and icon.
    QApplication::setDesktopFileName(QString::fromUtf8(lumikko::app_id));
    return lumikko::start_up();
}
