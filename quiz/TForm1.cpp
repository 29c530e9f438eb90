#include "TForm1.h"

#include "ErrorBox.h"
#include "SettingsTable.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr QSize ClientSize{360, 165};
constexpr QRgb Navy = 0x000080;
} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setFixedSize(ClientSize);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QPalette navy = palette();
    navy.setColor(QPalette::Window, QColor(Navy));
    setPalette(navy);
    setAutoFillBackground(true);
    RunGuarded([this] { FormCreate(); });
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    SettingsKey = OpenSettingsStore();
    LoadLanguagePack(LanguageLines_, ReadSetting(*SettingsKey, InterfaceSection, "Language Pack"));
    setWindowTitle(ReadSetting(*SettingsKey, InterfaceSection, "Caption"));
}
