#pragma once
// Dialogs behind seams, so tests can answer them.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace lumikko {

// A save dialog opening in `folder` with `default_name` and `filter`; the full
// path chosen, or nothing when cancelled. The dialog itself does not ask about
// existing files: the caller checks the file it will really write.
using SaveDialog = std::function<std::optional<QString>(
    QWidget* parent, const QString& folder, const QString& default_name, const QString& filter)>;
// A yes/no question; true for yes.
using ConfirmDialog = std::function<bool(QWidget* parent, const QString& text)>;
// A folder to write into, opening at `folder`; nothing when cancelled.
using FolderDialog = std::function<std::optional<QString>(QWidget* parent, const QString& folder)>;
// A message the user acknowledges.
using MessageDialog = std::function<void(QWidget* parent, const QString& text)>;
// A report: its text, the details below it, and besides 确定 (the default) one
// more button, `action`; true when that one was pressed.
using ReportDialog = std::function<bool(QWidget* parent, const QString& text,
                                        const QString& details, const QString& action)>;

std::optional<QString> run_save_dialog(QWidget* parent, const QString& folder,
                                       const QString& default_name, const QString& filter);
bool run_confirm_dialog(QWidget* parent, const QString& text);
std::optional<QString> run_folder_dialog(QWidget* parent, const QString& folder);
// A warning: something did not happen as the user wanted.
void run_message_dialog(QWidget* parent, const QString& text);
// Word of a success, with the information icon.
void run_notice_dialog(QWidget* parent, const QString& text);
bool run_report_dialog(QWidget* parent, const QString& text, const QString& details,
                       const QString& action);

// Replace the dialogs (an empty function restores the real one).
void set_save_dialog(SaveDialog dialog);
void set_confirm_dialog(ConfirmDialog dialog);
void set_folder_dialog(FolderDialog dialog);
void set_message_dialog(MessageDialog dialog);
void set_notice_dialog(MessageDialog dialog);
void set_report_dialog(ReportDialog dialog);

} // namespace lumikko
