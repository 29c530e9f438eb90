#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What an open dialog is asked for: the file name to preselect, the folder to
// start in, and the one filter entry ("Sound files (*.wav)").
struct FileDialogRequest {
    QString fileName;
    QString folder;
    QString filter;
};

// The desktop's own open dialog. The chosen file's full path, exactly as the
// file system spells it, or nothing when the user cancels.
std::optional<QString> ChooseFileToOpen(QWidget* parent, const FileDialogRequest& request);

// The desktop's own save dialog, which asks before replacing a file. The
// chosen path, or nothing when the user cancels.
std::optional<QString> ChooseFileToSave(QWidget* parent, const FileDialogRequest& request);

// A question with two answers, such as "Clear the whole history?", in a modal
// box titled with the application title. True for the first answer; Escape
// and closing the box choose the second.
bool AskToConfirm(QWidget* parent, const QString& question, const QString& yes, const QString& no);

// The colour dialog in its basic form, preset with `initial`. A plain
// red-green-blue colour, or nothing when the user cancels.
std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial);

// Tests answer in place of the dialogs; nullptr restores the real ones.
void SetFileDialogForTesting(
    std::function<std::optional<QString>(const FileDialogRequest& request)> fake);
void SetSaveDialogForTesting(
    std::function<std::optional<QString>(const FileDialogRequest& request)> fake);
void SetConfirmationForTesting(std::function<bool(const QString& question)> fake);
void SetColourDialogForTesting(std::function<std::optional<QColor>(const QColor& initial)> fake);
