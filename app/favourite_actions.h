#pragma once
// Favourites in the window: the one store the program opens at start, what a
// refused change says, keeping or dropping an avatar, and the menu items
// every avatar's menu ends with.

#include "store/favourites.h"
#include "store/history.h"
#include "text/text.h"

#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace lumikko {

// Where an avatar came from: what a favourite keeps beside its bytes.
struct AvatarSource {
    Text picture_url;
    Text album_url;
    int album_page = 0;
    Text album_title;
};

// The program's favourites (opened at start-up; closed until then).
Favourites& favourites();
// What the user has seen and done (the 最近 page, the searches, the marks), in
// the favourites' file.
History& user_history();
// The setting that records nothing, run after run (the program's menu).
bool private_setting();
void set_private_setting(bool on);

// Opens the store at `path`; what the user must hear of it, or empty.
QString open_favourites(const QString& path);

// What a refused change says to the user.
QString store_failure_message(StoreFailure failure);

// Keeps the avatar when it is not kept, drops it when it is (nothing without
// its URL). Missing bytes are fetched on a worker first. A refusal is told over `parent`; `done`
// runs on the UI thread with whether the avatar is kept now, unless `parent` is gone.
void toggle_favourite(QWidget* parent, const AvatarSource& source, const Bytes& bytes,
                      const std::function<void(bool kept)>& done);

// A separator, then 收藏 or 取消收藏 (Ctrl+D), which runs `toggle`; disabled
// when there is nothing to keep.
void append_favourite_items(QMenu& menu, bool kept, bool enabled, std::function<void()> toggle);

} // namespace lumikko
