// A long session: thousands of the user's actions, at a user's pace and in
// bursts (a second click within 50 ms of the first), while the site turns
// hostile, goes down or answers 503 at random. Checked as it goes:
// - every load ends: the busy strips go off within the loads' deadlines;
// - once warmed up, resident memory grows by at most 5 MiB: measured idle,
//   with what the allocator keeps free handed back and less the frames of the
//   animations on show and the bytes the slots keep, as the lowest of three
//   checks at the start and at the end. A reading still holds the rest of what
//   the pages on show hold (a preview, decoded pictures), which swings it by a
//   few MiB; a leak raises the lowest ones;
// - when idle, threads and open descriptors are back at their starting counts;
// - every file saved (the album page, the preview's picture) and every
//   favourite kept holds exactly the bytes the site serves for its address;
// - the favourites database passes SQLite's integrity check (which includes
//   the quick check).
// A crash ends the run with the crash. Under AddressSanitizer its quarantine
// holds freed memory back, so growth is reported but not judged there. The
// deadlines are shortened so that a trickling site cannot slow the run down;
// what they bound is the same.
//
// Usage: soak [seconds, default 120] [seed, default from the clock]
// The exit status is 0 when every check held.

#include "app/favourite_actions.h"
#include "app/main_window.h"
#include "app/preview_window.h"
#include "bench/event_loop.h"
#include "bench/memory.h"
#include "bench/program.h"
#include "bench/site_process.h"
#include "browse/navigation.h"
#include "net/http.h"
#include "net/origins.h"
#include "res/resources.h"
#include "store/favourites.h"
#include "tests/support/browsing.h"
#include "toolkit/animation_player.h"
#include "toolkit/dialogs.h"
#include "tools/demo-site/demo_site.h"
#include "tools/demo-site/hostile.h"
#include "tools/demo-site/pictures.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace lumikko;
using namespace lumikko::testing;
using namespace std::chrono_literals;

namespace {

constexpr double growth_limit_mib = 5;
// Settled every so many actions: waited until idle, and counted.
constexpr int actions_between_checks = 100;
constexpr int warm_up_actions = 300;
constexpr std::size_t samples_compared = 3;
// The store's own three, and one for each reading connection that was open at
// the same time as others, which SQLite keeps for reuse (see idle_counts).
constexpr int max_store_descriptors = 3 + max_reading_connections;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool memory_judged = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memory_judged = false;
#else
constexpr bool memory_judged = true;
#endif
#else
constexpr bool memory_judged = true;
#endif

// Eight bytes of a SHA-256: enough to tell files apart, and small, since the
// soak's own records count in the memory it watches. 0 stands for no bytes.
using Digest = std::uint64_t;

Digest digest(std::string_view bytes) {
    const QByteArray sha =
        QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Sha256);
    Digest d = 0;
    std::memcpy(&d, sha.constData(), sizeof d);
    return d == 0 ? 1 : d;
}

Digest address_key(std::string_view url) {
    return std::hash<std::string_view>{}(url);
}

// The bytes the site serves for `url` in whichever mode serves it: the hostile
// pictures have addresses of their own, everything else is the ordinary site,
// and both are pure functions of the address. Nothing for an answer that never
// arrives whole (cut, trickling, refused).
std::optional<std::string> served(const std::string& origin, std::string url) {
    for (int hops = 0; hops < 8; ++hops) {
        if (!url.starts_with(origin))
            return std::nullopt;
        const std::string target = url.substr(origin.size());
        const auto hostile = demo::hostile_answer(origin, target, own_version);
        if (!hostile) {
            // A picture made afresh: the site's own cache keeps thousands, and
            // in this process they would count as the program's memory.
            const std::string path = target.substr(0, target.find('?'));
            if (const auto spec =
                    path.starts_with("/pic/") ? demo::picture_spec(path) : std::nullopt)
                return demo::picture(*spec);
            demo::Answer answer = demo::answer(origin, target, own_version);
            return answer.status == 200 ? std::optional(std::move(answer.body)) : std::nullopt;
        }
        if (hostile->kind == demo::HostileAnswer::Kind::redirect) {
            url =
                hostile->location.starts_with('/') ? origin + hostile->location : hostile->location;
            continue;
        }
        if (hostile->kind != demo::HostileAnswer::Kind::whole || hostile->status != 200 ||
            !hostile->body)
            return std::nullopt;
        return *hostile->body;
    }
    return std::nullopt;
}

int entries(const char* folder) {
    std::error_code error;
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder, error),
                                          std::filesystem::directory_iterator()));
}

