#include "store/database.h"

#include "store/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <optional>
#include <semaphore>

namespace lumikko {

namespace {

// Long enough for the other copy of the program to finish a change, even one
// that writes a large picture on a slow disk.
constexpr int busy_timeout_ms = 5000;

std::counting_semaphore<max_reading_connections> reading_slots(max_reading_connections);

// Waits for a free reading slot, within the busy time-out and until `stop`.
bool take_reading_slot(const std::stop_token& stop) {
    using namespace std::chrono;
    constexpr auto step = milliseconds(20);
    for (auto waited = milliseconds(0); waited < milliseconds(busy_timeout_ms); waited += step) {
        if (reading_slots.try_acquire_for(step))
            return true;
        if (stop.stop_requested())
            return false;
    }
    return false;
}

StoreFailure failure_of(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return StoreFailure::none;
    case SQLITE_FULL:
        return StoreFailure::full;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return StoreFailure::read_only;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFailure::busy;
    default:
        return StoreFailure::failed;
    }
}

// What reading the file gave when it cannot serve as our database: not a
// database, damaged, or one SQLite cannot read at all (a schema format it does
// not know, an index on a collation it lacks). Some damage, such as a pointer
// map that points past the file, SQLite reports as out of memory. A busy or
// locked file is none of these: another copy is using it.
bool is_broken(int rc) {
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:
    case SQLITE_NOMEM:
        return true;
    default:
        return false;
    }
}

// Renames the database and its write-ahead files to <path>.broken-<time>…; the
// moved database's path, or empty when it could not be moved.
QString move_aside(const QString& path) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".broken-") + stamp + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, target))
        return {};
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    return target;
}

} // namespace

QString default_favourites_path() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/favourites.sqlite");
}

Statement::Statement(sqlite3* db, const char* sql)
    : rc_(sqlite3_prepare_v2(db, sql, -1, &st_, nullptr)) {}

Statement::~Statement() {
    sqlite3_finalize(st_);
}

