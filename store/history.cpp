/*
 * Records recent albums, searches and saved pictures in three tables of the favourites' database,
 * each ordered newest first by id, and reads them back. Each record_ call returns none without
 * writing when private_ is set or there is nothing to record. Otherwise it writes in one
 * db_.change tied to history_schema_version, then trims its table to a cap with keep_newest. Reads
 * and clears are not gated by private_, so a private run still shows and removes earlier rows.
 */
#include "store/history.h"

#include "picture/format.h"
#include "store/schema.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <unordered_set>

namespace lumikko {

namespace {

std::int64_t now_ms() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

namespace {

// Keeps the newest `keep` rows of a table ordered by id.
int keep_newest(sqlite3* db, const char* table, int keep) {
    // OFFSET keep picks the id of the (keep + 1)th newest row, and that row and every older one
    // go: with keep 500 and 503 rows, the three oldest are deleted. With keep rows or fewer the
    // subquery finds nothing, a comparison with NULL is never true, and nothing is deleted.
    const std::string sql = std::string("DELETE FROM ") + table + " WHERE id <= (SELECT id FROM " +
                            table + " ORDER BY id DESC LIMIT 1 OFFSET ?)";
    Statement trim(db, sql);
    trim.bind(1, std::int64_t{keep});
    return trim.step();
}

int delete_all(sqlite3* db, const char* table) {
    return Statement(db, std::string("DELETE FROM ") + table).step();
}

// For each key, whether `table` holds a row with it in `column`: one query for
// a grid's worth, a few for more.
std::vector<bool> present(sqlite3* db, const char* table, const char* column,
                          const std::vector<Text>& keys) {
    std::vector<bool> found(keys.size(), false);
    if (!db)
        return found;
    // Keys are bound in chunks of 256, so no statement carries more parameters than that: 600 keys
    // take three queries, of 256, 256 and 88.
    constexpr std::size_t chunk = 256;
    for (std::size_t first = 0; first < keys.size(); first += chunk) {
        const std::size_t n = std::min(chunk, keys.size() - first);
        std::string sql =
            std::string("SELECT ") + column + " FROM " + table + " WHERE " + column + " IN (?";
        for (std::size_t i = 1; i < n; ++i)
            sql += ",?";
        sql += ')';
        Statement rows(db, sql);
        for (std::size_t i = 0; i < n; ++i)
            rows.bind(static_cast<int>(i + 1), keys[first + i]);
        // Answers come from the set of values returned, not from row positions, so a key repeated
        // in the list gets the same answer each time.
        std::unordered_set<std::string> there;
        while (rows.step() == SQLITE_ROW)
            there.insert(rows.text(0));
        for (std::size_t i = 0; i < n; ++i)
            found[first + i] = there.contains(keys[first + i]);
    }
    return found;
}

int count_of(sqlite3* db, const char* table) {
    // Without a connection, or when the count cannot be read, it answers 0.
    if (!db)
        return 0;
    Statement count(db, std::string("SELECT count(*) FROM ") + table);
    return count.step() == SQLITE_ROW ? static_cast<int>(count.integer(0)) : 0;
}

constexpr const char* recent_columns = "album_url, title, thumbnail_url, page, opened";

RecentAlbum recent_of(const Statement& row) {
    return {row.text(0), row.text(1), row.text(2), static_cast<int>(row.integer(3)),
            row.integer(4)};
}

// Only space, tab, newline and carriage return count; an empty string is blank too, since all_of
// holds over no characters.
bool blank(std::string_view words) {
    return std::all_of(words.begin(), words.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

} // namespace

StoreFailure History::record_album(const RecentAlbum& album) {
    if (private_ || album.album_url.empty())
        return StoreFailure::none;
    return db_.change(
        [&] {
            sqlite3* db = db_.handle();
            // Replaced rather than updated, so that it takes a new id: the
            // front. A title or thumbnail not given keeps the one known.
            Statement put(db,
                          "INSERT OR REPLACE INTO recent_albums"
                          " (id, album_url, title, thumbnail_url, page, opened) VALUES (NULL, ?1,"
                          " coalesce(nullif(?2, ''),"
                          "  (SELECT title FROM recent_albums WHERE album_url = ?1), ''),"
                          " coalesce(nullif(?3, ''),"
                          "  (SELECT thumbnail_url FROM recent_albums WHERE album_url = ?1), ''),"
                          " ?4, ?5)");
            // nullif turns an empty title or thumbnail into NULL, so coalesce falls back to the
            // stored row's value, which the subqueries read before REPLACE removes that row. For
            // an album never seen it falls back to ''.
            put.bind(1, album.album_url);
            put.bind(2, album.title);
            put.bind(3, album.thumbnail_url);
            // A page below 1, such as 0, is stored as 1.
            put.bind(4, std::int64_t{std::max(1, album.page)});
            put.bind(5, now_ms());
            const int rc = put.step();
            // The trim runs in the same transaction, and only once the insert has finished.
            return rc == SQLITE_DONE ? keep_newest(db, "recent_albums", max_recent_albums) : rc;
        },
        history_schema_version);
}

int History::recent_count() const {
    return count_of(db_.handle(), "recent_albums");
}

int History::recent_page_count() const {
    return std::max(1, (recent_count() + recent_page_size - 1) / recent_page_size);
}

std::vector<RecentAlbum> History::recent_page(int n) const {
    std::vector<RecentAlbum> rows;
    if (!db_.is_open() || n < 1)
        return rows;
    Statement page(db_.handle(), std::string("SELECT ") + recent_columns +
                                     " FROM recent_albums ORDER BY id DESC LIMIT ? OFFSET ?");
    page.bind(1, std::int64_t{recent_page_size});
    // Page 2 skips 18 rows and reads up to 18.
    page.bind(2, std::int64_t{n - 1} * recent_page_size);
    while (page.step() == SQLITE_ROW)
        rows.push_back(recent_of(page));
    return rows;
}

std::optional<RecentAlbum> History::recent_album(std::string_view album_url) const {
    if (!db_.is_open())
        return std::nullopt;
    Statement row(db_.handle(), std::string("SELECT ") + recent_columns +
                                    " FROM recent_albums WHERE album_url = ?");
    row.bind(1, album_url);
    if (row.step() != SQLITE_ROW)
        return std::nullopt;
    return recent_of(row);
}

std::vector<bool> History::opened_before(const std::vector<Text>& album_urls) const {
    return present(db_.handle(), "recent_albums", "album_url", album_urls);
}

StoreFailure History::clear_recent() {
    return db_.change([&] { return delete_all(db_.handle(), "recent_albums"); },
                      history_schema_version);
}

StoreFailure History::record_search(std::string_view words) {
    // Words are stored as typed, untrimmed, so "cat" and " cat" are two entries; the same words
    // again replace their row under a new id, at the front.
    if (private_ || blank(words))
        return StoreFailure::none;
    return db_.change(
        [&] {
            sqlite3* db = db_.handle();
            Statement put(db,
                          "INSERT OR REPLACE INTO searches (id, words, used) VALUES (NULL, ?, ?)");
            put.bind(1, words);
            put.bind(2, now_ms());
            const int rc = put.step();
            return rc == SQLITE_DONE ? keep_newest(db, "searches", max_searches) : rc;
        },
        history_schema_version);
}

std::vector<Text> History::searches() const {
    std::vector<Text> words;
    if (!db_.is_open())
        return words;
    Statement rows(db_.handle(), "SELECT words FROM searches ORDER BY id DESC LIMIT ?");
    rows.bind(1, std::int64_t{max_searches});
    while (rows.step() == SQLITE_ROW)
        words.push_back(rows.text(0));
    return words;
}

StoreFailure History::remove_search(std::string_view words) {
    return db_.change(
        [&] {
            // Only an exact match is removed; private_ is not checked, so removal works in a
            // private run too.
            Statement remove(db_.handle(), "DELETE FROM searches WHERE words = ?");
            remove.bind(1, words);
            return remove.step();
        },
        history_schema_version);
}

StoreFailure History::clear_searches() {
    return db_.change([&] { return delete_all(db_.handle(), "searches"); }, history_schema_version);
}

StoreFailure History::record_saved(const std::vector<SavedPicture>& saved) {
    std::vector<SavedDigest> digests;
    digests.reserve(saved.size());
    // Digests are made here on the calling thread, before any transaction starts.
    for (const SavedPicture& picture : saved)
        digests.push_back({Text(picture.picture_url), picture_digest(picture.bytes)});
    return record_saved_digests(digests);
}

StoreFailure History::record_saved_digests(const std::vector<SavedDigest>& saved) {
    // An empty list, or one whose every address is empty, writes nothing; otherwise entries with
    // an empty address are skipped one by one.
    if (private_ || std::none_of(saved.begin(), saved.end(),
                                 [](const SavedDigest& p) { return !p.picture_url.empty(); }))
        return StoreFailure::none;
    return db_.change(
        [&] {
            sqlite3* db = db_.handle();
            Statement put(db,
                          "INSERT OR REPLACE INTO saved_pictures (id, picture_url, sha256, saved)"
                          " VALUES (NULL, ?, ?, ?)");
            // One time for the whole act: every picture of it gets the same saved value.
            const std::int64_t when = now_ms();
            for (const SavedDigest& picture : saved) {
                if (picture.picture_url.empty())
                    continue;
                put.bind(1, picture.picture_url);
                put.bind_blob(2, picture.sha256);
                put.bind(3, when);
                const int rc = put.step();
                if (rc != SQLITE_DONE)
                    return rc;
                // reset lets the one prepared statement be stepped again with the next picture's
                // values.
                put.reset();
            }
            // A re-saved address has its row replaced, with a new id and its new digest.
            return keep_newest(db, "saved_pictures", max_saved_);
        },
        history_schema_version);
}

std::vector<bool> History::saved_before(const std::vector<Text>& picture_urls) const {
    return present(db_.handle(), "saved_pictures", "picture_url", picture_urls);
}

bool History::bytes_saved_before(std::string_view bytes) const {
    if (!db_.is_open())
        return false;
    // Several addresses may share one digest, so LIMIT 1 stops at the first match.
    Statement row(db_.handle(), "SELECT 1 FROM saved_pictures WHERE sha256 = ? LIMIT 1");
    row.bind_blob(1, picture_digest(bytes));
    return row.step() == SQLITE_ROW;
}

int History::saved_count() const {
    return count_of(db_.handle(), "saved_pictures");
}

StoreFailure History::clear_saved() {
    return db_.change([&] { return delete_all(db_.handle(), "saved_pictures"); },
                      history_schema_version);
}

} // namespace lumikko