struct Idle {
    int threads = 0, fds = 0;
    int store_fds = 0; // on the favourites database, counted apart
    double resident_mib = 0;
    // Resident once the allocator has handed back what it keeps free, less the
    // frames the animations on show hold and the bytes the slots keep.
    double live_mib = 0;
    // What the program holds from the allocator, less the same: a leak raises
    // it, while a heap that fragments raises only the resident memory.
    double heap_mib = 0;
};

double lowest(std::vector<double>::const_iterator from, std::vector<double>::const_iterator to) {
    return *std::min_element(from, to);
}

class Soak {
public:
    Soak(bench::SiteProcess site, unsigned seed)
        : site_(site)
        , random_(seed)
        , origin_("http://127.0.0.1:" + std::to_string(site.port)) {}

    // Runs for `seconds`; true when every check held.
    bool run(int seconds);

private:
    using Action = std::function<void()>;
    struct Named {
        const char* name;
        Action action;
    };

    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    void key(QWidget* to, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void click(const char* control);
    std::vector<Named> main_window_actions();
    std::vector<Named> preview_actions();
    void switch_site();
    bool settle(const char* after);
    Idle idle_counts();
    void check_idle(const Idle& start, const Idle& now);
    // The album page's addresses, whose bytes a save or a favourite may hold.
    void note_album_page();
    void check_saved_files();
    void check_favourites();
    double growth() const {
        const auto n = static_cast<std::ptrdiff_t>(samples_compared);
        return live_.size() < 2 * samples_compared ? 0
                                                   : lowest(live_.end() - n, live_.end()) -
                                                         lowest(live_.begin(), live_.begin() + n);
    }
    void fail(const std::string& what) {
        std::printf("FAILED: %s\n", what.c_str());
        failed_ = true;
    }

    bench::SiteProcess site_;
    std::mt19937 random_;
    QPointer<MainWindow> window_;
    QTemporaryDir saves_;
    QTemporaryDir store_;
    QTemporaryDir settings_; // the program's settings (the last save folder), not the user's
    std::string origin_;
    // The digests of what the site serves at the addresses seen, and by address.
    std::unordered_set<Digest> served_digests_;
    std::unordered_map<Digest, Digest> digest_of_; // by address_key
    std::set<QString> checked_files_;
    std::array<int, 4> modes_{};
    int actions_ = 0, messages_ = 0, saves_done_ = 0, page_saves_ = 0, keeps_ = 0;
    int files_checked_ = 0, favourites_checked_ = 0;
    double longest_settle_ms_ = 0;
    std::vector<double> live_; // idle, after the warm-up
    bool failed_ = false;
};

void Soak::key(QWidget* to, int code, Qt::KeyboardModifiers modifiers) {
    if (!to)
        return;
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers);
    QApplication::sendEvent(to, &press);
    QApplication::sendEvent(to, &release);
}

void Soak::click(const char* control) {
    auto* button = window_->findChild<QAbstractButton*>(QString::fromUtf8(control));
    if (button && button->isEnabled() && button->isVisible())
        button->click();
}

