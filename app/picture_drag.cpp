#include "app/picture_drag.h"

#include "browse/picture_files.h"
#include "picture/avatar_file.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <memory>

namespace lumikko {

namespace {

std::unique_ptr<QTemporaryDir>& drag_dir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// Run by Qt as the application object goes: the dragged files go with it. A
// drop has copied what it wanted by then.
void remove_drag_folder() {
    drag_dir().reset();
}

// Folders of earlier runs that ended without removing theirs (killed, or
// crashed): their process is gone. A folder of a program still running stays.
void remove_stale_drag_folders(const QString& cache) {
    const QStringList folders =
        QDir(cache).entryList({QStringLiteral("drag-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        const QStringList parts = folder.split(QLatin1Char('-'));
        bool number = false;
        const qint64 pid = parts.value(1).toLongLong(&number);
        if (number && pid > 0 && pid != QCoreApplication::applicationPid() &&
            ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            QDir(cache + QLatin1Char('/') + folder).removeRecursively();
    }
}

DragRunner& drag_runner() {
    static DragRunner runner;
    return runner;
}

} // namespace

QMimeData* image_mime_data(const QImage& image) {
    if (image.isNull())
        return nullptr;
    auto* data = new QMimeData;
    const Bytes png = png_bytes(image);
    data->setData(QStringLiteral("image/png"),
                  QByteArray(png.data(), static_cast<qsizetype>(png.size())));
    // Qt's own image type after it: other programs of Qt's read it, and the
    // platform offers its other image types (image/bmp, image/jpeg, ...) from it.
    data->setImageData(image);
    return data;
}

bool copy_image(const QImage& image) {
    QMimeData* data = image_mime_data(image);
    if (!data)
        return false;
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

QString drag_folder() {
    std::unique_ptr<QTemporaryDir>& dir = drag_dir();
    // Made again when something (a cache cleaner) took it away.
    if (dir && !QFileInfo(dir->path()).isDir())
        dir.reset();
    if (!dir) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (cache.isEmpty() || !QDir().mkpath(cache))
            return {};
        remove_stale_drag_folders(cache);
        // Named after this process, so that a later run knows when it has gone.
        dir = std::make_unique<QTemporaryDir>(
            cache + QStringLiteral("/drag-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
        if (!dir->isValid()) {
            dir.reset();
            return {};
        }
        static const bool removed_at_exit = (qAddPostRoutine(remove_drag_folder), true);
        (void)removed_at_exit;
    }
    return dir->path();
}

QMimeData* picture_drag_data(const QImage& image, const Bytes& file_bytes,
                             const QString& file_name) {
    const QString folder = drag_folder();
    if (image.isNull() || file_bytes.empty() || folder.isEmpty())
        return nullptr;
    // A folder of its own for each drag: the file keeps the name a save gives
    // it, and a program that reads an earlier drop late still finds what was
    // dropped.
    static int drags = 0;
    const QString own = folder + QStringLiteral("/%1").arg(++drags);
    const Text safe = safe_file_name(file_name.toStdString(), "picture");
    const QString path = own + QLatin1Char('/') + QString::fromStdString(safe);
    QSaveFile file(path);
    if (!QDir().mkpath(own) || !file.open(QIODevice::WriteOnly) ||
        file.write(file_bytes.data(), static_cast<qint64>(file_bytes.size())) !=
            static_cast<qint64>(file_bytes.size()) ||
        !file.commit())
        return nullptr;
    QMimeData* data = image_mime_data(image);
    // After image/png: a file manager takes the file, a chat or an editor the picture.
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

void set_drag_runner(DragRunner runner) {
    drag_runner() = std::move(runner);
}

void run_picture_drag(QWidget* source, QMimeData* data) {
    if (!data)
        return;
    if (drag_runner()) {
        drag_runner()(source, data);
        return;
    }
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull())
        drag->setPixmap(QPixmap::fromImage(
            image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction);
}

} // namespace lumikko
