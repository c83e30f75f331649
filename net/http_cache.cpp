/*
 * Keeps answers to HTTP requests as one file per URL in a cache folder that several threads, and
 * other processes using the same folder, may share. An entry is written whole to a uniquely named
 * temporary file and then renamed onto its final name, so a reader sees either the old entry or
 * the new one. A read checks the magic, the sizes against the file's length and a SHA-256
 * checksum, and deletes any entry that fails. A read also touches the file's modification time,
 * and eviction goes by that time: it removes the least recently used entries from a bounded list
 * built by scanning the folder. The process-wide current cache sits behind a mutex as a shared
 * pointer.
 */
#include "net/http_cache.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace lumikko {

namespace {

// At QtInfoMsg the category's debug messages, such as the dropped-entry note in read, stay off
// unless logging rules turn them on.
Q_LOGGING_CATEGORY(cache_log, "lumikko.cache", QtInfoMsg)

namespace fs = std::filesystem;

// An entry file: the magic, the sizes and times, a SHA-256 of all that follows
// it and of the sizes and times, then the URL, the head, the Vary lines and the body.
constexpr std::array<char, 8> magic = {'L', 'M', 'K', 'H', 'C', '0', '1', '\n'};
// clear and count_folder recognise entries by this ending and leftover writes by the temporary
// prefix; any other file in the folder is left alone.
constexpr std::string_view entry_suffix = ".entry";
constexpr std::string_view temporary_prefix = ".tmp-";
// These limits are checked on write and again on read, so a file that claims a larger part is
// dropped before anything is allocated for it.
constexpr std::size_t max_url_bytes = 64 * 1024;
constexpr std::size_t max_head_bytes = 1024 * 1024;
// The length of a SHA-256 digest.
constexpr std::size_t checksum_bytes = 32;
// How many of the entries used longest ago a count keeps as the next to go.
constexpr std::size_t max_candidates = 1024;
// A temporary file this old was left by a process that ended mid-write.
constexpr auto stale_temporary = std::chrono::hours(1);

// Written, hashed and read back as raw bytes, so an entry file matches only this in-memory layout:
// six 8-byte fields, 48 bytes with no padding.
struct Sizes {
    std::uint64_t url = 0;
    std::uint64_t head = 0;
    std::uint64_t vary = 0;
    std::uint64_t body = 0;
    std::int64_t request_time = 0;
    std::int64_t response_time = 0;
};

// 8 magic bytes + 48 bytes of sizes + 32 checksum bytes = 88 bytes before the URL.
constexpr std::size_t preamble_bytes = sizeof magic + sizeof(Sizes) + checksum_bytes;

// The sizes and times are hashed first, so a changed length or time fails the check just as
// changed content does.
QByteArray checksum(const Sizes& sizes, std::string_view url, std::string_view head,
                    std::string_view vary, std::string_view body) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&sizes), sizeof sizes));
    for (const std::string_view part : {url, head, vary, body})
        hash.addData(QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
    return hash.result();
}