// What a user does in the main window, the preview closed.
std::vector<Soak::Named> Soak::main_window_actions() {
    return {
        {"next page", [this] { click("下一页"); }},
        {"previous page", [this] { click("上一页"); }},
        {"PageDown", [this] { key(window_, Qt::Key_PageDown); }},
        {"PageUp", [this] { key(window_, Qt::Key_PageUp); }},
        {"list button",
         [this] {
             const int n = pick(static_cast<int>(list_buttons.size()));
             click(list_buttons[static_cast<std::size_t>(n)].control.data());
         }},
        {"search",
         [this] {
             static const std::array<const char*, 4> words{"情侣", "cat", "%zz/..", ""};
             auto* box = window_->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
             if (!box)
                 return;
             const int n = pick(static_cast<int>(words.size()));
             box->setText(QString::fromUtf8(words[static_cast<std::size_t>(n)]));
             key(box, Qt::Key_Return);
         }},
        {"album", [this] { Q_EMIT window_->grid_slot(1 + pick(18))->pressed(); }},
        {"album page", [this] { click(pick(2) ? "图形按钮4" : "图形按钮3"); }},
        {"preview", [this] { Q_EMIT window_->avatar_slot(1 + pick(12))->pressed(); }},
        {"F5", [this] { key(window_, Qt::Key_F5); }},
        {"Backspace", [this] { key(window_, Qt::Key_Backspace); }},
        {"arrows and Enter",
         [this] {
             for (int k = pick(4); k >= 0; --k)
                 key(window_, pick(2) ? Qt::Key_Right : Qt::Key_Down);
             key(window_, Qt::Key_Return);
         }},
        {"save the page",
         [this] {
             // Ctrl+Shift+S on the album page; each save into a folder of its own.
             ++page_saves_;
             key(window_, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"keep or drop",
         [this] {
             ++keeps_;
             window_->toggle_album_favourite(1 + pick(12));
         }},
        {"favourites",
         [this] { key(window_, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"favourites page", [this] { key(window_, pick(2) ? Qt::Key_PageDown : Qt::Key_PageUp); }},
    };
}

// What a user does in the preview; it holds the main window until it closes.
std::vector<Soak::Named> Soak::preview_actions() {
    return {
        {"Esc", [this] { key(window_->preview(), Qt::Key_Escape); }},
        {"save",
         [this] {
             ++saves_done_;
             key(window_->preview(), Qt::Key_S, Qt::ControlModifier);
         }},
        {"copy", [this] { key(window_->preview(), Qt::Key_C, Qt::ControlModifier); }},
        {"keep or drop",
         [this] {
             ++keeps_;
             key(window_->preview(), Qt::Key_D, Qt::ControlModifier);
         }},
    };
}

void Soak::switch_site() {
    // Mostly the ordinary site, as in life.
    constexpr std::array<bench::SiteMode, 6> modes{
        bench::SiteMode::normal,  bench::SiteMode::normal, bench::SiteMode::normal,
        bench::SiteMode::hostile, bench::SiteMode::down,   bench::SiteMode::busy};
    const bench::SiteMode mode =
        modes[static_cast<std::size_t>(pick(static_cast<int>(modes.size())))];
    bench::switch_site(site_, mode);
    ++modes_[mode == bench::SiteMode::normal    ? 0
             : mode == bench::SiteMode::hostile ? 1
             : mode == bench::SiteMode::down    ? 2
                                                : 3];
}

// Waits for every load to end, as far as the deadlines allow.
bool Soak::settle(const char* after) {
    const qint64 bound = (transfer_limits.page_deadline + 18 * transfer_limits.picture_deadline +
                          transfer_limits.silence)
                             .count();
    QElapsedTimer clock;
    clock.start();
    const bool ended = bench::run_events_until(
        [this] {
            return running_workers() == 0 && window_ && !window_->tabs()->busy(0) &&
                   !window_->tabs()->busy(1);
        },
        bound);
    longest_settle_ms_ = std::max(longest_settle_ms_, static_cast<double>(clock.elapsed()));
    if (!ended)
        fail(std::string("a load did not end within its deadlines, after ") + after);
    return ended;
}

// Noted after every action: a slot may still show a page's avatar after the
// next page's addresses have come, and a save or a keep takes what it shows.
void Soak::note_album_page() {
    for (const Text& url : album_picture_urls()) {
        if (url.empty() || digest_of_.contains(address_key(url)))
            continue;
        const std::optional<std::string> bytes = served(origin_, url);
        const Digest d = bytes ? digest(*bytes) : 0;
        digest_of_.emplace(address_key(url), d);
        if (d != 0)
            served_digests_.insert(d);
    }
}

// Every file saved since the last look is one the site served, byte for byte.
void Soak::check_saved_files() {
    QDirIterator files(saves_.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (checked_files_.contains(path))
            continue;
        checked_files_.insert(path);
        ++files_checked_;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            fail("a saved file cannot be read: " + path.toStdString());
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (!served_digests_.contains(digest(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))))
            fail("a saved file holds bytes the site never served: " + path.toStdString() + " (" +
                 std::to_string(bytes.size()) + " bytes)");
    }
}

// The database is sound, and every favourite holds what the site served for it.
void Soak::check_favourites() {
    const QByteArray path = QFile::encodeName(favourites().path());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        fail("the favourites database cannot be opened to check it");
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* check = nullptr;
    std::string verdict = "no answer";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
    sqlite3_close(db);
    if (verdict != "ok")
        fail("the favourites database fails its integrity check: " + verdict);

    favourites().for_each([this](const Favourite& kept) {
        ++favourites_checked_;
        const auto known = digest_of_.find(address_key(kept.picture_url));
        if (known == digest_of_.end() || known->second != digest(kept.bytes)) {
            fail("a favourite holds bytes the site never served for it: " + kept.picture_url);
            return false;
        }
        return true;
    });
}

std::string thread_name(const std::filesystem::path& task) {
    std::ifstream comm(task / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Descriptors open on the favourites database, its log and its index.
int store_descriptors(const QString& database) {
    const std::string prefix = QFile::encodeName(database).toStdString();
    int count = 0;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        count += std::filesystem::read_symlink(fd.path(), unreadable).string().starts_with(prefix);
    }
    return count;
}

int qt_pooled_threads() {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
        count += thread_name(task.path()) == "Thread (pooled)" ? 1 : 0;
    return count;
}

// The names of the process's threads and what its descriptors point at, to
// say what was left over.
std::string what_is_open() {
    std::string out = " (threads:";
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        out += " " + thread_name(task.path());
    out += "; descriptors:";
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        out += " " + std::filesystem::read_symlink(fd.path(), error).string();
    }
    return out + ")";
}

Idle Soak::idle_counts() {
    // Idle means no transfer and no connection kept for the next one either,
    // and none of the threads Qt keeps for a while after it scaled a picture.
    release_http();
    QThreadPool::globalInstance()->waitForDone();
    bench::run_events_for(50);
    // Qt keeps the threads of its own pools for half a minute after a smooth
    // scale of a large picture used them, each with an event descriptor; they
    // are Qt's, go by themselves, and are not counted.
    const int pooled = qt_pooled_threads();
    // The store's connection holds three descriptors: the database, its log
    // and their shared memory. SQLite keeps a closed connection's descriptor on
    // the database while another holds a lock on the file (the store always
    // does), and gives it to the next connection that opens the file alike: as
    // many stay as reading connections were ever open at once, which the store
    // bounds.
    const int store = store_descriptors(favourites().path());
    Idle idle{entries("/proc/self/task") - pooled, entries("/proc/self/fd") - pooled - store, store,
              bench::status_mib("VmRSS")};
    malloc_trim(0);
    // The frames of the animations on show are the pages' state, up to
    // max_shown_animation_bytes: a page of twelve moving avatars holds
    // megabytes that the next page of stills lets go.
    // So are the bytes the avatar and 收藏 slots keep for save and copy, up to
    // 4 MiB each.
    std::size_t kept_bytes = 0;
    for (int k = 1; k <= 12; ++k)
        kept_bytes += window_->avatar_slot(k)->picture().size() +
                      window_->favourite_slot(k)->picture().size();
    const double shown_mib =
        static_cast<double>(AnimationPlayer::held_bytes() + kept_bytes) / 1048576.0;
    idle.live_mib = bench::status_mib("VmRSS") - shown_mib;
    const struct mallinfo2 heap = mallinfo2();
    idle.heap_mib = static_cast<double>(heap.uordblks + heap.hblkhd) / 1048576.0 - shown_mib;
    return idle;
}

void Soak::check_idle(const Idle& start, const Idle& now) {
    if (now.store_fds > max_store_descriptors)
        fail("idle with " + std::to_string(now.store_fds) +
             " descriptors on the favourites database" + what_is_open());
    if (now.threads != start.threads || now.fds != start.fds)
        fail("idle with " + std::to_string(now.threads) + " threads and " +
             std::to_string(now.fds) + " descriptors; at the start " +
             std::to_string(start.threads) + " and " + std::to_string(start.fds) + what_is_open());
    if (actions_ >= warm_up_actions)
        live_.push_back(now.live_mib);
    if (memory_judged && growth() > growth_limit_mib)
        fail("resident memory grew by " + std::to_string(growth()) + " MiB");
    check_saved_files();
    check_favourites();
}

bool Soak::run(int seconds) {
    set_message_dialog([this](QWidget*, const QString&) { ++messages_; });
    set_confirm_dialog([](QWidget*, const QString&) { return false; });
    set_save_dialog([this](QWidget*, const QString&, const QString&, const QString&) {
        return std::optional<QString>(saves_.filePath(QString::number(saves_done_)));
    });
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    set_folder_dialog([this](QWidget*, const QString&) {
        const QString folder = saves_.filePath(QStringLiteral("page-%1").arg(page_saves_));
        QDir().mkpath(folder);
        return std::optional<QString>(folder);
    });
    // The save's report: read, and the folder not opened.
    set_report_dialog(
        [](QWidget*, const QString&, const QString&, const QString&) { return false; });
    const QString store_problem =
        open_favourites(store_.filePath(QStringLiteral("favourites.sqlite")));
    if (!store_problem.isEmpty()) {
        fail("the favourites did not open: " + store_problem.toStdString());
        return false;
    }
    // Before an album opens, its slots show the program's own samples, which
    // the preview saves like any avatar.
    for (int n = 1; n <= 12; ++n)
        served_digests_.insert(digest(resource_bytes(
            QStringLiteral(":/res/samples/sample%1.jpg").arg(n, 2, 10, QChar('0')))));
    window_ = new MainWindow(false);
    window_->show();
    bench::let_window_settle();
    browser().reload(View::list);
    settle("the first load");

    const Idle start = idle_counts();
    int next_check = actions_between_checks;
    QElapsedTimer clock;
    clock.start();
    const std::vector<Named> in_window = main_window_actions(), in_preview = preview_actions();
    std::string last = "start";
    while (clock.elapsed() < seconds * 1000LL && !failed_ && window_) {
        if (pick(25) == 0)
            switch_site();
        const std::vector<Named>& now = window_->preview() ? in_preview : in_window;
        const Named& chosen = now[static_cast<std::size_t>(pick(static_cast<int>(now.size())))];
        last = chosen.name;
        chosen.action();
        note_album_page();
        ++actions_;
        // A second click hard on the first, now and then; else the user's pace.
        if (pick(8) == 0 && !window_->preview()) {
            bench::run_events_for(pick(50));
            chosen.action();
            note_album_page();
            ++actions_;
        } else {
            bench::run_events_for(pick(250));
        }
        if (actions_ < next_check)
            continue;
        next_check += actions_between_checks;
        if (!settle(last.c_str()))
            continue;
        check_idle(start, idle_counts());
    }
    if (window_ && window_->preview())
        window_->preview()->close();
    bench::switch_site(site_, bench::SiteMode::normal);
    settle("the end");
    const Idle end = idle_counts();
    check_idle(start, end);
    if (live_.size() < 2 * samples_compared)
        std::printf("note: too few checks after the warm-up to measure memory growth\n");
    std::string trend;
    for (std::size_t k = 0; k < live_.size(); k += std::max<std::size_t>(1, live_.size() / 12)) {
        char sample[16];
        std::snprintf(sample, sizeof sample, " %.1f", live_[k]);
        trend += sample;
    }

    std::printf("%d actions in %.0f s; site normal %d, hostile %d, down %d, 503 %d times; %d "
                "messages, %d preview saves, %d page saves, %d keeps and drops; longest wait for "
                "loads to end %.1f s\n",
                actions_, static_cast<double>(clock.elapsed()) / 1000.0, modes_[0], modes_[1],
                modes_[2], modes_[3], messages_, saves_done_, page_saves_, keeps_,
                longest_settle_ms_ / 1000.0);
    std::printf("saved files checked byte for byte: %d; favourites checked: %d at the checks, %d "
                "kept at the end; %zu addresses noted; descriptors on the database at the end %d\n",
                files_checked_, favourites_checked_, favourites().count(), digest_of_.size(),
                end.store_fds);
    std::printf("idle: threads %d -> %d, descriptors %d -> %d; resident %.1f MiB at the end, "
                "peak %.0f MiB (SQLite's share %.1f MiB); growth after the warm-up %.1f MiB "
                "(limit %.0f%s), idle MiB:%s\n",
                start.threads, end.threads, start.fds, end.fds, end.resident_mib,
                bench::status_mib("VmHWM"), static_cast<double>(sqlite3_memory_used()) / 1048576.0,
                growth(), growth_limit_mib,
                memory_judged ? "" : ", not judged under AddressSanitizer", trend.c_str());
    if (memory_judged)
        std::printf("held from the allocator when idle: %.1f MiB at the start, %.1f at the end\n",
                    start.heap_mib, end.heap_mib);
    delete window_.data();
    favourites().close();
    set_message_dialog({});
    set_confirm_dialog({});
    set_save_dialog({});
    set_folder_dialog({});
    set_report_dialog({});
    return !failed_;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                   : static_cast<unsigned>(std::random_device{}());
    // The site first: forking is only safe before the program starts threads.
    bench::SiteProcess site = bench::start_site(false);
    if (site.port <= 0) {
        std::printf("the demo site did not start\n");
        return 1;
    }
    const bench::Program program(argc, argv);
    site_origin = forum_origin = "http://127.0.0.1:" + std::to_string(site.port);
    transfer_limits.silence = 3s;
    transfer_limits.picture_deadline = 2s;
    transfer_limits.page_deadline = 4s;
    std::printf("soak: %d s, seed %u (soak %d %u makes the same choices)\n", seconds, seed, seconds,
                seed);
    std::fflush(stdout);

    const bool held = Soak(site, seed).run(seconds);
    stop_and_join_all_workers();
    release_http();
    bench::end_site(site);
    std::printf("%s\n", held ? "every check held" : "a check failed");
    return held ? 0 : 1;
}
