#include "Error.h"
#include "ErrorBox.h"
#include "Files.h"
#include "HintTiming.h"
#include "SettingsStore.h"
#include "Startup.h"
#include "TForm1.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Hints show after 1 ms and stay 10 s, from the very first window on.
    SetHintTiming(1, 10000);
    QApplication app(argc, argv);
    InstallHintDisplayTime();

    // Start-up keeps its own handle on the store until the program ends.
    std::unique_ptr<SettingsStore> store;
    try {
        store = OpenSettingsStore();
        SeedSettings(*store, ExecutableDirectory());
        RepairPaths(*store, ExecutableDirectory());
    } catch (const SumquillError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorBoxText(error.message())));
        ShowErrorBox(error.message());
        return 1;
    }

    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sumquill"));
    TForm1 mainWindow;
    mainWindow.show();
    return app.exec();
}
