#pragma once
// The favourites: avatars the user keeps, with their own bytes, so they open
// without the site. One SQLite file in the application data folder, shared
// safely by two running copies of the program; the history lives in the same
// file, on the same connection (database()). Used on one thread at a time;
// another thread opens its own Favourites on the same file.

#include "store/database.h"
#include "text/text.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lumikko {

struct Favourite {
    std::int64_t id = 0;
    Text picture_url; // unique
    Bytes bytes;
    Text format; // the extension of the bytes' own format ("jpg", "png", …); empty when none
    int width = 0;
    int height = 0;
    Text album_url;
    int album_page = 0;
    Text album_title;
    std::int64_t added = 0; // milliseconds since the epoch; set by add
};

inline constexpr std::size_t max_favourite_bytes = 16 * 1024 * 1024;
inline constexpr int default_max_favourites = 100000;
inline constexpr int favourites_page_size = 12;

class Favourites {
public:
    Favourites() = default;
    Favourites(const Favourites&) = delete;
    Favourites& operator=(const Favourites&) = delete;

    // Opens (creating when missing) the database at `path`, moving a broken
    // file aside first. Closes whatever was open before.
    StoreOpening open(const QString& path) { return db_.open(path); }
    // Opens an existing database only to read it, with no checks: for a
    // second connection beside one opened with open(), on a worker. At most
    // max_reading_connections are open at once in the process; another waits
    // for one of them to close, and fails when `stop` is requested or the
    // wait passes the busy time-out.
    bool open_for_reading(const QString& path, const std::stop_token& stop = {}) {
        return db_.open_for_reading(path, stop);
    }
    void close() { db_.close(); }
    bool is_open() const { return db_.is_open(); }
    bool read_only() const { return db_.read_only(); }
    const QString& path() const { return db_.path(); }
    // The connection, for the history kept in the same file.
    Database& database() { return db_; }

    // Each change is one transaction; refused, the database is left as it was.
    // Adding a picture already kept changes nothing.
    StoreFailure add(const Favourite& favourite);
    StoreFailure drop(std::string_view picture_url);
    // Adds when not kept, drops when kept; `kept` tells which it is now.
    StoreFailure toggle(const Favourite& favourite, bool& kept);

    bool contains(std::string_view picture_url) const;
    std::optional<Favourite> find(std::string_view picture_url) const;
    int count() const;
    // Pages of favourites_page_size, newest first; at least 1.
    int page_count() const;
    // Page n (from 1), newest first; without bytes, every field but the
    // picture's (find() reads those one at a time).
    std::vector<Favourite> page(int n, bool with_bytes = true) const;
    // Every favourite, newest first, read a few at a time; stops when `fn`
    // answers false.
    void for_each(const std::function<bool(const Favourite&)>& fn) const;

    // Tests lower the cap on how many are kept.
    void set_max_favourites(int n) { max_favourites_ = n; }

private:
    Database db_;
    int max_favourites_ = default_max_favourites;
};

} // namespace lumikko
