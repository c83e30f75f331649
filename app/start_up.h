#pragma once
// Bringing the program up and down.

namespace lumikko {

// The program: shows the main window, runs the event loop until the main
// window is gone (where the user was goes with it), then shuts down.
// Expects a QApplication to exist. Returns the exit status.
// Without keep_history nothing of the run is recorded (--private).
int start_up(bool keep_history = true);

// Loads Qt's own Chinese texts (dialog buttons, the save dialog) so its
// dialogs speak like the rest of the program. False when they are not
// installed; the dialogs then stay in English.
bool install_translations();

// The part of start_up after the event loop: every worker stopped and joined,
// the favourites closed, HTTP released.
void shut_down();

} // namespace lumikko
