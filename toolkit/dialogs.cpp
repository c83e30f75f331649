/*
 * Each run_ function asks its installed replacement when one is set, and otherwise opens the
 * matching standard Qt dialog under the shared title; the set_ functions swap those globals. Both
 * file dialogs turn the empty path Qt returns on cancel into nullopt. The report dialog shows its
 * text as plain text, adds the caller's action button beside a relabelled OK, and reports whether
 * the action was the button clicked.
 */
#include "toolkit/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include <utility>

namespace lumikko {
namespace {

// The dialogs are opened on the UI thread only, so plain globals do.
SaveDialog save_dialog;
ConfirmDialog confirm_dialog;
FolderDialog folder_dialog;
MessageDialog message_dialog;
// Same type as message_dialog but a separate global, so tests can answer warnings and notices
// differently.
MessageDialog notice_dialog;
ReportDialog report_dialog;

const QString dialog_title = QStringLiteral("Lumikko");

} // namespace

std::optional<QString> run_save_dialog(QWidget* parent, const QString& folder,
                                       const QString& default_name, const QString& filter) {
    // A std::function tests true only while it holds a target, so this branch is skipped after an
    // empty one is set.
    if (save_dialog)
        return save_dialog(parent, folder, default_name, filter);
    // Overwriting is asked about by the caller, for the name it really writes.
    const QString chosen =
        QFileDialog::getSaveFileName(parent, {}, QDir(folder).filePath(default_name), filter,
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

bool run_confirm_dialog(QWidget* parent, const QString& text) {
    if (confirm_dialog)
        return confirm_dialog(parent, text);
    // No is the default, so Enter alone answers no; only an explicit Yes yields true.
    return QMessageBox::question(parent, dialog_title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> run_folder_dialog(QWidget* parent, const QString& folder) {
    if (folder_dialog)
        return folder_dialog(parent, folder);
    const QString chosen = QFileDialog::getExistingDirectory(parent, {}, folder);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void run_message_dialog(QWidget* parent, const QString& text) {
    if (message_dialog) {
        message_dialog(parent, text);
        return;
    }
    QMessageBox::warning(parent, dialog_title, text);
}

void run_notice_dialog(QWidget* parent, const QString& text) {
    if (notice_dialog) {
        notice_dialog(parent, text);
        return;
    }
    QMessageBox::information(parent, dialog_title, text);
}

bool run_report_dialog(QWidget* parent, const QString& text, const QString& details,
                       const QString& action) {
    if (report_dialog)
        return report_dialog(parent, text, details, action);
    QMessageBox box(QMessageBox::Information, dialog_title, text, QMessageBox::NoButton, parent);
    // The main text is shown literally, whatever characters it holds.
    box.setTextFormat(Qt::PlainText);
    // Names from the site are never read as markup.
    box.setInformativeText(Qt::mightBeRichText(details) ? Qt::convertFromPlainText(details)
                                                        : details);
    // The pointer is kept so the clicked button can be compared after exec returns.
    QAbstractButton* chosen = box.addButton(action, QMessageBox::ActionRole);
    // OK is the default, so Enter never triggers the action button.
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8("确定"));
    box.exec();
    // Only a click on the action button gives true; OK, Escape or closing the box give false.
    return box.clickedButton() == chosen;
}

void set_folder_dialog(FolderDialog dialog) {
    folder_dialog = std::move(dialog);
}

void set_report_dialog(ReportDialog dialog) {
    report_dialog = std::move(dialog);
}

void set_save_dialog(SaveDialog dialog) {
    save_dialog = std::move(dialog);
}

void set_confirm_dialog(ConfirmDialog dialog) {
    confirm_dialog = std::move(dialog);
}

void set_message_dialog(MessageDialog dialog) {
    message_dialog = std::move(dialog);
}

void set_notice_dialog(MessageDialog dialog) {
    notice_dialog = std::move(dialog);
}

} // namespace lumikko
