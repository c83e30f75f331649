#pragma once
// What tests of saving avatars share: a folder no file can be written to, and
// the avatars of a demo album.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tools/demo-site/catalogue.h"
#include "tools/demo-site/pictures.h"

#include <string>
#include <utility>
#include <vector>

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

// Every avatar of an album in page order: its path on the site and its bytes.
inline std::vector<std::pair<std::string, std::string>> album_avatars(const demo::Album& a) {
    std::vector<std::pair<std::string, std::string>> all;
    for (int p = 1; p <= a.page_count(); ++p)
        for (int k = 1; k <= a.images_per_page[p - 1]; ++k)
            all.emplace_back(demo::avatar_path(a.id, p, k),
                             demo::picture(demo::avatar_spec(a.id, p, k)));
    return all;
}

} // namespace lumikko::testing
