#pragma once
// A disk that refuses writes when told to: SQLite's own file system made the
// process's default, passing everything through but writes, which answer the
// chosen error (SQLITE_FULL for a full disk). The store under test opens its
// files through it without knowing.

struct sqlite3_vfs;

namespace lumikko {

class FailingDisk {
public:
    FailingDisk();
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    // SQLITE_OK writes again.
    void refuse_writes(int rc);
    // Writes refused since the disk was made.
    int refused() const;
};

} // namespace lumikko
