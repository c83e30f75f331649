#include "browse/picture_saves.h"

#include "browse/fetched_picture.h"
#include "browse/picture_files.h"
#include "browse/places.h"
#include "browse/site_pages.h"
#include "picture/format.h"
#include "work/jobs.h"

#include <QDir>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace lumikko {

namespace {

// A pager naming more pages than this is not believed.
constexpr int max_album_pages = 1000;

// The saves' own line: a save runs on while the window that started it goes.
// Never destroyed: workers may still post to it as the program ends.
JobLine& save_line() {
    static auto* line = new JobLine();
    return *line;
}

// Whom the running save tells; UI thread only.
SaveWatcher watcher;

// Every avatar of every page of the album, in page order, with the requests
// the album loader makes. A page that gives nothing counts as a failure.
std::vector<AvatarToSave> read_album(const Text& album_url, std::stop_token stop,
                                     SaveSummary& summary) {
    std::vector<AvatarToSave> avatars;
    AlbumPlace place{album_url, {}, 1, 0};
    int pages = 1;
    for (int page = 1; page <= pages && !stop.stop_requested(); ++page) {
        place.album_page = page;
        const Text page_url = album_page_url(place);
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
        if (!save_one_picture(summary, avatar.url, fetched, album, place))
            return summary;
        progress({k + 1, total});
    }
    return summary;
}

bool save_one_picture(SaveSummary& summary, const Text& url, const FetchResult& fetched, int album,
                      int place) {
    const PictureFault fault = picture_fault(fetched);
    const Text name =
        fault == PictureFault::none ? picture_file_name(url, fetched.body, album, place) : Text();
    if (name.empty()) {
        summary.failures.push_back({url,
                                    fetched.failure,
                                    fetched.status,
                                    fault == PictureFault::format || fault == PictureFault::none,
                                    {}});
        return true;
    }
    const SavedFile saved = save_picture_file(summary.folder, name, fetched.body);
    if (saved.outcome == SavedFile::Outcome::failed) {
        // A folder that takes no file takes none of the rest either.
        summary.write_stopped = true;
        summary.failures.push_back({name, FetchFailure::none, 0, false, saved.error});
        return false;
    }
    ++(saved.outcome == SavedFile::Outcome::written ? summary.saved : summary.skipped);
    summary.pictures.emplace_back(url, picture_digest(fetched.body));
    return true;
}

bool start_save(SaveOrder order, SaveWatcher told) {
    if (save_line().running())
        return false;
    watcher = std::move(told);
    // Written by the worker when the save ends, read by the end that is posted
    // after it. A save that throws ends as a stopped one.
    auto summary = std::make_shared<SaveSummary>();
    summary->folder = order.folder;
    summary->stopped = true;
    save_line().start(
        "save pictures",
        [order = std::move(order), summary](std::stop_token stop, const Job& job) {
            *summary = run_save(order, stop, [&job](const SaveProgress& progress) {
                job.post([progress] {
                    if (watcher.progress)
                        watcher.progress(progress);
                });
            });
        },
        [summary] {
            const SaveWatcher ended = std::exchange(watcher, {});
            if (ended.finished)
                ended.finished(*summary);
        });
    return true;
}

void stop_save() {
    save_line().request_stop();
}

bool save_running() {
    return save_line().running();
}

} // namespace lumikko
