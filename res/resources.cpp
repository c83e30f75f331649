/*
 * Registers the compiled-in resource bundle and reads built-in files: the bytes at a path, a
 * button picture's path, and the program icon, which prefers the icon theme's entry under app_id
 * over the built-in set.
 */
#include "res/resources.h"

#include "generated/version.h"

#include <QDirIterator>
#include <QFile>
#include <QtGlobal>

// Q_INIT_RESOURCE must not be used inside a namespace.
static void init_lumikko_res() {
    Q_INIT_RESOURCE(lumikko_res);
}

namespace lumikko {

void init_resources() {
    init_lumikko_res();
}

std::string resource_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

QIcon program_icon() {
    QIcon built_in;
    // Every PNG in the built-in icon folder is added, so each file found becomes one of the icon's
    // sizes.
    QDirIterator it(QStringLiteral(":/res/app_icon"), {QStringLiteral("*.png")}, QDir::Files);
    while (it.hasNext())
        built_in.addFile(it.next());
    return QIcon::fromTheme(QString::fromUtf8(app_id), built_in);
}

QString button_picture(const QString& name) {
    return QStringLiteral(":/res/buttons/") + name + QStringLiteral(".png");
}

} // namespace lumikko
