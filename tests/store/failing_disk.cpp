/*
 * Wraps SQLite's default file system in one that forwards every file operation to it except
 * writes, which fail with a chosen code while refusing holds one. Each opened file is our
 * sqlite3_file followed by the real file system's state, and every entry in io reaches that state
 * through real(). The constructor copies the current default, swaps in this open and registers the
 * copy as default; the destructor restores the real one. The refusal code and the count are
 * process-wide atomics, so a change made on one thread is seen by writes on any other.
 */
#include "failing_disk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace lumikko {

namespace {

std::atomic<int> refusing{SQLITE_OK};
std::atomic<int> refusals{0};
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs failing_vfs;

// Our file, with the real one's state right after it.
struct File {
    sqlite3_file base;
};

// File + 1 points just past our header, where open placed the real file. The constructor makes
// room for it by sizing each file as sizeof(File) plus the real szOsFile.
sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1);
}

const sqlite3_io_methods* methods(sqlite3_file* file) {
    return real(file)->pMethods;
}

int write(sqlite3_file* file, const void* data, int n, sqlite3_int64 offset) {
    if (const int rc = refusing.load(); rc != SQLITE_OK) {
        // A refused write never reaches the real file, so the database file keeps its bytes.
        ++refusals;
        return rc;
    }
    return methods(file)->xWrite(real(file), data, n, offset);
}

const sqlite3_io_methods io = {
    3,
    [](sqlite3_file* f) { return methods(f)->xClose(real(f)); },
    [](sqlite3_file* f, void* data, int n, sqlite3_int64 offset) {
        return methods(f)->xRead(real(f), data, n, offset);
    },
    write,
    [](sqlite3_file* f, sqlite3_int64 size) { return methods(f)->xTruncate(real(f), size); },
    [](sqlite3_file* f, int flags) { return methods(f)->xSync(real(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return methods(f)->xFileSize(real(f), size); },
    [](sqlite3_file* f, int lock) { return methods(f)->xLock(real(f), lock); },
    [](sqlite3_file* f, int lock) { return methods(f)->xUnlock(real(f), lock); },
    [](sqlite3_file* f, int* out) { return methods(f)->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return methods(f)->xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return methods(f)->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return methods(f)->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return methods(f)->xShmMap(real(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return methods(f)->xShmLock(real(f), offset, n, flags);
    },
    [](sqlite3_file* f) { methods(f)->xShmBarrier(real(f)); },
    [](sqlite3_file* f, int remove) { return methods(f)->xShmUnmap(real(f), remove); },
    [](sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
        return methods(f)->xFetch(real(f), offset, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return methods(f)->xUnfetch(real(f), offset, page);
    },
};

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    sqlite3_file* inner = real(file);
    // The real state is zeroed and opened in place. Our pMethods is set only if the real open set
    // its own, because SQLite closes a file through a non-null pMethods even after a failed open.
    std::memset(inner, 0, static_cast<std::size_t>(real_vfs->szOsFile));
    const int rc = real_vfs->xOpen(real_vfs, name, inner, flags, out_flags);
    file->pMethods = inner->pMethods ? &io : nullptr;
    return rc;
}

} // namespace

FailingDisk::FailingDisk() {
    real_vfs = sqlite3_vfs_find(nullptr);
    failing_vfs = *real_vfs;
    failing_vfs.zName = "lumikko-failing-disk";
    failing_vfs.szOsFile = static_cast<int>(sizeof(File)) + real_vfs->szOsFile;
    failing_vfs.xOpen = open;
    failing_vfs.pNext = nullptr;
    refusing = SQLITE_OK;
    refusals = 0;
    // Registering with 1 makes it the default, so connections opened afterwards use it without
    // naming it; connections already open keep the file system they opened with.
    sqlite3_vfs_register(&failing_vfs, 1);
}

FailingDisk::~FailingDisk() {
    refusing = SQLITE_OK;
    sqlite3_vfs_unregister(&failing_vfs);
    sqlite3_vfs_register(real_vfs, 1);
}

void FailingDisk::refuse_writes(int rc) {
    refusing = rc;
}

int FailingDisk::refused() const {
    return refusals;
}

} // namespace lumikko
