#include "Fonts.h"

#include <QStringList>
#include <fontconfig/fontconfig.h>
#include <system_error>
#include <thread>

namespace {

std::jthread& FontConfigurationReader() {
    static std::jthread reader;
    return reader;
}

} // namespace

void StartReadingFontConfiguration() {
    // Qt's own call then finds the configuration loaded and returns at once.
    try {
        FontConfigurationReader() = std::jthread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to be had: Qt reads it when the first text is measured.
    }
}

void WaitForFontConfiguration() {
    std::jthread& reader = FontConfigurationReader();
    if (reader.joinable())
        reader.join();
}

void InstallFontSubstitutions() {
    // Liberation Sans has the metrics of Arial, close to both old Windows UI
    // faces; DejaVu Sans grew out of the same design brief as Verdana.
    const QStringList uiFaces{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), uiFaces);
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), uiFaces);
    QFont::insertSubstitutions(QStringLiteral("Verdana"),
                               QStringList{QStringLiteral("DejaVu Sans")});
}

QFont PixelFont(const QString& family, int pixelHeight, bool bold) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}
