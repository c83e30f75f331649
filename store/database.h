#pragma once
// The one SQLite connection to the program's store file: opening it (moving a
// broken file aside, bringing an older one up to date, looking only at a
// newer one), and changing it one transaction at a time. The favourites and
// the history are read and written through it.

#include <QString>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace lumikko {

// Why a change was refused; none when it was made (or there was nothing to do).
enum class StoreFailure {
    none,
    not_open,      // no database could be opened at all
    newer_version, // written by a newer program: read only
    read_only,     // the file or its folder cannot be written
    full,          // the disk is full
    busy,          // another copy held the database too long
    too_big,       // the picture's bytes are over max_favourite_bytes
    too_many,      // max_favourites are kept already
    no_picture,    // no bytes to keep
    failed,        // any other error of the database
};

// How opening went: whether there is a database to use, whether it is read
// only because a newer program wrote it, and where a broken file was moved.
struct StoreOpening {
    bool ok = false;
    bool newer_version = false;
    bool broken = false; // the file was not a sound database
    QString moved_aside; // the broken file's new path, or empty
    QString error;       // SQLite's words when !ok
    // Why an older file could not be brought up to this version: it is then
    // used as it was (its favourites kept and changed), and nothing new is
    // recorded until a later opening succeeds.
    StoreFailure upgrade = StoreFailure::none;
};

// SQLite cannot close a connection's descriptor on the database while another
// connection of the process holds a lock on it (the store's own, writing ahead
// to a log, always does): it keeps the descriptor for the next connection to
// reuse. The descriptors a session ends with are therefore as many as the
// reading connections it ever had open at once, so that number is bounded:
// one for the 收藏 page's pictures and one for an export.
inline constexpr int max_reading_connections = 2;

// The store's file: <application data folder>/favourites.sqlite
QString default_favourites_path();

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when missing) the database at `path`, moving a broken
    // file aside first and bringing an older one up to this version. Closes
    // whatever was open before.
    StoreOpening open(const QString& path);
    // Opens an existing database only to read it, with no checks: for a
    // second connection beside one opened with open(), on a worker. At most
    // max_reading_connections are open at once in the process; another waits
    // for one of them to close, and fails when `stop` is requested or the
    // wait passes the busy time-out.
    bool open_for_reading(const QString& path, const std::stop_token& stop = {});
    void close();
    bool is_open() const { return db_ != nullptr; }
    bool read_only() const { return read_only_; }
    const QString& path() const { return path_; }
    // The schema version the open file is at: below the program's own when it
    // could not be brought up to date.
    int version() const { return version_; }

    // Runs `body` (answering an SQLite result code) as one transaction; a
    // refused change leaves the database as it was. `at_least` is the schema
    // version the change needs.
    StoreFailure change(const std::function<int()>& body, int at_least = 1);

    sqlite3* handle() const { return db_; }

private:
    StoreOpening open_checked(const QString& path);

    sqlite3* db_ = nullptr;
    bool reading_slot_ = false; // one of the max_reading_connections
    bool read_only_ = false;
    bool newer_ = false;
    int version_ = 0;
    StoreFailure upgrade_ = StoreFailure::none;
    QString path_;
};

// A prepared statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    Statement(sqlite3* db, const std::string& sql)
        : Statement(db, sql.c_str()) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, std::string_view text);
    void bind_blob(int i, std::string_view bytes);
    void bind(int i, std::int64_t n);
    // SQLITE_ROW, SQLITE_DONE or an error; a statement that did not prepare
    // gives its preparing error.
    int step();
    // Ready to step again, keeping the bindings.
    void reset();
    std::int64_t integer(int column) const;
    std::string text(int column) const;

private:
    sqlite3_stmt* st_ = nullptr;
    int rc_;
};

int exec_sql(sqlite3* db, const char* sql);

} // namespace lumikko
