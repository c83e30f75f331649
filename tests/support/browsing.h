#pragma once
// What the window tests and the benchmarks read of the browsing model of the
// one main window open, in a line each.

#include "app/main_window.h"

#include <QApplication>
#include <QtGlobal>

namespace lumikko::testing {

// The main window open now; the test is wrong when there is none.
inline MainWindow* shown_window() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    qFatal("no main window is open");
}

inline Browser& browser() {
    return shown_window()->browser();
}

inline int thumbnails_shown() {
    return browser().thumbnails_shown();
}
inline int list_page() {
    return browser().list_place().list_page;
}
inline Text list_url() {
    return browser().list_url();
}
inline int albums_listed() {
    return static_cast<int>(browser().list_entries().size());
}
// The album of the list's entry k (0-based); empty past the end.
inline Text listed_album(int k) {
    return browser().list_entry(k + 1).album_url;
}
inline TextArray listed_thumbnails() {
    TextArray urls;
    for (const ListEntry& entry : browser().list_entries())
        urls.push_back(entry.thumbnail_url);
    return urls;
}
inline Text album_url() {
    return browser().album_place().album_url;
}
inline Text album_title() {
    return browser().album_place().album_title;
}
inline int album_page() {
    return browser().album_open() ? browser().album_place().album_page : 0;
}
inline int album_page_count() {
    return browser().album_place().album_page_count;
}
inline const TextArray& album_picture_urls() {
    return browser().album_picture_urls();
}

} // namespace lumikko::testing
