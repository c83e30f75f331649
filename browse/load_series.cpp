#include "browse/load_series.h"

#include "browse/browse_controls.h"
#include "net/http.h"
#include "work/ui_thread.h"

#include <utility>

namespace lumikko {

namespace {

// Runs its function when it goes, however the scope is left.
template <class F> class AtExit {
public:
    explicit AtExit(F fn)
        : fn_(std::move(fn)) {}
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;
    ~AtExit() { fn_(); }

private:
    F fn_;
};

} // namespace

std::function<void(const std::string& job)> load_start_hook;

void LoadSeries::start(const std::string& job,
                       std::function<void(std::stop_token, int load)> routine) {
    // An older load would only be overwritten: stop its transfers too.
    stop_worker(worker_);
    const int load = ++load_;
    page_load_ = PageLoad{};
    worker_ = start_worker(job, [this, load, job, hook = load_start_hook,
                                 routine = std::move(routine)](std::stop_token stop) {
        // Posted last, after whatever the routine posted: the busy strip ends
        // even when the routine throws. A stopped load is no longer the newest,
        // so this says nothing then.
        const AtExit finished([this, load] { post(load, [this] { tell(LoadStage::finished); }); });
        if (hook)
            hook(job);
        routine(stop, load);
    });
    if (browse_window_alive())
        tell(LoadStage::started);
}

void LoadSeries::post(int load, std::function<void()> fn) const {
    post_to_ui(ui_context(), [this, load, fn = std::move(fn)] {
        if (is_current(load))
            fn();
    });
}

bool LoadSeries::is_current(int load) const {
    return load == load_ && browse_window_alive();
}

void LoadSeries::set_page_load(const PageLoad& load) {
    page_load_ = load;
    tell(LoadStage::page_read);
}

void LoadSeries::tell(LoadStage stage) const {
    if (watcher_)
        watcher_(stage);
}

void load_pictures(const LoadSeries& series, int load, const TextArray& urls, PictureFit fit,
                   EmptyUrl empty, KeepBytes keep, std::stop_token stop,
                   const std::function<void(LoadedPicture)>& place) {
    for (std::size_t k = 0; k < urls.size(); ++k) {
        if (urls[k].empty() && empty == EmptyUrl::no_picture)
            continue;
        LoadedPicture picture{static_cast<int>(k), fetch_picture(urls[k], stop).body, {}, {}, {}};
        if (stop.stop_requested())
            return;
        // Every frame at the size shown, here rather than on the UI thread: a
        // hostile frame can take far longer to decode than a paint may.
        picture.frames = decode_animation(picture.bytes, fit, stop);
        picture.image = picture.frames.empty() ? decode_picture(picture.bytes, fit, stop)
                                               : picture.frames.frames.front();
        if (stop.stop_requested())
            return;
        // Sixteen megabytes a slot would add up: what is not kept goes here, on the worker.
        if (keep == KeepBytes::for_save && !picture.bytes.empty() &&
            (picture.image.isNull() || picture.bytes.size() > max_kept_picture_bytes))
            picture.source = urls[k];
        if (keep == KeepBytes::none || !picture.source.empty())
            Bytes().swap(picture.bytes);
        else
            picture.bytes.shrink_to_fit();
        series.post(load,
                    [place, picture = std::move(picture)]() mutable { place(std::move(picture)); });
    }
}

} // namespace lumikko