// A file descriptor closed when it goes.
class File {
public:
    // Takes ownership of the descriptor; a negative value means there is none to close.
    explicit File(int fd)
        : fd_(fd) {}
    ~File() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int get() const { return fd_; }
    // Closes now and says whether the last writes made it.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Retries short reads and EINTR; reaching end of file before size bytes counts as failure, which
// is how read detects a truncated entry.
bool read_exact(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_exact(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero-byte write sets no errno, so EIO is set here to give write a failure code to
            // act on.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The errors that say the disk will keep refusing: full (or our share of it),
// read-only, not ours.
bool disk_refuses(int error) {
    // write turns the whole cache off for the run on these errors; any other error only loses the
    // one entry.
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS ||
           error == EACCES || error == EPERM;
}

// The process id, a process-wide counter and a per-thread random number keep names apart between
// threads and processes; callers open with O_EXCL, so a clash fails rather than sharing a file.
std::string temporary_name() {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    return std::string(temporary_prefix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(random());
}

// A directory stream closed when it goes.
class Folder {
public:
    explicit Folder(DIR* stream)
        : stream_(stream) {}
    ~Folder() {
        if (stream_)
            ::closedir(stream_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    DIR* get() const { return stream_; }
    explicit operator bool() const { return stream_ != nullptr; }

private:
    DIR* stream_;
};

// Modification time in nanoseconds; read sets it on every use, and evict compares it exactly
// against the value recorded when the folder was counted.
std::int64_t modified_ns(const struct stat& status) {
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
           status.st_mtim.tv_nsec;
}

// Callers get a copy of the shared pointer, so a cache that is replaced or closed stays alive
// until the last caller still holding it lets go.
struct Settings {
    std::mutex mutex;
    std::shared_ptr<HttpCache> cache;
};

Settings& settings() {
    static Settings instance;
    return instance;
}

} // namespace

// ---- the cache in use ---------------------------------------------------------

void init_http_cache() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // With no cache location, any cache set up earlier stays as it was.
    if (base.isEmpty()) {
        qCWarning(cache_log) << "no cache folder: the HTTP cache is off";
        return;
    }
    init_http_cache(fs::path(QFile::encodeName(base).toStdString()) / "http");
}

void init_http_cache(const fs::path& folder, std::uint64_t cap) {
    // Construction touches no disk; ready does the setup on first use, so replacing the cache
    // under the lock stays quick.
    auto cache = std::make_shared<HttpCache>(folder, cap);
    std::lock_guard lock(settings().mutex);
    settings().cache = std::move(cache);
}

void close_http_cache() {
    std::lock_guard lock(settings().mutex);
    settings().cache.reset();
}

void clear_http_cache() {
    if (const auto cache = current_http_cache())
        cache->clear();
}

fs::path http_cache_folder() {
    const auto cache = current_http_cache();
    return cache ? cache->folder() : fs::path();
}

std::shared_ptr<HttpCache> current_http_cache() {
    std::lock_guard lock(settings().mutex);
    return settings().cache;
}

// ---- the store ------------------------------------------------------------------

HttpCache::HttpCache(fs::path folder, std::uint64_t cap)
    : folder_(std::move(folder))
    , cap_(cap) {}

// Calls ready, so asking also runs the one-time setup.
bool HttpCache::quiet() {
    return !ready();
}

// The folder is made, tried and counted on first use, on a worker.
bool HttpCache::ready() {
    // Runs on the first call to ready from any thread; the others wait until it ends. The probe
    // file shows whether the folder is writable before any entry depends on it.
    std::call_once(set_up_, [this] {
        std::error_code error;
        fs::create_directories(folder_, error);
        if (error) {
            go_quiet("cannot make " + folder_.string() + ": " + error.message());
            return;
        }
        const fs::path probe = folder_ / temporary_name();
        File file(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            go_quiet("cannot write in " + folder_.string() + ": " + std::strerror(errno));
            return;
        }
        file.close();
        fs::remove(probe, error);
        {
            std::lock_guard lock(eviction_);
            count_folder();
        }
        // Called only after the lock above is released: evict takes eviction_ with try_to_lock,
        // which it may not do on a mutex this thread already holds.
        evict();
    });
    return !quiet_;
}

fs::path HttpCache::entry_path(const std::string& url) const {
    // The first 40 hex digits of the URL's SHA-256, giving 46-character names; two URLs sharing a
    // name are told apart by the URL stored inside the entry.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(url.data(), static_cast<qsizetype>(url.size())),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(40);
    return folder_ / (digest.toStdString() + std::string(entry_suffix));
}

void HttpCache::go_quiet(const std::string& why) {
    // The exchange lets only the first caller log, even when several threads fail together.
    if (!quiet_.exchange(true))
        qCWarning(cache_log).noquote() << "the HTTP cache is off for this run:" << why.c_str();
}

std::optional<CacheEntry> HttpCache::read(const std::string& url) {
    if (!ready())
        return std::nullopt;
    const fs::path path = entry_path(url);
    File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    // Deletes the file so that the next read does not meet it again.
    const auto bad = [&]() -> std::optional<CacheEntry> {
        std::error_code error;
        fs::remove(path, error);
        qCDebug(cache_log).noquote() << "dropped a bad entry for" << url.c_str();
        return std::nullopt;
    };
    struct stat status {};
    std::array<char, sizeof magic> found_magic{};
    Sizes sizes;
    std::array<char, checksum_bytes> sum{};
    if (::fstat(file.get(), &status) != 0 ||
        !read_exact(file.get(), found_magic.data(), found_magic.size()) || found_magic != magic ||
        !read_exact(file.get(), reinterpret_cast<char*>(&sizes), sizeof sizes) ||
        !read_exact(file.get(), sum.data(), sum.size()))
        return bad();
    // E.g. URL 20, head 300, vary 0 and body 1000 bytes need a file of exactly 88 + 1320 = 1408
    // bytes; any other length, or a URL length different from the one asked for, drops the entry.
    if (sizes.url != url.size() || sizes.url > max_url_bytes || sizes.head > max_head_bytes ||
        sizes.vary > max_head_bytes || sizes.body > max_cached_body ||
        static_cast<std::uint64_t>(status.st_size) !=
            preamble_bytes + sizes.url + sizes.head + sizes.vary + sizes.body)
        return bad();
    CacheEntry entry;
    entry.url.resize(sizes.url);
    entry.head.resize(sizes.head);
    entry.vary.resize(sizes.vary);
    entry.body.resize(sizes.body);
    for (std::string* part : {&entry.url, &entry.head, &entry.vary, &entry.body})
        if (!read_exact(file.get(), part->data(), part->size()))
            return bad();
    const QByteArray expected = checksum(sizes, entry.url, entry.head, entry.vary, entry.body);
    // Also drops the entry of a different URL that shares this file name.
    if (entry.url != url || QByteArrayView(sum.data(), sum.size()) != expected)
        return bad();
    entry.exchange = {sizes.request_time, sizes.response_time};
    // Its time of last use is what eviction goes by.
    ::futimens(file.get(), nullptr);
    return entry;
}

void HttpCache::write(const CacheEntry& entry) {
    // An oversized entry is silently not stored, so the cache never holds a file that read would
    // reject.
    if (entry.body.size() > max_cached_body || entry.url.size() > max_url_bytes ||
        entry.head.size() > max_head_bytes || entry.vary.size() > max_head_bytes || !ready())
        return;
    const Sizes sizes{entry.url.size(),  entry.head.size(),           entry.vary.size(),
                      entry.body.size(), entry.exchange.request_time, entry.exchange.response_time};
    const QByteArray sum = checksum(sizes, entry.url, entry.head, entry.vary, entry.body);

    const fs::path temporary = folder_ / temporary_name();
    File file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    bool written = file.get() >= 0;
    written = written && write_exact(file.get(), magic.data(), magic.size()) &&
              write_exact(file.get(), reinterpret_cast<const char*>(&sizes), sizeof sizes) &&
              write_exact(file.get(), sum.constData(), static_cast<std::size_t>(sum.size()));
    for (const std::string* part : {&entry.url, &entry.head, &entry.vary, &entry.body})
        written = written && write_exact(file.get(), part->data(), part->size());
    written = written && file.close();
    // Saved at once because unlink and rename may change errno before the failure is classified.
    const int error_number = errno;
    if (written && ::rename(temporary.c_str(), entry_path(entry.url).c_str()) == 0) {
        const std::uint64_t bytes =
            preamble_bytes + sizes.url + sizes.head + sizes.vary + sizes.body;
        stored_bytes_ += bytes;
        written_since_count_ += bytes;
        // Eviction runs when over the cap, or after a twentieth of the cap has been written since
        // the last count: a 100 MB cap gives 5 MB.
        if (stored_bytes_ > cap_ || written_since_count_ > cap_ / 20)
            evict();
        return;
    }
    // If the writes succeeded, the failure was the rename's, and its errno is the one to judge.
    const int failure = written ? errno : error_number;
    ::unlink(temporary.c_str());
    if (disk_refuses(failure))
        go_quiet("cannot write in " + folder_.string() + ": " + std::strerror(failure));
}

void HttpCache::remove(const std::string& url) {
    if (!ready())
        return;
    std::error_code error;
    fs::remove(entry_path(url), error);
}

// Only finished entries are removed; temporaries belong to writes that may still be in progress.
// Holding eviction_ keeps a count or eviction from refilling the list meanwhile.
void HttpCache::clear() {
    if (!ready())
        return;
    std::lock_guard lock(eviction_);
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        std::error_code gone;
        if (it->path().filename().string().ends_with(entry_suffix))
            fs::remove(it->path(), gone);
    }
    stored_bytes_ = 0;
    candidates_.clear();
    next_candidate_ = 0;
}

// Counts the folder and keeps the entries used longest ago (a bounded number of
// them) as the next to go. Another process may remove or add files meanwhile: a
// file that is gone is simply not counted. A temporary file left by a process that
// ended mid-write goes.
void HttpCache::count_folder() {
    // The heap puts the newest kept entry on top, so popping whenever there are more than
    // max_candidates removes the newest and keeps the oldest.
    const auto older = [](const Candidate& a, const Candidate& b) { return a.used_ns < b.used_ns; };
    std::vector<Candidate> oldest; // a heap with the newest of them on top
    oldest.reserve(max_candidates + 1);
    std::uint64_t total = 0;
    const std::int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    const std::int64_t stale_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(stale_temporary).count();
    Folder folder(::opendir(folder_.c_str()));
    if (!folder)
        return;
    const int fd = ::dirfd(folder.get());
    while (const dirent* item = ::readdir(folder.get())) {
        const std::string_view name = item->d_name;
        struct stat status {};
        // Names that would not fit the candidate's fixed name buffer are skipped, and links are
        // not followed, so only regular files are counted.
        if (name.size() >= Candidate{}.name.size() ||
            ::fstatat(fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        const std::int64_t used_ns = modified_ns(status);
        if (name.starts_with(temporary_prefix)) {
            // A temporary older than an hour is taken as left by a process that ended mid-write.
            if (now_ns - used_ns > stale_ns)
                ::unlinkat(fd, item->d_name, 0);
            continue;
        }
        if (!name.ends_with(entry_suffix))
            continue;
        Candidate candidate;
        candidate.used_ns = used_ns;
        candidate.size = static_cast<std::uint64_t>(status.st_size);
        std::copy(name.begin(), name.end(), candidate.name.begin());
        // The total covers every entry, not only those kept as candidates.
        total += candidate.size;
        oldest.push_back(candidate);
        std::push_heap(oldest.begin(), oldest.end(), older);
        if (oldest.size() > max_candidates) {
            std::pop_heap(oldest.begin(), oldest.end(), older);
            oldest.pop_back();
        }
    }
    // Leaves the list sorted oldest first, which is the order evict removes them in.
    std::sort_heap(oldest.begin(), oldest.end(), older);
    candidates_ = std::move(oldest);
    next_candidate_ = 0;
    stored_bytes_ = total;
    written_since_count_ = 0;
}

// Removes the entries used longest ago while the folder is over its cap. The
// folder is counted again when the list of the oldest runs out, and after this
// process has written a twentieth of the cap since the last count, so that what
// other processes wrote is seen too.
void HttpCache::evict() {
    // When another thread holds the lock for a count or an eviction, this call leaves the work to
    // it.
    std::unique_lock lock(eviction_, std::try_to_lock);
    if (!lock.owns_lock())
        return; // another thread is at it
    if (written_since_count_ > cap_ / 20)
        count_folder();
    bool counted = false;
    // At most one recount per call: if a fresh list still cannot bring the total under the cap,
    // the loop stops instead of spinning.
    while (stored_bytes_ > cap_) {
        if (next_candidate_ >= candidates_.size()) {
            if (counted)
                break; // nothing more to remove
            count_folder();
            counted = true;
            continue;
        }
        const Candidate& candidate = candidates_[next_candidate_++];
        const fs::path path = folder_ / candidate.name.data();
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            // Already deleted, perhaps by another process: its counted size is subtracted, clamped
            // at zero.
            stored_bytes_ -= std::min<std::uint64_t>(stored_bytes_, candidate.size); // gone
            continue;
        }
        // Used since it was counted: not among the oldest any more.
        if (modified_ns(status) != candidate.used_ns)
            continue;
        // ENOENT means another process removed it first, so its bytes are no longer stored either
        // way.
        if (::unlink(path.c_str()) == 0 || errno == ENOENT)
            stored_bytes_ -= std::min<std::uint64_t>(stored_bytes_, candidate.size);
    }
}

} // namespace lumikko
