#pragma once
// The store's tables, version by version, and bringing an older file up to
// this program's version.

#include <optional>

struct sqlite3;

namespace lumikko {

// 1: the favourites. 2: the history (recent albums, searches, saved pictures).
inline constexpr int store_schema_version = 2;
// The first version with the history's tables.
inline constexpr int history_schema_version = 2;

// The file's user_version; 0 when it cannot be read.
int user_version(sqlite3* db);

// Takes the database from the version it is at up to store_schema_version, in
// one transaction that also sets the new user_version; refused, the file is
// left as it was. An SQLite result code.
int upgrade(sqlite3* db);

// Whether a sound database at schema `version` holds exactly what this
// program makes up to that version: a table of other columns, an extra
// trigger or a constraint that refuses our rows would refuse every change.
// Nothing when either cannot be read, which is given the benefit of the doubt,
// or for a version this program does not know.
std::optional<bool> shaped_like_ours(sqlite3* db, int version);

} // namespace lumikko
