// The main window wired to its dialogs.
#include "MainWindowWiring.h"

#include "HistoryModules.h"
#include "Icons.h"
#include "PackLines.h"
#include "Playing.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm4.h"
#include "TForm6.h"
#include "WindowPlacement.h"

#include <QAction>

void WireMainWindow(TForm1& window, SettingsStore& store,
                    const std::function<void(TForm1&)>& keepRecords,
                    const ChildrenSource& children) {
    auto* playing = new Playing(window, store);
    // Receivers of one signal run in the order they were connected: records
    // before the modal statistics window.
    if (keepRecords)
        keepRecords(window);
    // Each opening builds a fresh dialog, which destroys itself once exec()
    // returns, however it was closed.
    QList<PopupEntry> entries{
        {QStringLiteral("Settings1"), SettingsIcon(), PackLine::Settings,
         [&window, &store, playing] {
             if (playing->gate().allows(&window))
                 NewSettingsDialog(window, store)->exec();
         }},
        {QStringLiteral("Progress1"), ProgressIcon(), PackLine::Progress::Title,
         [&window] { OpenProgressWindow(window); }},
        {QStringLiteral("About1"), AboutIcon(), PackLine::About,
         [&window] { NewAboutDialog(window)->exec(); }},
    };
    if (children) {
        using namespace PackLine::Profiles;
        entries << PopupEntry{QStringLiteral("WhoIsPlaying1"), PlayerIcon(), WhoPlays,
                              [playing, children] { playing->chooseFromMenu(children()); },
                              QString()}
                << PopupEntry{QStringLiteral("Children1"), ChildrenIcon(), ChildrenTitle,
                              [playing, children] { playing->editChildren(children()); }}
                << PopupEntry{QStringLiteral("GrownUpPin1"), PinIcon(), PinTitle,
                              [&window, playing] { playing->gate().changePin(&window); }};
    }
    window.setPopupEntries(entries);
    if (QAction* choice = window.popupEntry(QStringLiteral("WhoIsPlaying1"))) {
        // Offered once there is a child to choose.
        choice->setVisible(false);
        QObject::connect(playing, &Playing::childrenCounted, choice,
                         [choice](int count) { choice->setVisible(count > 0); });
    }
    QObject::connect(&window.quiz(), &QuizSet::setFinished, &window,
                     [&window](int total, int correct, int wrong) {
                         ShowStatistics(&window, total, correct, wrong, window.languageLines());
                     });
}

TForm4* NewSettingsDialog(TForm1& window, SettingsStore& store) {
    Playing* playing = PlayingIn(window);
    // The caption without the player's name, which is the window's, not the setting's.
    auto* dialog = new TForm4(&window, store, window.languageLines(),
                              playing ? playing->caption() : WindowCaption(window));
    if (playing)
        QObject::connect(dialog, &TForm4::captionStored, playing, &Playing::setCaption);
    else
        QObject::connect(dialog, &TForm4::captionStored, &window,
                         [&window](const QString& caption) { SetWindowCaption(window, caption); });
    QObject::connect(dialog, &TForm4::textColoursStored, &window,
                     &TForm1::SetLevelDescriptionColours);
    QObject::connect(dialog, &TForm4::languagePackLoaded, &window, &TForm1::setLanguageLines);
    // After the window took the new pack: the guest's word in the title follows it.
    if (playing)
        QObject::connect(dialog, &TForm4::languagePackLoaded, playing, &Playing::showTitle);
    return dialog;
}

TForm6* NewAboutDialog(TForm1& window) {
    return new TForm6(&window, window.languageLines());
}
