#pragma once
// The machinery a list load and an album load share. A series numbers its
// loads; starting one stops the one before. Each load runs on one worker: it
// fetches its page, posts what the page said, then fetches and decodes its
// pictures one after another and posts each. Whatever a worker posts runs on
// the UI thread only while its load is still the newest of its series, and the
// load's end is told however the worker ends (done, stopped or thrown).

#include "browse/page_load.h"
#include "picture/animation.h"
#include "picture/decoder.h"
#include "text/text.h"
#include "work/workers.h"

#include <QImage>

#include <functional>
#include <stop_token>
#include <string>

namespace lumikko {

// Runs on the worker as each load starts, with the load's job; tests make a
// load fail with it. Set it only while no load runs.
extern std::function<void(const std::string& job)> load_start_hook;

class LoadSeries {
public:
    // The series keeps the handle of its running worker in `worker`.
    explicit LoadSeries(WorkerHandle& worker)
        : worker_(worker) {}
    LoadSeries(const LoadSeries&) = delete;
    LoadSeries& operator=(const LoadSeries&) = delete;

    // UI thread: stops the running load, forgets its PageLoad and starts
    // `routine` on a worker with the new load's number; tells `started`. `job`
    // names the work in the log should it fail.
    void start(const std::string& job, std::function<void(std::stop_token, int load)> routine);

    // Worker: runs `fn` on the UI thread if `load` is still the newest by then
    // (and the window is there).
    void post(int load, std::function<void()> fn) const;

    // UI thread: whether `load` is the newest, with the window still there.
    bool is_current(int load) const;

    const PageLoad& page_load() const { return page_load_; }
    // UI thread: what became of the newest load's page; tells `page_read`.
    void set_page_load(const PageLoad& load);

    // Tells `watcher` (on the UI thread) how the newest load goes; an empty
    // function stops telling.
    void watch(LoadWatcher watcher) { watcher_ = std::move(watcher); }

private:
    void tell(LoadStage stage) const;

    WorkerHandle& worker_;
    int load_ = 0;
    PageLoad page_load_;
    LoadWatcher watcher_;
};

// What a slot keeps of a picture's bytes beside the image it shows.
enum class KeepBytes {
    none,     // nothing: nobody saves a thumbnail
    for_save, // the bytes while they decode and are at most max_kept_picture_bytes,
              // else nothing and the picture's URL to fetch them again
};
inline constexpr std::size_t max_kept_picture_bytes = 4u * 1024 * 1024;

// One picture of a load as a worker hands it over: its slot (0-based), the
// bytes kept of it, their decoded image (null when they do not decode), the
// URL of bytes that arrived and were not kept; for a picture that moves, its
// frames too, and the image is the first of them.
struct LoadedPicture {
    int slot = 0;
    Bytes bytes;
    QImage image;
    Animation frames;
    Text source;
};

// What an empty picture URL means to a load.
enum class EmptyUrl {
    broken,    // a picture that cannot come: its slot is placed with nothing
    no_picture // the slot stays empty and nothing is placed
};

// Worker: fetches the pictures at `urls` one after another, decodes each to
// `fit`, and posts each to `place` through the series. Returns early on a stop.
void load_pictures(const LoadSeries& series, int load, const TextArray& urls, PictureFit fit,
                   EmptyUrl empty, KeepBytes keep, std::stop_token stop,
                   const std::function<void(LoadedPicture)>& place);

} // namespace lumikko
