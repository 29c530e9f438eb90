#pragma once

#include "LanguagePack.h"
#include "PracticeSchedule.h"
#include "QuizSet.h"
#include "SettingsStore.h"

#include <QColor>
#include <QIcon>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPushButton;
class QTimer;
class TextLabel;
struct SettingDefinition;

// What the window shows of a set, and whether an operation is waiting for the
// intro to finish before the menu leaves.
struct QuizState : SetState {
    bool OperationPending = false;
};

// The screen on view, as the window states it: what the keys do, what a new
// pack relabels and which animation sound plays follow from it, never from
// where a button stands or whether it shows.
enum class Screen {
    OperationMenuArriving, // the intro: the operation menu moving in
    OperationMenu,         // at rest
    OperationMenuLeaving,  // an operation was chosen: the menu slides out
    LevelMenu,             // dropping in, then at rest
    Question,              // a question, its answers, Next and Back
};

// An entry of the popup menu: its name as the designer gave it, its picture,
// the pack line that names it, and what choosing it opens. The window labels
// its entries; what they open is wired from outside. The dots say that a
// dialog follows; a line that is a question does without them.
struct PopupEntry {
    QString name;
    QIcon icon;
    int line;
    std::function<void()> open;
    QString suffix = QStringLiteral("...");
};

// The main window: the operation menu, the level menu and the question screen,
// with their animations. It shows a set whose rules are QuizSet's.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int OperationCount = 4;
    static constexpr int LevelCount = 3;
    static constexpr int AnswerCount = QuestionRecord::ChoiceCount;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    const LanguageLines& languageLines() const { return LanguageLines_; }
    // Line n of the pack, or the built-in English line where the pack lacks it.
    QString line(int n) const;

    // Controls under their designer names: button(1) is Button1, label(7) Label7.
    QPushButton* button(int n) const;
    QPushButton* bitBtn1() const { return MenuButton; }
    TextLabel* label(int n) const;
    // The level menu's fourth button, on view only while facts of the operation wait.
    QPushButton* practiceButton() const { return PracticeButton; }
    QMenu* popupMenu1() const { return PopupMenu; }
    QAction* popupEntry(const QString& name) const;
    QAction* settings1() const { return popupEntry(QStringLiteral("Settings1")); }
    QAction* about1() const { return popupEntry(QStringLiteral("About1")); }
    QTimer* timer(int n) const; // Timer1 to Timer3
    QTimer* soundTimer() const { return AnimationSound; }

    QuizSet& quiz() { return Quiz; }
    QuizState state() const { return {Quiz.state(), OperationPending}; }
    Screen screen() const { return OnView; }
    const QuestionRecord& question() const { return Quiz.question(); }
    QuizRandom& random() { return Quiz.random(); }

    // The popup menu's entries, in order.
    void setPopupEntries(const QList<PopupEntry>& entries);
    // A new pack: the window relabels the popup menu and the menu on view.
    void setLanguageLines(const LanguageLines& lines);
    void SetLevelDescriptionColours(const QColor& text, const QColor& shadow);
    bool OperationMenuAtRest() const { return OnView == Screen::OperationMenu; }

    // What the player has to practise, worked out away from the window; the
    // level menu offers a practice set while facts of its operation are due.
    void setPracticeSchedule(const PracticeSchedule& schedule);
    void clearPracticeSchedule();
    int practiceWaiting(int operation) const;
    // From the operation menu at rest: a practice set of `operation` at once,
    // or, when none of its facts is due, its level menu. True for a practice set.
    bool StartPracticeOrLevelMenu(int operation);

    // Event handlers, public so that tests can step timers and press buttons.
    void FormCreate();
    void FormShow();
    void HizayaGir();
    void MenuEntry();
    void ShowLevelDescription();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void SoundTimer();
    void OperationClick(int operation); // Button1Click to Button4Click
    void LevelClick(int level);         // Button5Click to Button7Click
    void PracticeClick();
    void AnswerClick(int answer);       // Button8Click to Button11Click, answer 1 to 4
    void SoruGoster();
    void Generate();
    void Correct();
    void Wrong();
    void Button12Click(); // Next
    void Button13Click(); // Back
    void BitBtn1Click();
    void Label7MouseDown();
    void Label7MouseUp();
    void Label7Click();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWindow();
    void createLabels();
    void createButtons();
    void createTimers();
    void setTabOrder();
    void wire();

    void LabelOperationMenu();
    void LabelLevelMenu();
    void LabelPopupMenu();
    void SetLevelDescription();
    void LabelPracticeButton();
    // Whether the level menu now coming offers practice; the button follows.
    void OfferPractice();
    void PracticeChanged();
    void ShowLevelMenuAtOnce();
    void openMenuDialog(const std::function<void()>& open);
    void openPopupUnderButton();
    void playSound(const SettingDefinition& sound) const;
    QColor colourSetting(const SettingDefinition& setting);
    void showFeedback(int line, const SettingDefinition& text, const SettingDefinition& shadow);
    void showQuestionText(const QString& text, const QString& spoken);
    // Where a focused control has gone from view, the window takes the keyboard.
    void keepFocusOnView();
    void PlaceWebLink();

    std::unique_ptr<SettingsStore> SettingsKey;
    LanguageLines LanguageLines_;
    QuizSet Quiz;
    Screen OnView = Screen::OperationMenuArriving;
    bool OperationPending = false; // an operation was chosen while the menu was still arriving
    // Bad colour texts already reported, so that each is said once, not at every reset.
    QSet<QString> ReportedColours;
    bool MenuDialogOpen = false;
    std::optional<PracticeSchedule> Schedule;
    bool PracticeOffered = false; // the level menu on view has the practice button

    std::array<QPushButton*, OperationCount> OperationButtons{}; // Button1 to Button4
    std::array<QPushButton*, LevelCount> LevelButtons{};         // Button5 to Button7
    QPushButton* PracticeButton = nullptr;
    std::array<QPushButton*, AnswerCount> AnswerButtons{};       // Button8 to Button11
    QPushButton* NextButton = nullptr;                           // Button12
    QPushButton* BackButton = nullptr;                           // Button13
    QPushButton* MenuButton = nullptr;                           // BitBtn1
    TextLabel* QuestionText = nullptr;                           // Label1
    TextLabel* Feedback = nullptr;                               // Label2
    TextLabel* FeedbackShadow = nullptr;                         // Label3
    TextLabel* LevelDescription = nullptr;                       // Label4
    TextLabel* LevelDescriptionShadow = nullptr;                 // Label5
    TextLabel* QuestionShadow = nullptr;                         // Label6
    TextLabel* WebLink = nullptr;                                // Label7
    QTimer* IntroTimer = nullptr;                                // Timer1
    QTimer* SlideOutTimer = nullptr;                             // Timer2
    QTimer* DropInTimer = nullptr;                               // Timer3
    QTimer* AnimationSound = nullptr;                            // Sound
    QMenu* PopupMenu = nullptr;                                  // PopupMenu1
    QList<QAction*> PopupEntries;
};
