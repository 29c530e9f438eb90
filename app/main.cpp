#include "CommandLine.h"
#include "DiskWriter.h"
#include "ErrorBox.h"
#include "Files.h"
#include "Fonts.h"
#include "HintTiming.h"
#include "HistoryModules.h"
#include "Icons.h"
#include "MainWindowWiring.h"
#include "Playing.h"
#include "Product.h"
#include "SettingsStore.h"
#include "SingleCopy.h"
#include "SoundPlayer.h"
#include "Startup.h"
#include "TForm1.h"

#include <QApplication>
#include <QThread>
#include <future>
#include <system_error>

namespace {

// Another start of the program for the same settings brings this window, or the
// dialog open over it, to the front. On Wayland the desktop allows that only
// with the activation token it gave that start, which Qt takes from the
// environment at the next activation.
void BringToFront(QWidget& mainWindow, const QByteArray& activationToken) {
    if (!activationToken.isEmpty() && QGuiApplication::platformName() == u"wayland")
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    mainWindow.setWindowState((mainWindow.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    mainWindow.raise();
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = &mainWindow;
    front->raise();
    front->activateWindow();
}

int RunProgram(int argc, char* argv[]) {
    DescribeApplication();
    // Answered before QApplication, which cannot start without a display.
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv))
        return *exitCode;

    // A second start for the same settings shows the running window and ends,
    // before it connects to the display.
    SingleCopy singleCopy(SettingsFilePath());
    if (!singleCopy.claim(qgetenv("XDG_ACTIVATION_TOKEN")))
        return 0;

    // Qt takes the first thread that asks it which thread it is on for the main
    // thread: this one, before the workers below make their first Qt objects.
    QThread::currentThread();

    // The settings are read (and on a first start written and synced to disk)
    // on a worker while the application connects to the display.
    const auto openStore = [] { return OpenSeededSettingsStore(ExecutableDirectory()); };
    std::future<PreparedStore> preparedStore;
    try {
        preparedStore = std::async(std::launch::async, openStore);
    } catch (const std::system_error&) {
        // No thread to be had: the store is read when it is asked for.
        preparedStore = std::async(std::launch::deferred, openStore);
    }

    StartReadingFontConfiguration();

    // Hints show after 1 ms and stay 10 s, from the very first window on.
    SetHintTiming(1, 10000);
    QApplication app(argc, argv);
    QGuiApplication::setWindowIcon(AppIcon());
    InstallHintDisplayTime();

    // Before any box about the settings file, so that it is titled with it.
    SetApplicationTitle(QStringLiteral(SUMQUILL_PRODUCT_NAME));
    // Start-up keeps its own handle on the store until the program ends.
    const auto store = TellAndTakeStore(preparedStore.get());
    if (!store)
        return 1;

    // From here on the GUI thread writes nothing: settings and history writes
    // go to this thread, in order, and a quit waits for them.
    DiskWriter diskWriter;
    SetProgramDiskWriter(&diskWriter);
    SetWriteFailureReporter(&ShowErrorBox);

    InstallFontSubstitutions();
    TForm1 mainWindow;
    WireMainWindow(mainWindow, *store, &KeepHistory, &HistoryChildren);
    // The window measures its first words once it is mapped (see TForm1).
    mainWindow.show();
    // With two children or more, the child says who plays once the window is there.
    FindOutWhoPlays(mainWindow, &ChildrenAtStart);
    singleCopy.serve([&mainWindow](const QByteArray& token) { BringToFront(mainWindow, token); });
    // The sound stack loads beside the first frame, in time for the intro's sound.
    PrepareSound();
    SendHistoryToSchool(app);
    const int exitCode = app.exec();
    diskWriter.finish();
    SetProgramDiskWriter(nullptr);
    // A write that failed at the very end is still told.
    QCoreApplication::sendPostedEvents(&app, QEvent::MetaCall);
    return exitCode;
}

} // namespace

int main(int argc, char* argv[]) {
    // Everything of ours is closed when RunProgram() returns.
    EndProcess(RunProgram(argc, argv));
}
