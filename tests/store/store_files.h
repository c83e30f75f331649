#pragma once
// What the store's tests do to its files from outside: read their bytes, run
// SQL on them with a connection of their own, copy the kept fixtures, and run
// a check as a user who may not write them.

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace lumikko {

inline QByteArray file_hash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

inline void run_sql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

inline void set_user_version(const QString& path, int version) {
    run_sql(path, ("PRAGMA user_version = " + std::to_string(version)).c_str());
}

// Read with a connection of its own; -1 when it cannot be.
inline int user_version_of(const QString& path) {
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return version;
}

// A kept fixture (tests/store/fixtures/<name>) copied to `path`, writable.
inline void copy_fixture(const char* name, const QString& path) {
    const QString from = QStringLiteral(LUMIKKO_STORE_FIXTURES "/") + QString::fromUtf8(name);
    ASSERT_TRUE(QFile::copy(from, path)) << from.toStdString();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
}

// Runs `check` in a child process as an ordinary user, since root writes
// anywhere; the child's exit status is the check's answer (0 for passed, a
// number of its own for the step that failed, 10 when it cannot change user).
inline int exit_status_as_nobody(const std::function<int()>& check) {
    const pid_t child = fork();
    if (child == -1)
        return -1;
    if (child == 0) {
        if (getuid() == 0 && setuid(65534) != 0)
            _exit(10);
        _exit(check());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace lumikko
