#include "browse/picture_saves.h"

#include "browse/picture_files.h"
#include "browse/site_pages.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QDir>

#include <algorithm>
#include <string>
#include <utility>

namespace lumikko {

namespace {

// A pager naming more pages than this is not believed.
constexpr int max_album_pages = 1000;

// UI thread only.
WorkerHandle save_worker = 0;
bool running = false;
SaveWatcher watcher;

void tell_progress(const SaveProgress& progress) {
    post_to_ui(ui_context(), [progress] {
        if (running && watcher.progress)
            watcher.progress(progress);
    });
}

void tell_finished(const SaveSummary& summary) {
    post_to_ui(ui_context(), [summary] {
        running = false;
        save_worker = 0;
        const SaveWatcher told = std::exchange(watcher, {});
        if (told.finished)
            told.finished(summary);
    });
}

// Every avatar of every page of the album, in page order, with the requests
// the album loader makes. A page that gives nothing counts as a failure.
std::vector<AvatarToSave> read_album(const Text& album_url, std::stop_token stop,
                                     SaveSummary& summary) {
    std::vector<AvatarToSave> avatars;
    const Text base = text_replace_all(album_url, ".html", "");
    int pages = 1;
    for (int page = 1; page <= pages && !stop.stop_requested(); ++page) {
        const Text page_url = base + "_" + std::to_string(page) + ".html";
        const FetchResult fetched = fetch_page(page_url, stop);
        if (stop.stop_requested())
            break;
        const AlbumPage parsed = parse_album_page(body_to_text(fetched.body), page == 1);
        if (page == 1 && parsed.paged)
            pages = std::clamp(parsed.page_count, 1, max_album_pages);
        if (parsed.picture_urls.empty())
            summary.failures.push_back({page_url, fetched.failure, fetched.status, false, {}});
        for (const Text& url : parsed.picture_urls)
            if (!url.empty())
                avatars.push_back({url, {}});
    }
    return avatars;
}

} // namespace

SaveSummary run_save(const SaveOrder& order, std::stop_token stop,
                     const std::function<void(const SaveProgress&)>& progress) {
    SaveSummary summary;
    summary.folder = order.folder;
    std::vector<AvatarToSave> avatars;
    if (order.whole_album) {
        summary.folder = QDir(order.folder)
                             .filePath(QString::fromStdString(
                                 album_folder_name(order.album_title, order.album_url)));
        progress({0, 0});
        avatars = read_album(order.album_url, stop, summary);
    } else {
        avatars = order.avatars;
    }
    if (stop.stop_requested()) {
        summary.stopped = true;
        return summary;
    }
    const int total = static_cast<int>(avatars.size());
    progress({0, total});
    if (total == 0)
        return summary;
    if (!QDir().mkpath(summary.folder)) {
        summary.write_stopped = true;
        summary.failures.push_back({summary.folder.toStdString(), FetchFailure::none, 0, false,
                                    QString::fromUtf8("无法建立文件夹")});
        return summary;
    }

    const int album = album_number(order.album_url);
    for (int k = 0; k < total; ++k) {
        AvatarToSave& avatar = avatars[static_cast<std::size_t>(k)];
        FetchResult fetched{std::move(avatar.bytes), 200, FetchFailure::none};
        if (fetched.body.empty())
            fetched = fetch_picture(avatar.url, stop);
        if (stop.stop_requested()) {
            summary.stopped = true;
            return summary;
        }
        const int place = (order.whole_album ? 1 : order.first_place) + k;
        const Text name = picture_file_name(avatar.url, fetched.body, album, place);
        if (!fetched.ok() || fetched.status >= 400 || name.empty()) {
            summary.failures.push_back({avatar.url,
                                        fetched.failure,
                                        fetched.status,
                                        fetched.ok() && fetched.status < 400,
                                        {}});
        } else {
            const SavedFile saved = save_picture_file(summary.folder, name, fetched.body);
            if (saved.outcome == SavedFile::Outcome::failed) {
                // A folder that takes no file takes none of the rest either.
                summary.write_stopped = true;
                summary.failures.push_back({name, FetchFailure::none, 0, false, saved.error});
                return summary;
            }
            ++(saved.outcome == SavedFile::Outcome::written ? summary.saved : summary.skipped);
        }
        progress({k + 1, total});
    }
    return summary;
}

bool start_save(SaveOrder order, SaveWatcher told) {
    if (running)
        return false;
    running = true;
    watcher = std::move(told);
    save_worker = start_worker("save pictures", [order = std::move(order)](std::stop_token stop) {
        try {
            tell_finished(run_save(order, stop, tell_progress));
        } catch (...) {
            // The save ends however its worker does; the worker logs what was thrown.
            SaveSummary summary;
            summary.folder = order.folder;
            summary.stopped = true;
            tell_finished(summary);
            throw;
        }
    });
    return true;
}

void stop_save() {
    if (running)
        stop_worker(save_worker);
}

bool save_running() {
    return running;
}

} // namespace lumikko
