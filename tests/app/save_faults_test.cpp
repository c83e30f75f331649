// Saving from the preview when the file system refuses: a disk that fills during
// the write, a size limit, a read-only folder, a name too long. Each time the
// user is told, the preview stays open, no half-written file appears under the
// chosen name and an existing file of that name keeps its content.
//
// Root writes into a chmod 555 folder anyway, so the read-only folder and the
// full disk are real mounts (a read-only tmpfs and a 64 KiB tmpfs) in a mount
// namespace of this process's own, set up before any thread starts. Where that
// is not allowed, a non-root user gets a chmod 555 folder instead and the full
// disk is skipped; the size limit (RLIMIT_FSIZE) works for everyone.

#include "app/preview_window.h"
#include "tests/app/window_test.h"
#include "toolkit/dialogs.h"
#include "work/workers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace lumikko;

namespace {

// Mount points made by main() before the application starts; empty when the
// mount namespace could not be had.
QString readonly_mount;
QString small_mount;
constexpr const char* existing_name = "kept.jpg";
const QByteArray existing_content = "the picture saved last week";

// Every file in the folder with its content.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(entry));
        files[entry] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }
    return files;
}

bool write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Bytes that do not compress and are bigger than what the small disk has left.
Bytes large_picture() {
    Bytes bytes(256 * 1024, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

// Makes this process's own mount namespace (only possible while it has one
// thread) with a read-only folder holding kept.jpg and a small, nearly full one.
void make_mounts() {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    char ro_template[] = "/tmp/lumikko-ro-XXXXXX";
    char small_template[] = "/tmp/lumikko-small-XXXXXX";
    if (!mkdtemp(ro_template) || !mkdtemp(small_template))
        return;
    const QString ro = QString::fromLocal8Bit(ro_template);
    const QString small = QString::fromLocal8Bit(small_template);
    if (mount("tmpfs", ro_template, "tmpfs", 0, "size=1m") == 0 &&
        write_file(ro + "/" + existing_name, existing_content) &&
        mount(nullptr, ro_template, nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
        readonly_mount = ro;
    if (mount("tmpfs", small_template, "tmpfs", 0, "size=64k") == 0 &&
        write_file(small + "/" + existing_name, existing_content)) {
        // Fill it up to its last page or so: the picture cannot fit.
        QFile filler(small + "/filler");
        if (filler.open(QIODevice::WriteOnly)) {
            const QByteArray page(4096, 'f');
            while (filler.write(page) == page.size() && filler.flush()) {
            }
            small_mount = small;
        }
    }
}

void remove_mounts() {
    for (const QString& dir : {readonly_mount, small_mount}) {
        if (dir.isEmpty())
            continue;
        umount2(dir.toLocal8Bit().constData(), MNT_DETACH);
        rmdir(dir.toLocal8Bit().constData());
    }
}

} // namespace

class SaveFaultsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> owner;
    QPointer<PreviewWindow> preview;
    QStringList told;

    void press_save() {
        QTest::mouseClick(preview->findChild<PictureButton*>(QString::fromUtf8("图形按钮3")),
                          Qt::LeftButton);
    }

    // Saves into folder/name and checks that nothing changed there and the
    // user was told.
    void save_fails(const QString& folder, const QString& name) {
        const auto before = snapshot(folder);
        told.clear();
        set_save_dialog([&](QWidget*, const QString&, const QString&, const QString&) {
            return std::optional<QString>(folder + "/" + name);
        });
        press_save();
        // The file is written on a worker; the failure is told when it ends.
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 5000);
        QVERIFY2(!told[0].isEmpty(), "the message says something");
        QVERIFY2(preview && preview->isVisible(), "the preview stays open to try again");
        QCOMPARE(snapshot(folder), before);
    }

private Q_SLOTS:
    void initTestCase() { testing::set_up_program(); }

    void init() {
        owner = std::make_unique<QWidget>();
        owner->resize(750, 530);
        owner->show();
        preview = new PreviewWindow(owner.get());
        preview->set_picture(large_picture());
        preview->show();
        told.clear();
        set_message_dialog([this](QWidget*, const QString& text) { told << text; });
        // Replacing an existing file is agreed to, so the write itself is what fails.
        set_confirm_dialog([](QWidget*, const QString&) { return true; });
    }

    void cleanup() {
        delete preview.data();
        stop_and_join_all_workers();
        QCoreApplication::processEvents();
        owner.reset();
        set_save_dialog({});
        set_message_dialog({});
        set_confirm_dialog({});
    }

    void a_disk_that_fills_during_the_write() {
        if (small_mount.isEmpty())
            QSKIP("no mount namespace here for a small tmpfs");
        save_fails(small_mount, "kept"); // replacing kept.jpg
        save_fails(small_mount, "new");  // a new name
    }

    void a_file_size_limit_reached_during_the_write() {
        QTemporaryDir dir;
        QVERIFY(write_file(dir.filePath(existing_name), existing_content));
        // The kernel sends SIGXFSZ past the limit; ignored, the write fails with EFBIG.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old_limit{};
        getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit limit = old_limit;
        limit.rlim_cur = 10000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        save_fails(dir.path(), "kept");
        save_fails(dir.path(), "new");
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
    }

    void a_read_only_folder() {
        QString folder = readonly_mount;
        QTemporaryDir dir;
        if (folder.isEmpty()) {
            if (geteuid() == 0)
                QSKIP("root writes into any folder, and no read-only mount could be made here");
            QVERIFY(write_file(dir.filePath(existing_name), existing_content));
            QVERIFY(
                QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            folder = dir.path();
        }
        qInfo("read-only folder: %s", readonly_mount.isEmpty() ? "chmod 555" : "read-only tmpfs");
        save_fails(folder, "kept");
        save_fails(folder, "new");
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }

    void a_name_too_long_for_the_file_system() {
        QTemporaryDir dir;
        QVERIFY(write_file(dir.filePath(existing_name), existing_content));
        save_fails(dir.path(), QString(300, QChar(u'长')));
        save_fails(dir.path(), QString(300, QChar(u'a')));
    }

    void after_a_failure_a_good_folder_saves() {
        QTemporaryDir dir;
        set_save_dialog([&](QWidget*, const QString&, const QString&, const QString&) {
            return std::optional<QString>(dir.filePath(QString(300, QChar(u'a'))));
        });
        press_save();
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 5000);
        set_save_dialog([&](QWidget*, const QString&, const QString&, const QString&) {
            return std::optional<QString>(dir.filePath("second-try"));
        });
        press_save();
        QTRY_VERIFY_WITH_TIMEOUT(!preview || !preview->isVisible(), 5000);
        QFile saved(dir.filePath("second-try.jpg"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().toStdString() == large_picture());
    }
};

int main(int argc, char** argv) {
    make_mounts(); // before QApplication starts any thread
    int status = 0;
    {
        QApplication app(argc, argv);
        SaveFaultsTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    remove_mounts();
    return status;
}

#include "save_faults_test.moc"
