#include "Fonts.h"

#include <QStringList>
#include <fontconfig/fontconfig.h>
#include <sched.h>
#include <system_error>
#include <thread>

namespace {

std::jthread& FontConfigurationReader() {
    static std::jthread reader;
    return reader;
}

// The processors this process may run on.
int CoresAvailable() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return int(std::thread::hardware_concurrency()); // more than the set holds
    return CPU_COUNT(&cores);
}

} // namespace

void StartReadingFontConfiguration() {
    // On two cores the GUI thread and the X server keep both busy until the
    // map: a worker there only delays the map, and the first frame comes no
    // sooner (measured). Qt then reads the configuration itself when the
    // first words are measured, after the map, as any Qt window does.
    if (CoresAvailable() < 3)
        return;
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
