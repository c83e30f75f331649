#pragma once
// The browsing model, without widgets: where the user is (a page of a list, a
// page of an album), what those pages hold, and the loads that fill them. The
// window acts on it and is told, through one watcher, what each load hands
// back: the page's entries, each picture as it is decoded, and the end.
//
// Every load runs on a worker of its own line; starting one stops the one
// before, and nothing of an older load reaches the model or the watcher.

#include "browse/navigation.h"
#include "browse/page_load.h"
#include "browse/picture_loads.h"
#include "browse/places.h"
#include "work/jobs.h"

#include <QtGlobal>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace lumikko {

inline constexpr int grid_slots = 18;
inline constexpr int grid_slot_side = 120;
inline constexpr int avatar_slots = 12;
// An avatar slot shows its picture at its own size from the top-left corner.
inline constexpr int avatar_slot_side = 150;

// Runs on the worker as each load starts, with the load's name; tests make a
// load fail with it. Set it only while no load runs.
extern std::function<void(const std::string& job)> load_start_hook;

// One album of a list page.
struct ListEntry {
    Text album_url;
    Text thumbnail_url;
    Text title; // plain text, short; may be empty
};

enum class View { list, album };

struct BrowseWatcher {
    // A load of that view started (its page data is empty again), its page was
    // read (the entries or picture URLs and its PageLoad are set), or it ended.
    std::function<void(View, LoadStage)> stage;
    // A picture of the newest load of that view, for slot picture.slot.
    std::function<void(View, LoadedPicture)> picture;
};

class Browser {
public:
    // What the loads post runs only while `receiver` lives.
    explicit Browser(QObject* receiver);
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    void watch(BrowseWatcher watcher) { watcher_ = std::move(watcher); }
    // The screen's pixel ratio, read as each list load starts: thumbnails are
    // decoded at the size they show.
    void set_pixel_ratio(std::function<qreal()> ratio) { pixel_ratio_ = std::move(ratio); }

    // Where the user is.
    const ListPlace& list_place() const { return list_; }
    Text list_url() const { return lumikko::list_url(list_); }
    const AlbumPlace& album_place() const { return album_; }
    // Whether an album has been opened.
    bool album_open() const { return album_.album_page >= 1; }

    // What the newest list load has read and shown.
    const std::vector<ListEntry>& list_entries() const { return entries_; }
    // Grid slot n's album (1..18); an empty entry when there is none.
    ListEntry list_entry(int n) const;
    int thumbnails_shown() const { return thumbnails_shown_; }
    const PageLoad& list_page_load() const { return list_load_; }
    // What the newest album load has read: the picture URLs of the slotful on
    // show, by slot (empty where a slot has none).
    const TextArray& album_picture_urls() const { return picture_urls_; }
    const PageLoad& album_page_load() const { return album_load_; }
    bool loading(View view) const;

    // The place the user is at before anything loads (start-up's hot list).
    void set_list(ListPlace place);
    // Goes where `act` leads from the view's place, and loads it; the place
    // reached, or nothing when it leads nowhere. A ChooseList or a TurnPage on
    // the list view lands on a list; an OpenAlbum or a TurnPage on the album
    // view on an album.
    std::optional<Place> act(View view, const Act& act);
    // The act that opens the album of grid slot n (1..18) at its first page.
    OpenAlbum listed_album(int n) const;
    std::optional<Place> open_listed_album(int n) { return act(View::album, listed_album(n)); }
    // Goes to `place` and loads it, as going back or forward to it does.
    void show(const Place& place);
    // Loads the place on show again: the first load after start-up; F5 and 重试
    // with every answer checked with the site (CacheUse::revalidate).
    void reload(View view, CacheUse cache_use = CacheUse::normal);
    // Stops both loads; what they would still post is dropped.
    void stop();

private:
    void load_list(CacheUse cache_use = CacheUse::normal);
    void load_album(bool read_pager, CacheUse cache_use = CacheUse::normal);
    void tell(View view, LoadStage stage) const;

    BrowseWatcher watcher_;
    std::function<qreal()> pixel_ratio_;
    ListPlace list_;
    AlbumPlace album_{{}, {}, 0, 0, 0, 0};
    std::vector<ListEntry> entries_;
    int thumbnails_shown_ = 0;
    PageLoad list_load_;
    TextArray picture_urls_;
    PageLoad album_load_;
    JobLine list_loads_;
    JobLine album_loads_;
};

} // namespace lumikko
