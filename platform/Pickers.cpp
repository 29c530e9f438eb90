#include "Pickers.h"

#include "DialogLanguage.h"
#include "ErrorBox.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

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
// Made before a dialog and gone after it: the window the dialog was opened from
// takes the keyboard back. Enter pressed while a file dialog's completion list
// is open closes the dialog under the list, and the list, closing last, left
// no window active: Tab then went nowhere and a screen reader said nothing.
class KeyboardReturn {
public:
    explicit KeyboardReturn(QWidget* parent) : window_(parent ? parent->window() : nullptr) {
        LoadDialogTranslations();
    }
    KeyboardReturn(const KeyboardReturn&) = delete;
    KeyboardReturn& operator=(const KeyboardReturn&) = delete;

    ~KeyboardReturn() {
        const auto giveBack = [window = window_] {
            const QWidget* modal = QApplication::activeModalWidget();
            if (window && window->isVisible() && QApplication::activeWindow() != window &&
                (!modal || modal == window) && !QApplication::activePopupWidget())
                window->activateWindow();
        };
        giveBack();
        // Once more when the events the dialog's closing left have run.
        if (window_)
            QTimer::singleShot(0, window_, giveBack);
    }

private:
    QPointer<QWidget> window_;
};

} // namespace

std::optional<QString> ChooseFileToOpen(QWidget* parent, const FileDialogRequest& request) {
    if (FileFake())
        return FileFake()(request);
    const KeyboardReturn keyboard(parent);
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
    const KeyboardReturn keyboard(parent);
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
    const KeyboardReturn keyboard(parent);
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), question, QMessageBox::NoButton,
                    parent);
    // Made inside the box: a button without a parent, even for a moment, is a
    // window to a screen reader, which then never learns its name.
    auto* yesButton = new QPushButton(yes, &box);
    auto* noButton = new QPushButton(no, &box);
    box.addButton(yesButton, QMessageBox::YesRole);
    box.addButton(noButton, QMessageBox::NoRole);
    // The safe answer is the one Enter and Escape give.
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial) {
    if (ColourFake())
        return ColourFake()(initial);
    const KeyboardReturn keyboard(parent);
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
