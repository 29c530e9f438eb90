#include "Pickers.h"

#include "ErrorBox.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {
std::function<std::optional<QString>(const FileDialogRequest&)>& FileFake() {
    static std::function<std::optional<QString>(const FileDialogRequest&)> fake;
    return fake;
}

std::function<std::optional<QString>(const FileDialogRequest&)>& SaveFake() {
    static std::function<std::optional<QString>(const FileDialogRequest&)> fake;
    return fake;
}

std::function<bool(const QString&)>& ConfirmFake() {
    static std::function<bool(const QString&)> fake;
    return fake;
}

std::function<std::optional<QColor>(const QColor&)>& ColourFake() {
    static std::function<std::optional<QColor>(const QColor&)> fake;
    return fake;
}
} // namespace

std::optional<QString> ChooseFileToOpen(QWidget* parent, const FileDialogRequest& request) {
    if (FileFake())
        return FileFake()(request);
    QFileDialog dialog(parent);
    // Only an existing file can be chosen, so a typed name that names nothing
    // never reaches the settings.
    dialog.setFileMode(QFileDialog::ExistingFile);
    // One entry, even when the words hold ";;", which Qt would split on.
    dialog.setNameFilters(QStringList{request.filter});
    dialog.setDirectory(request.folder);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> ChooseFileToSave(QWidget* parent, const FileDialogRequest& request) {
    if (SaveFake())
        return SaveFake()(request);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QStringList{request.filter});
    dialog.setDirectory(request.folder);
    dialog.selectFile(request.fileName);
    // A name typed without its ending gets the one the file will be read by.
    dialog.setDefaultSuffix(QFileInfo(request.fileName).suffix());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool AskToConfirm(QWidget* parent, const QString& question, const QString& yes, const QString& no) {
    if (ConfirmFake())
        return ConfirmFake()(question);
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), question, QMessageBox::NoButton,
                    parent);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::YesRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::NoRole);
    // The safe answer is the one Enter and Escape give.
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial) {
    if (ColourFake())
        return ColourFake()(initial);
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen.toRgb();
}

void SetFileDialogForTesting(std::function<std::optional<QString>(const FileDialogRequest&)> fake) {
    FileFake() = std::move(fake);
}

void SetSaveDialogForTesting(std::function<std::optional<QString>(const FileDialogRequest&)> fake) {
    SaveFake() = std::move(fake);
}

void SetConfirmationForTesting(std::function<bool(const QString&)> fake) {
    ConfirmFake() = std::move(fake);
}

void SetColourDialogForTesting(std::function<std::optional<QColor>(const QColor&)> fake) {
    ColourFake() = std::move(fake);
}
