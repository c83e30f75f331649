#pragma once
// What the user has seen and done, kept between runs on this computer only:
// the albums opened (the 最近 page and the 看过 marks), the searches typed
// (the search box's completer) and the pictures saved (the ✓ marks). Lives in
// the favourites' file, on its connection. In a private run it records
// nothing and the file is not touched; what earlier runs kept is still read,
// and still removed when the user asks.

#include "store/database.h"
#include "text/text.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumikko {

struct RecentAlbum {
    Text album_url; // unique
    Text title;
    Text thumbnail_url;
    int page = 1;            // the album page it was left at
    std::int64_t opened = 0; // milliseconds since the epoch; set by record_album
};

// A picture as it was saved: its address and its bytes (of which only the
// SHA-256 is kept).
struct SavedPicture {
    std::string_view picture_url;
    std::string_view bytes;
};

// The same, its bytes already digested (on the worker that saved them).
struct SavedDigest {
    Text picture_url;
    std::string sha256; // picture_digest of the bytes (picture/format.h)
};

inline constexpr int max_recent_albums = 500;
// A page of the 最近 grid: as many as the list grid's slots.
inline constexpr int recent_page_size = 18;
inline constexpr int max_searches = 20;
inline constexpr int default_max_saved_pictures = 100000;

class History {
public:
    // `database` is opened and closed by its owner and outlives this.
    explicit History(Database& database)
        : db_(database) {}
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // A private run: nothing is recorded (each record_ call does nothing and
    // says none).
    void set_private(bool on) { private_ = on; }
    bool is_private() const { return private_; }

    // The album opened or paged: it goes to the front, taking the page it is
    // at now and its title and thumbnail when they are given. The oldest go
    // past max_recent_albums. An empty address records nothing.
    StoreFailure record_album(const RecentAlbum& album);
    int recent_count() const;
    // Pages of recent_page_size; at least 1.
    int recent_page_count() const;
    // Page n (from 1), newest first.
    std::vector<RecentAlbum> recent_page(int n) const;
    std::optional<RecentAlbum> recent_album(std::string_view album_url) const;
    // For each address, whether that album was opened before; one query.
    std::vector<bool> opened_before(const std::vector<Text>& album_urls) const;
    StoreFailure clear_recent();

    // A search made: its words as typed go to the front; the oldest go past
    // max_searches. Words of nothing but spaces record nothing.
    StoreFailure record_search(std::string_view words);
    // Newest first, at most max_searches.
    std::vector<Text> searches() const;
    StoreFailure remove_search(std::string_view words);
    StoreFailure clear_searches();

    // Pictures saved by one act (one, or a page of them): recorded in one
    // transaction, each by address, with the SHA-256 of its bytes. Saving one
    // again records its new bytes. The oldest go past the cap.
    StoreFailure record_saved(const std::vector<SavedPicture>& saved);
    StoreFailure record_saved_digests(const std::vector<SavedDigest>& saved);
    // For each address, whether a picture was saved from it before; one query.
    std::vector<bool> saved_before(const std::vector<Text>& picture_urls) const;
    // Whether these very bytes were saved before, from any address.
    bool bytes_saved_before(std::string_view bytes) const;
    int saved_count() const;
    StoreFailure clear_saved();

    // Tests lower the cap on how many saved pictures are remembered.
    void set_max_saved_pictures(int n) { max_saved_ = n; }

private:
    Database& db_;
    bool private_ = false;
    int max_saved_ = default_max_saved_pictures;
};

} // namespace lumikko
