#pragma once
// The favourites: avatars the user keeps, with their own bytes, so they open
// without the site. One SQLite file in the application data folder, shared
// safely by two running copies of the program. Used on one thread at a time;
// another thread opens its own Favourites on the same file.

#include "text/text.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

struct sqlite3;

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
};

inline constexpr int favourites_schema_version = 1;
inline constexpr std::size_t max_favourite_bytes = 16 * 1024 * 1024;
inline constexpr int default_max_favourites = 100000;
inline constexpr int favourites_page_size = 12;
// SQLite cannot close a connection's descriptor on the database while another
// connection of the process holds a lock on it (the store's own, writing ahead
// to a log, always does): it keeps the descriptor for the next connection to
// reuse. The descriptors a session ends with are therefore as many as the
// reading connections it ever had open at once, so that number is bounded:
// one for the 收藏 page's pictures and one for an export.
inline constexpr int max_reading_connections = 2;

// <application data folder>/favourites.sqlite
QString default_favourites_path();

class Favourites {
public:
    Favourites() = default;
    ~Favourites();
    Favourites(const Favourites&) = delete;
    Favourites& operator=(const Favourites&) = delete;

    // Opens (creating when missing) the database at `path`, moving a broken
    // file aside first. Closes whatever was open before.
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
    StoreOpening open_checked(const QString& path);
    bool migrate(int from);
    StoreFailure change(const std::function<int()>& body);

    sqlite3* db_ = nullptr;
    bool reading_slot_ = false; // one of the max_reading_connections
    bool read_only_ = false;
    bool newer_ = false;
    QString path_;
    int max_favourites_ = default_max_favourites;
};

} // namespace lumikko
