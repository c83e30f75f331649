#pragma once
// Saving many avatars at once: the album page on show, or every page of an
// album. One save runs at a time, on a worker of its own that list and album
// loads neither stop nor wait for. It fetches one thing after another, on the
// kept-alive connection, and tells the UI thread how it goes.

#include "net/http.h"
#include "text/text.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumikko {

// An avatar to save: its URL and the bytes a slot holds (empty: fetched).
struct AvatarToSave {
    Text url;
    Bytes bytes;
};

struct SaveOrder {
    QString folder;                    // chosen by the user; it exists
    Text album_url;                    // the album's URL
    Text album_title;                  // the title the list gave it; may be empty
    bool whole_album;                  // every page into a folder named after the album
    std::vector<AvatarToSave> avatars; // the page on show, when not the whole album
    int first_place = 1;               // the place of avatars[0] in its album
};

// What became of one avatar (or one album page) that could not be saved.
struct SaveFailure {
    Text name;                                 // file name, or the URL when there is none
    FetchFailure failure = FetchFailure::none; // of the transfer
    int status = 0;                            // HTTP status of a refused answer
    bool not_a_picture = false;                // the bytes are no picture format we know
    QString write_error;                       // the disk's word when writing failed
};

struct SaveProgress {
    int done = 0;
    int total = 0; // 0 while the album's pages are read
};

struct SaveSummary {
    int saved = 0;
    int skipped = 0; // already there, byte for byte
    std::vector<SaveFailure> failures;
    QString folder; // where the files went
    bool stopped = false;
    // The folder cannot be written (read-only, full disk): the save ended there.
    bool write_stopped = false;
    // Each picture now in the folder, written or found there: its address and
    // picture_digest, for the marks of pictures saved before.
    std::vector<std::pair<Text, std::string>> pictures;
};

struct SaveWatcher {
    std::function<void(const SaveProgress&)> progress;
    std::function<void(const SaveSummary&)> finished;
};

// UI thread: starts the save; false when one is already running.
bool start_save(SaveOrder order, SaveWatcher watcher);
// UI thread: asks the running save to stop; it still ends with its summary.
void stop_save();
bool save_running();

// Worker: the whole save, handed what it needs; `progress` is called on the
// worker after each picture.
SaveSummary run_save(const SaveOrder& order, std::stop_token stop,
                     const std::function<void(const SaveProgress&)>& progress);

// Worker: the step every save of pictures into a folder takes for each one:
// the picture `fetched` for `url`, named by its album number and place, into
// summary.folder, counted in `summary`. Only a whole picture is written. False
// once the folder takes no file: the save ends there.
bool save_one_picture(SaveSummary& summary, const Text& url, const FetchResult& fetched, int album,
                      int place);

} // namespace lumikko
