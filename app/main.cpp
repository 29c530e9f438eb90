#include "CommandLine.h"
#include "ErrorBox.h"
#include "Files.h"
#include "Fonts.h"
#include "HintTiming.h"
#include "Icons.h"
#include "MainWindowWiring.h"
#include "Product.h"
#include "SettingsStore.h"
#include "SoundPlayer.h"
#include "Startup.h"
#include "TForm1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    DescribeApplication();
    // Answered before QApplication, which cannot start without a display.
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv))
        return *exitCode;

    // Hints show after 1 ms and stay 10 s, from the very first window on.
    SetHintTiming(1, 10000);
    QApplication app(argc, argv);
    QGuiApplication::setWindowIcon(AppIcon());
    InstallHintDisplayTime();

    // Before the store, so that a box about the settings file is titled with it.
    SetApplicationTitle(QStringLiteral(SUMQUILL_PRODUCT_NAME));
    // Start-up keeps its own handle on the store until the program ends.
    const auto store = PrepareSettingsStore(ExecutableDirectory());
    if (!store)
        return 1;

    InstallFontSubstitutions();
    TForm1 mainWindow;
    WireMainWindow(mainWindow, *store);
    mainWindow.show();
    // The sound stack loads beside the first frame, in time for the intro's sound.
    PrepareSound();
    return app.exec();
}
