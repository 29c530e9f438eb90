#include "Pickers.h"

#include <QColorDialog>
#include <QFileDialog>

namespace {
std::function<std::optional<QString>(const FileDialogRequest&)>& FileFake() {
    static std::function<std::optional<QString>(const FileDialogRequest&)> fake;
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

void SetColourDialogForTesting(std::function<std::optional<QColor>(const QColor&)> fake) {
    ColourFake() = std::move(fake);
}