void Statement::bind(int i, std::string_view text) {
    sqlite3_bind_text(st_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bind_blob(int i, std::string_view bytes) {
    sqlite3_bind_blob64(st_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

void Statement::bind(int i, std::int64_t n) {
    sqlite3_bind_int64(st_, i, n);
}

int Statement::step() {
    return rc_ == SQLITE_OK ? sqlite3_step(st_) : rc_;
}

void Statement::reset() {
    sqlite3_reset(st_);
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(st_, column);
}

std::string Statement::text(int column) const {
    const void* data = sqlite3_column_blob(st_, column);
    const int size = sqlite3_column_bytes(st_, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                : std::string();
}

int exec_sql(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

Database::~Database() {
    close();
}

void Database::close() {
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    if (reading_slot_)
        reading_slots.release();
    reading_slot_ = false;
    read_only_ = false;
    newer_ = false;
    version_ = 0;
    upgrade_ = StoreFailure::none;
}

bool Database::open_for_reading(const QString& path, const std::stop_token& stop) {
    close();
    path_ = path;
    if (!take_reading_slot(stop))
        return false;
    reading_slot_ = true;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, busy_timeout_ms);
    read_only_ = true;
    version_ = user_version(db_);
    return true;
}

StoreOpening Database::open(const QString& path) {
    close();
    path_ = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    StoreOpening opening = open_checked(path);
    if (opening.broken) {
        // Never deleted: the broken file goes aside and a new one starts.
        close();
        opening.moved_aside = move_aside(path);
        if (opening.moved_aside.isEmpty()) {
            opening.error = QStringLiteral("the broken database could not be moved aside");
            return opening;
        }
        const QString moved = opening.moved_aside;
        opening = open_checked(path);
        opening.broken = true;
        opening.moved_aside = moved;
    }
    if (!opening.ok)
        close();
    return opening;
}

StoreOpening Database::open_checked(const QString& path) {
    StoreOpening opening;
    const QByteArray file = QFile::encodeName(path);
    const auto connect = [&](int flags, const QByteArray& name) {
        close();
        const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            opening.error = QString::fromUtf8(sqlite3_errstr(rc));
            close();
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busy_timeout_ms);
        return true;
    };
    if (!connect(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, file) &&
        !connect(SQLITE_OPEN_READONLY, file))
        return opening;
    read_only_ = sqlite3_db_readonly(db_, "main") == 1;

    {
        // The full check, not the quick one: an index out of step with its
        // table passes the quick check and then refuses every change. On
        // 10,000 favourites it costs about a tenth more (30 ms against 27).
        auto check = std::make_unique<Statement>(db_, "PRAGMA integrity_check");
        int rc = check->step();
        if (read_only_ && ((rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_READONLY)) {
            // The log's index cannot be made beside the file (a folder that
            // cannot be written): nobody writes there, so read it as it lies.
            check.reset();
            const QByteArray uri =
                QUrl::fromLocalFile(path).toEncoded() + QByteArrayLiteral("?immutable=1");
            if (!connect(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, uri))
                return opening;
            read_only_ = true;
            check = std::make_unique<Statement>(db_, "PRAGMA integrity_check");
            rc = check->step();
        }
        if (is_broken(rc) || (rc == SQLITE_ROW && check->text(0) != "ok")) {
            opening.broken = true;
            opening.error = QString::fromUtf8(sqlite3_errstr(rc));
            return opening;
        }
        if (rc != SQLITE_ROW) {
            opening.error = QString::fromUtf8(sqlite3_errmsg(db_));
            return opening;
        }
    }
    // The version and the schema read in one snapshot: another copy may be
    // making the file ours at this very moment.
    exec_sql(db_, "BEGIN");
    const int from = user_version(db_);
    // A sound database whose tables are not ours (a favourites table of other
    // columns, say) would refuse every change: it goes aside like a broken
    // one, judged before anything is written to it. One that cannot be moved
    // is read as it is.
    std::optional<bool> ours;
    if (!read_only_ && from <= store_schema_version)
        ours = from < 0 ? std::optional(false) : shaped_like_ours(db_, from); // below 0: not ours
    exec_sql(db_, "COMMIT");
    version_ = from;
    if (from > store_schema_version) {
        // A newer program's file: looked at, never changed.
        if (!read_only_ && !connect(SQLITE_OPEN_READONLY, file))
            return opening;
        read_only_ = true;
        newer_ = true;
        opening.newer_version = true;
        opening.ok = true;
        return opening;
    }
    if (ours.has_value() && !*ours) {
        opening.broken = true;
        opening.error = QStringLiteral("the database holds tables of another shape");
        return opening;
    }
    if (!read_only_) {
        // A folder that cannot be written leaves both undone; changes then
        // say so when they are refused. A file whose format only a newer
        // SQLite writes is read only from here on.
        if ((exec_sql(db_, "PRAGMA journal_mode=WAL") & 0xff) == SQLITE_READONLY) {
            read_only_ = true;
        } else if (from < store_schema_version) {
            // Refused, the file stays at its version and is used as it is.
            upgrade_ = failure_of(upgrade(db_));
            version_ = user_version(db_);
            opening.upgrade = upgrade_;
        }
    }
    if (!read_only_) {
        // With WAL this still never corrupts the file; a power cut may only
        // take back the last changes, and each change costs no extra sync.
        exec_sql(db_, "PRAGMA synchronous=NORMAL");
    }
    opening.ok = true;
    return opening;
}

StoreFailure Database::change(const std::function<int()>& body, int at_least) {
    if (!db_)
        return StoreFailure::not_open;
    if (read_only_)
        return newer_ ? StoreFailure::newer_version : StoreFailure::read_only;
    if (version_ < at_least)
        return upgrade_ != StoreFailure::none ? upgrade_ : StoreFailure::failed;
    int rc = exec_sql(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return failure_of(rc);
    rc = body();
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        rc = exec_sql(db_, "COMMIT");
    if (rc == SQLITE_OK)
        return StoreFailure::none;
    if (!sqlite3_get_autocommit(db_))
        exec_sql(db_, "ROLLBACK");
    return failure_of(rc);
}

} // namespace lumikko
