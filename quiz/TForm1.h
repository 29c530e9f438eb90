#pragma once

#include "LanguagePack.h"
#include "QuestionGenerator.h"
#include "SettingsStore.h"

#include <QColor>
#include <QSet>
#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QMenu;
class QPushButton;
class QTimer;
class TextLabel;

// The state of a set of ten questions and of the menus.
struct QuizState {
    qint16 Operation = 0; // 1 addition, 2 subtraction, 3 multiplication, 4 division
    qint16 Level = 0;     // 1 to 3
    int QuestionIndex = 0;
    bool MissedThisQuestion = false;
    int CorrectCount = 0;
    int WrongCount = 0;
    bool OperationPending = false; // an operation was chosen while the menu was still arriving
};

// The main window: the operation menu, the level menu and the question screen.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int OperationCount = 4;
    static constexpr int LevelCount = 3;
    static constexpr int AnswerCount = 4;
    static constexpr int QuestionsPerSet = 10;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Shared with the settings and about dialogs.
    SettingsStore& settingsKey() { return *SettingsKey; }
    LanguageLines& languageLines() { return LanguageLines_; }
    // Line n of the pack; where the pack lacks it, the built-in English phrase,
    // so that the window stays usable with a short or missing pack.
    QString line(int n) const;

    // Controls under their designer names: button(1) is Button1, label(7) Label7.
    QPushButton* button(int n) const;
    QPushButton* bitBtn1() const { return BitBtn1; }
    TextLabel* label(int n) const;
    QMenu* popupMenu1() const { return PopupMenu1; }
    QAction* settings1() const { return Settings1; }
    QAction* about1() const { return About1; }
    QTimer* timer(int n) const; // Timer1 to Timer3
    QTimer* soundTimer() const { return Sound; }

    const QuizState& state() const { return State; }
    const QuestionRecord& question() const { return Question; }
    QuizRandom& random() { return Random; }

    // What the settings dialog brings up to date after storing its values.
    void LabelOperationMenu();  // Button1 to Button4 and BitBtn1
    void LabelLevelMenu();      // Button5 to Button7
    void LabelPopupMenu();      // Settings1 and About1
    void SetLevelDescription(); // Label4 and Label5's text and width
    void SetLevelDescriptionColours(const QColor& text, const QColor& shadow);
    bool OperationMenuAtRest() const;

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
    void AnswerClick(int answer);       // Button8Click to Button11Click, answer 1 to 4
    void SoruGoster();
    void Generate();
    void Correct();
    void Wrong();
    void Button12Click(); // Next
    void Button13Click(); // Back
    void BitBtn1Click();
    void Settings1Click();
    void About1Click();
    void Label7MouseDown();
    void Label7MouseUp();
    void Label7Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createWindow();
    void createLabels();
    void createButtons();
    void createTimers();
    void createPopupMenu();
    void setTabOrder();
    void wire();

    void openMenuDialog(void (*open)(TForm1&));
    bool settingIsYes(const char* name) const;
    void playSound(int number) const;
    QColor colourSetting(const char* name);
    void showFeedback(int lineNumber, const char* textColour, const char* shadowColour);
    // Where a focused control has gone from view, the window takes the keyboard.
    void keepFocusOnView();

    std::unique_ptr<SettingsStore> SettingsKey;
    LanguageLines LanguageLines_;
    QuizState State;
    QuestionRecord Question;
    QuizRandom Random;
    // Bad colour texts already reported, so that each is said once, not at every reset.
    QSet<QString> ReportedColours;
    bool MenuDialogOpen = false;

    std::array<QPushButton*, OperationCount> OperationButtons{}; // Button1 to Button4
    std::array<QPushButton*, LevelCount> LevelButtons{};         // Button5 to Button7
    std::array<QPushButton*, AnswerCount> AnswerButtons{};       // Button8 to Button11
    QPushButton* Button12 = nullptr;
    QPushButton* Button13 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    std::array<TextLabel*, 7> Labels{}; // Label1 to Label7
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* Sound = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Settings1 = nullptr;
    QAction* About1 = nullptr;
};

// The level description: line 14, an empty line, then one line per level.
// Lines are separated by single carriage returns.
QString LevelDescriptionText(const TForm1& window);
