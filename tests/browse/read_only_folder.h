#pragma once
// A folder no file can be written to, for tests of a save that must stop.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lumikko::testing {

// `dir` made read-only; where permissions do not hold (the superuser), a
// folder of the kernel's that takes no new file from anyone.
inline QString read_only_folder(const QTemporaryDir& dir) {
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(dir.path() + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return dir.path();
    probe.remove();
    return QStringLiteral("/sys/kernel");
}

} // namespace lumikko::testing
