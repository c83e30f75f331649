/*
 * Keeps favourite pictures with their bytes in the favourites table. add and drop, and toggle
 * through them, write inside db_.change; the readers answer empty, zero or nothing when no
 * database is open. Every read goes through favourite_columns and favourite_of, so a column's
 * place in that string must match its index in favourite_of. page and for_each share one order,
 * newest added first with id breaking ties, so a page and a full walk agree.
 */
#include "store/favourites.h"

#include "picture/format.h"

#include <QDateTime>

#include <sqlite3.h>

#include <optional>
#include <string>

namespace lumikko {

namespace {

// favourite_of reads and the insert binds in this order; page finds the bytes column by the first
// "bytes" in this string.
constexpr const char* favourite_columns =
    "id, picture_url, bytes, format, width, height, album_url, album_page, album_title, added";

// A row of favourite_columns.
Favourite favourite_of(const Statement& row) {
    // The fields follow Favourite's declaration order; width, height and album_page come back
    // 64-bit and are narrowed to int.
    return {row.integer(0),
            row.text(1),
            row.text(2),
            row.text(3),
            static_cast<int>(row.integer(4)),
            static_cast<int>(row.integer(5)),
            row.text(6),
            static_cast<int>(row.integer(7)),
            row.text(8),
            row.integer(9)};
}

} // namespace

StoreFailure Favourites::add(const Favourite& favourite) {
    if (favourite.bytes.empty())
        return StoreFailure::no_picture;
    if (favourite.bytes.size() > max_favourite_bytes)
        return StoreFailure::too_big;
    bool full_count = false;
    const StoreFailure failure = db_.change([&] {
        // When the picture is already kept, the lambda answers SQLITE_DONE, the code of a finished
        // statement, without inserting, so the stored row keeps its first bytes and added time.
        Statement kept(db_.handle(), "SELECT 1 FROM favourites WHERE picture_url = ?");
        kept.bind(1, favourite.picture_url);
        int rc = kept.step();
        if (rc == SQLITE_ROW)
            return SQLITE_DONE;
        if (rc != SQLITE_DONE)
            return rc;
        Statement count(db_.handle(), "SELECT count(*) FROM favourites");
        if ((rc = count.step()) != SQLITE_ROW)
            return rc;
        // The cap is checked in the same transaction as the insert: with max_favourites_ at 3 and
        // three kept, a fourth is refused.
        if (count.integer(0) >= max_favourites_) {
            full_count = true;
            return SQLITE_CONSTRAINT;
        }
        const std::string sql = std::string("INSERT INTO favourites (") + favourite_columns +
                                ") VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        Statement insert(db_.handle(), sql.c_str());
        insert.bind(1, favourite.picture_url);
        insert.bind_blob(2, favourite.bytes);
        // With no format given, it is taken from the bytes themselves.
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
    // SQLITE_CONSTRAINT only ends the transaction; the flag set beside it tells the cap apart from
    // a refusal by the table itself.
    return full_count ? StoreFailure::too_many : failure;
}

StoreFailure Favourites::drop(std::string_view picture_url) {
    return db_.change([&] {
        Statement remove(db_.handle(), "DELETE FROM favourites WHERE picture_url = ?");
        remove.bind(1, picture_url);
        return remove.step();
    });
}

StoreFailure Favourites::toggle(const Favourite& favourite, bool& kept) {
    const bool was = contains(favourite.picture_url);
    const StoreFailure failure = was ? drop(favourite.picture_url) : add(favourite);
    // On failure nothing changed, so kept reports the earlier state: a kept picture whose drop
    // fails still reads true.
    kept = failure == StoreFailure::none ? !was : was;
    return failure;
}

bool Favourites::contains(std::string_view picture_url) const {
    if (!db_.is_open() || picture_url.empty())
        return false;
    Statement kept(db_.handle(), "SELECT 1 FROM favourites WHERE picture_url = ?");
    kept.bind(1, picture_url);
    return kept.step() == SQLITE_ROW;
}

std::optional<Favourite> Favourites::find(std::string_view picture_url) const {
    if (!db_.is_open())
        return std::nullopt;
    const std::string sql =
        std::string("SELECT ") + favourite_columns + " FROM favourites WHERE picture_url = ?";
    Statement row(db_.handle(), sql.c_str());
    row.bind(1, picture_url);
    if (row.step() != SQLITE_ROW)
        return std::nullopt;
    return favourite_of(row);
}

int Favourites::count() const {
    if (!db_.is_open())
        return 0;
    Statement count(db_.handle(), "SELECT count(*) FROM favourites");
    return count.step() == SQLITE_ROW ? static_cast<int>(count.integer(0)) : 0;
}

int Favourites::page_count() const {
    // This rounds up and gives at least one page: 25 favourites give (25 + 11) / 12 = 3 pages, and
    // none gives 0, which is raised to 1.
    return std::max(1, (count() + favourites_page_size - 1) / favourites_page_size);
}

std::vector<Favourite> Favourites::page(int n, bool with_bytes) const {
    std::vector<Favourite> rows;
    if (!db_.is_open() || n < 1)
        return rows;
    std::string columns = favourite_columns;
    // The empty blob literal keeps the column count and positions, so favourite_of still reads
    // every field, with empty bytes.
    if (!with_bytes)
        columns.replace(columns.find("bytes"), 5, "x''");
    const std::string sql =
        "SELECT " + columns + " FROM favourites ORDER BY added DESC, id DESC LIMIT ? OFFSET ?";
    Statement page(db_.handle(), sql.c_str());
    page.bind(1, std::int64_t{favourites_page_size});
    // Page 3 skips 24 rows and reads up to 12; a page past the end gives no rows.
    page.bind(2, std::int64_t{n - 1} * favourites_page_size);
    while (page.step() == SQLITE_ROW)
        rows.push_back(favourite_of(page));
    return rows;
}

void Favourites::for_each(const std::function<bool(const Favourite&)>& fn) const {
    if (!db_.is_open())
        return;
    // A few rows at a time, each batch after the last one seen, so neither
    // memory nor a long-held read grows with the number kept.
    const std::string first = std::string("SELECT ") + favourite_columns +
                              " FROM favourites ORDER BY added DESC, id DESC LIMIT 32";
    const std::string next = std::string("SELECT ") + favourite_columns +
                             " FROM favourites WHERE added < ?1 OR (added = ?1 AND id < ?2)"
                             " ORDER BY added DESC, id DESC LIMIT 32";
    // This holds the added time and id of the last row handed to fn; the next query starts
    // strictly after it, so rows sharing an added time are neither skipped nor repeated.
    std::optional<std::pair<std::int64_t, std::int64_t>> after;
    for (;;) {
        Statement batch(db_.handle(), after ? next.c_str() : first.c_str());
        if (after) {
            batch.bind(1, after->first);
            batch.bind(2, after->second);
        }
        int rows = 0;
        while (batch.step() == SQLITE_ROW) {
            const Favourite favourite = favourite_of(batch);
            after = {favourite.added, favourite.id};
            ++rows;
            if (!fn(favourite))
                return;
        }
        // A batch shorter than 32 still leads to one more query, which finds nothing and ends the
        // walk.
        if (rows == 0)
            return;
    }
}

} // namespace lumikko
