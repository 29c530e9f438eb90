// The main window wired to its dialogs.
#include "MainWindowWiring.h"

#include "HistoryModules.h"
#include "Icons.h"
#include "PackLines.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm4.h"
#include "TForm6.h"
#include "WindowPlacement.h"

void WireMainWindow(TForm1& window, SettingsStore& store,
                    const std::function<void(TForm1&)>& keepRecords) {
    // Receivers of one signal run in the order they were connected: records
    // before the modal statistics window.
    if (keepRecords)
        keepRecords(window);
    // Each opening builds a fresh dialog, which destroys itself once exec()
    // returns, however it was closed.
    window.setPopupEntries({
        {QStringLiteral("Settings1"), SettingsIcon(), PackLine::Settings,
         [&window, &store] { NewSettingsDialog(window, store)->exec(); }},
        {QStringLiteral("Progress1"), ProgressIcon(), PackLine::Progress::Title,
         [&window] { OpenProgressWindow(window); }},
        {QStringLiteral("About1"), AboutIcon(), PackLine::About,
         [&window] { NewAboutDialog(window)->exec(); }},
    });
    QObject::connect(&window.quiz(), &QuizSet::setFinished, &window,
                     [&window](int total, int correct, int wrong) {
                         ShowStatistics(&window, total, correct, wrong, window.languageLines());
                     });
}

TForm4* NewSettingsDialog(TForm1& window, SettingsStore& store) {
    auto* dialog = new TForm4(&window, store, window.languageLines(), WindowCaption(window));
    QObject::connect(dialog, &TForm4::captionStored, &window,
                     [&window](const QString& caption) { SetWindowCaption(window, caption); });
    QObject::connect(dialog, &TForm4::textColoursStored, &window,
                     &TForm1::SetLevelDescriptionColours);
    QObject::connect(dialog, &TForm4::languagePackLoaded, &window, &TForm1::setLanguageLines);
    return dialog;
}

TForm6* NewAboutDialog(TForm1& window) {
    return new TForm6(&window, window.languageLines());
}
