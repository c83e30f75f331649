#include "store/favourites.h"

#include "picture/format.h"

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
#include <string>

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

// Step n takes the schema from version n to n + 1; each runs in the one
// transaction that also sets the new user_version.
constexpr const char* migrations[] = {
    "CREATE TABLE favourites ("
    " id INTEGER PRIMARY KEY,"
    " picture_url TEXT NOT NULL UNIQUE,"
    " bytes BLOB NOT NULL,"
    " format TEXT NOT NULL,"
    " width INTEGER NOT NULL,"
    " height INTEGER NOT NULL,"
    " album_url TEXT NOT NULL,"
    " album_page INTEGER NOT NULL,"
    " album_title TEXT NOT NULL,"
    " added INTEGER NOT NULL);"
    "CREATE INDEX favourites_newest ON favourites (added, id);",
};
static_assert(std::size(migrations) == favourites_schema_version);

constexpr const char* favourite_columns =
    "id, picture_url, bytes, format, width, height, album_url, album_page, album_title, added";

// A prepared statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
        : rc_(sqlite3_prepare_v2(db, sql, -1, &st_, nullptr)) {}
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, std::string_view text) {
        sqlite3_bind_text(st_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind_blob(int i, std::string_view bytes) {
        sqlite3_bind_blob64(st_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    void bind(int i, std::int64_t n) { sqlite3_bind_int64(st_, i, n); }
    // SQLITE_ROW, SQLITE_DONE or an error; a statement that did not prepare
    // gives its preparing error.
    int step() { return rc_ == SQLITE_OK ? sqlite3_step(st_) : rc_; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(st_, column); }
    std::string text(int column) const {
        const void* data = sqlite3_column_blob(st_, column);
        const int size = sqlite3_column_bytes(st_, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                    : std::string();
    }
    Favourite favourite() const {
        return {integer(0),
                text(1),
                text(2),
                text(3),
                static_cast<int>(integer(4)),
                static_cast<int>(integer(5)),
                text(6),
                static_cast<int>(integer(7)),
                text(8),
                integer(9)};
    }

private:
    sqlite3_stmt* st_ = nullptr;
    int rc_;
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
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

// Read and let go at once: an unfinished statement would keep the journal
// mode from changing.
int user_version(sqlite3* db) {
    Statement version(db, "PRAGMA user_version");
    return version.step() == SQLITE_ROW ? static_cast<int>(version.integer(0)) : 0;
}

// Every table, index and trigger of a database, with the text that made it;
// nothing when it cannot be read (another copy busy with it, say).
std::optional<std::string> schema_of(sqlite3* db) {
    Statement rows(db, "SELECT type, name, ifnull(sql, '') FROM sqlite_master ORDER BY name");
    std::string schema;
    int rc = SQLITE_OK;
    while ((rc = rows.step()) == SQLITE_ROW)
        schema += rows.text(0) + ' ' + rows.text(1) + ' ' + rows.text(2) + '\n';
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return schema;
}

// Whether a sound database at schema `version` holds exactly what this
// program makes up to that version: a table of other columns, an extra
// trigger or a constraint that refuses our rows would refuse every change.
// Compared with the schema made afresh in memory; nothing when either cannot
// be read, which is given the benefit of the doubt.
std::optional<bool> shaped_like_ours(sqlite3* db, int version) {
    sqlite3* fresh = nullptr;
    bool made = sqlite3_open(":memory:", &fresh) == SQLITE_OK;
    for (int step = 0; made && step < version; ++step)
        made = exec(fresh, migrations[step]) == SQLITE_OK;
    const std::optional<std::string> expected = made ? schema_of(fresh) : std::nullopt;
    sqlite3_close(fresh);
    const std::optional<std::string> found = schema_of(db);
    if (!expected || !found)
        return std::nullopt;
    return *found == *expected;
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

Favourites::~Favourites() {
    close();
}

void Favourites::close() {
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    if (reading_slot_)
        reading_slots.release();
    reading_slot_ = false;
    read_only_ = false;
    newer_ = false;
}

bool Favourites::open_for_reading(const QString& path, const std::stop_token& stop) {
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
    return true;
}

StoreOpening Favourites::open(const QString& path) {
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

StoreOpening Favourites::open_checked(const QString& path) {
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
    exec(db_, "BEGIN");
    const int from = user_version(db_);
    // A sound database whose tables are not ours (a favourites table of other
    // columns, say) would refuse every change: it goes aside like a broken
    // one, judged before anything is written to it. One that cannot be moved
    // is read as it is.
    std::optional<bool> ours;
    if (!read_only_ && from <= favourites_schema_version)
        ours = from < 0 ? std::optional(false) : shaped_like_ours(db_, from); // below 0: not ours
    exec(db_, "COMMIT");
    if (from > favourites_schema_version) {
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
        if ((exec(db_, "PRAGMA journal_mode=WAL") & 0xff) == SQLITE_READONLY)
            read_only_ = true;
        else
            migrate(from);
    }
    if (!read_only_) {
        // With WAL this still never corrupts the file; a power cut may only
        // take back the last changes, and each change costs no extra sync.
        exec(db_, "PRAGMA synchronous=NORMAL");
    }
    opening.ok = true;
    return opening;
}

bool Favourites::migrate(int from) {
    if (from == favourites_schema_version)
        return true;
    if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK)
        return false;
    // Another copy may have migrated while this one waited for the lock.
    int at = user_version(db_);
    bool ok = at >= 0 && at <= favourites_schema_version;
    for (; ok && at < favourites_schema_version; ++at)
        ok = exec(db_, migrations[at]) == SQLITE_OK;
    const std::string set_version =
        "PRAGMA user_version = " + std::to_string(favourites_schema_version);
    ok = ok && exec(db_, set_version.c_str()) == SQLITE_OK && exec(db_, "COMMIT") == SQLITE_OK;
    if (!ok)
        exec(db_, "ROLLBACK");
    return ok;
}

StoreFailure Favourites::change(const std::function<int()>& body) {
    if (!db_)
        return StoreFailure::not_open;
    if (read_only_)
        return newer_ ? StoreFailure::newer_version : StoreFailure::read_only;
    int rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return failure_of(rc);
    rc = body();
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        rc = exec(db_, "COMMIT");
    if (rc == SQLITE_OK)
        return StoreFailure::none;
    if (!sqlite3_get_autocommit(db_))
        exec(db_, "ROLLBACK");
    return failure_of(rc);
}

StoreFailure Favourites::add(const Favourite& favourite) {
    if (favourite.bytes.empty())
        return StoreFailure::no_picture;
    if (favourite.bytes.size() > max_favourite_bytes)
        return StoreFailure::too_big;
    bool full_count = false;
    const StoreFailure failure = change([&] {
        Statement kept(db_, "SELECT 1 FROM favourites WHERE picture_url = ?");
        kept.bind(1, favourite.picture_url);
        int rc = kept.step();
        if (rc == SQLITE_ROW)
            return SQLITE_DONE;
        if (rc != SQLITE_DONE)
            return rc;
        Statement count(db_, "SELECT count(*) FROM favourites");
        if ((rc = count.step()) != SQLITE_ROW)
            return rc;
        if (count.integer(0) >= max_favourites_) {
            full_count = true;
            return SQLITE_CONSTRAINT;
        }
        const std::string sql = std::string("INSERT INTO favourites (") + favourite_columns +
                                ") VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        Statement insert(db_, sql.c_str());
        insert.bind(1, favourite.picture_url);
        insert.bind_blob(2, favourite.bytes);
        insert.bind(3, favourite.format.empty() ? format_extension(sniff_format(favourite.bytes))
                                                : std::string_view(favourite.format));
        insert.bind(4, std::int64_t{favourite.width});
        insert.bind(5, std::int64_t{favourite.height});
        insert.bind(6, favourite.album_url);
        insert.bind(7, std::int64_t{favourite.album_page});
        insert.bind(8, favourite.album_title);
        insert.bind(9, std::int64_t{QDateTime::currentMSecsSinceEpoch()});
        return insert.step();
    });
    return full_count ? StoreFailure::too_many : failure;
}

StoreFailure Favourites::drop(std::string_view picture_url) {
    return change([&] {
        Statement remove(db_, "DELETE FROM favourites WHERE picture_url = ?");
        remove.bind(1, picture_url);
        return remove.step();
    });
}

StoreFailure Favourites::toggle(const Favourite& favourite, bool& kept) {
    const bool was = contains(favourite.picture_url);
    const StoreFailure failure = was ? drop(favourite.picture_url) : add(favourite);
    kept = failure == StoreFailure::none ? !was : was;
    return failure;
}

bool Favourites::contains(std::string_view picture_url) const {
    if (!db_ || picture_url.empty())
        return false;
    Statement kept(db_, "SELECT 1 FROM favourites WHERE picture_url = ?");
    kept.bind(1, picture_url);
    return kept.step() == SQLITE_ROW;
}

std::optional<Favourite> Favourites::find(std::string_view picture_url) const {
    if (!db_)
        return std::nullopt;
    const std::string sql =
        std::string("SELECT ") + favourite_columns + " FROM favourites WHERE picture_url = ?";
    Statement row(db_, sql.c_str());
    row.bind(1, picture_url);
    if (row.step() != SQLITE_ROW)
        return std::nullopt;
    return row.favourite();
}

int Favourites::count() const {
    if (!db_)
        return 0;
    Statement count(db_, "SELECT count(*) FROM favourites");
    return count.step() == SQLITE_ROW ? static_cast<int>(count.integer(0)) : 0;
}

int Favourites::page_count() const {
    return std::max(1, (count() + favourites_page_size - 1) / favourites_page_size);
}

std::vector<Favourite> Favourites::page(int n, bool with_bytes) const {
    std::vector<Favourite> rows;
    if (!db_ || n < 1)
        return rows;
    std::string columns = favourite_columns;
    if (!with_bytes)
        columns.replace(columns.find("bytes"), 5, "x''");
    const std::string sql =
        "SELECT " + columns + " FROM favourites ORDER BY added DESC, id DESC LIMIT ? OFFSET ?";
    Statement page(db_, sql.c_str());
    page.bind(1, std::int64_t{favourites_page_size});
    page.bind(2, std::int64_t{n - 1} * favourites_page_size);
    while (page.step() == SQLITE_ROW)
        rows.push_back(page.favourite());
    return rows;
}

void Favourites::for_each(const std::function<bool(const Favourite&)>& fn) const {
    if (!db_)
        return;
    // A few rows at a time, each batch after the last one seen, so neither
    // memory nor a long-held read grows with the number kept.
    const std::string first = std::string("SELECT ") + favourite_columns +
                              " FROM favourites ORDER BY added DESC, id DESC LIMIT 32";
    const std::string next = std::string("SELECT ") + favourite_columns +
                             " FROM favourites WHERE added < ?1 OR (added = ?1 AND id < ?2)"
                             " ORDER BY added DESC, id DESC LIMIT 32";
    std::optional<std::pair<std::int64_t, std::int64_t>> after;
    for (;;) {
        Statement batch(db_, after ? next.c_str() : first.c_str());
        if (after) {
            batch.bind(1, after->first);
            batch.bind(2, after->second);
        }
        int rows = 0;
        while (batch.step() == SQLITE_ROW) {
            const Favourite favourite = batch.favourite();
            after = {favourite.added, favourite.id};
            ++rows;
            if (!fn(favourite))
                return;
        }
        if (rows == 0)
            return;
    }
}

} // namespace lumikko
