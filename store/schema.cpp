#include "store/schema.h"

#include "store/database.h"

#include <sqlite3.h>

#include <iterator>
#include <string>

namespace lumikko {

namespace {

// Step n takes the schema from version n to n + 1. Rows of the history are
// ordered by id, the order they were recorded in, which a clock set back
// cannot upset; recording one again gives it a new id.
constexpr const char* steps[] = {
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

    "CREATE TABLE recent_albums ("
    " id INTEGER PRIMARY KEY,"
    " album_url TEXT NOT NULL UNIQUE,"
    " title TEXT NOT NULL,"
    " thumbnail_url TEXT NOT NULL,"
    " page INTEGER NOT NULL,"
    " opened INTEGER NOT NULL);"
    "CREATE TABLE searches ("
    " id INTEGER PRIMARY KEY,"
    " words TEXT NOT NULL UNIQUE,"
    " used INTEGER NOT NULL);"
    "CREATE TABLE saved_pictures ("
    " id INTEGER PRIMARY KEY,"
    " picture_url TEXT NOT NULL UNIQUE,"
    " sha256 BLOB NOT NULL,"
    " saved INTEGER NOT NULL);"
    "CREATE INDEX saved_pictures_by_hash ON saved_pictures (sha256);",
};
static_assert(std::size(steps) == store_schema_version);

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

} // namespace

// Read and let go at once: an unfinished statement would keep the journal
// mode from changing.
int user_version(sqlite3* db) {
    Statement version(db, "PRAGMA user_version");
    return version.step() == SQLITE_ROW ? static_cast<int>(version.integer(0)) : 0;
}

int upgrade(sqlite3* db) {
    int rc = exec_sql(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return rc;
    // Another copy may have brought it up to date while this one waited for
    // the lock.
    int at = user_version(db);
    if (at < 0 || at > store_schema_version)
        rc = SQLITE_ERROR;
    for (; rc == SQLITE_OK && at < store_schema_version; ++at)
        rc = exec_sql(db, steps[at]);
    const std::string set_version = "PRAGMA user_version = " + std::to_string(store_schema_version);
    if (rc == SQLITE_OK)
        rc = exec_sql(db, set_version.c_str());
    if (rc == SQLITE_OK)
        rc = exec_sql(db, "COMMIT");
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db))
        exec_sql(db, "ROLLBACK");
    return rc;
}

std::optional<bool> shaped_like_ours(sqlite3* db, int version) {
    if (version < 0 || version > store_schema_version)
        return std::nullopt;
    sqlite3* fresh = nullptr;
    bool made = sqlite3_open(":memory:", &fresh) == SQLITE_OK;
    for (int step = 0; made && step < version; ++step)
        made = exec_sql(fresh, steps[step]) == SQLITE_OK;
    const std::optional<std::string> expected = made ? schema_of(fresh) : std::nullopt;
    sqlite3_close(fresh);
    const std::optional<std::string> found = schema_of(db);
    if (!expected || !found)
        return std::nullopt;
    return *found == *expected;
}

} // namespace lumikko
