// The main window: its controls, the menus, and the question screen that shows
// a set played by QuizSet's rules. The menu animations are in MenuAnimation.cpp,
// the popup menu and the link in PopupMenu.cpp.
#include "TForm1.h"

#include "Accessibility.h"
#include "ColourText.h"
#include "Colours.h"
#include "Desktop.h"
#include "DialogLanguage.h"
#include "Error.h"
#include "ErrorBox.h"
#include "Fonts.h"
#include "Icons.h"
#include "MainWindowLayout.h"
#include "Maker.h"
#include "PackLines.h"
#include "SettingsTable.h"
#include "SettingsWrites.h"
#include "SoundPlayer.h"
#include "TextLabel.h"
#include "WindowPlacement.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace MainWindowLayout;

namespace {

// The level description: the choose line, an empty line, then one line per
// level. Lines are separated by single carriage returns.
QString LevelDescriptionText(const LanguageLines& lines) {
    const QChar cr(u'\r');
    QString text = LineOrBuiltIn(lines, PackLine::ChooseLevel) + cr;
    for (int i = 0; i < TForm1::LevelCount; ++i)
        text += cr + LineOrBuiltIn(lines, PackLine::Level) + QStringLiteral(" %1: ").arg(i + 1) +
                LineOrBuiltIn(lines, PackLine::LevelDescriptions[i]);
    return text;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    InstallAccessibility();
    createWindow();
    createLabels();
    createButtons();
    createTimers();
    setTabOrder();
    wire();
    RunGuarded([this] { FormCreate(); });
    CentreOnScreen(*this);
}

TForm1::~TForm1() = default;

// ---- Construction -------------------------------------------------------------

void TForm1::createWindow() {
    FixWindowFrame(*this, ClientSize, TitleButtons::MinimiseAndClose);
    setWindowIcon(AppIcon());
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(WindowColour));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(PixelFont(WindowFont, 11));
}

void TForm1::createLabels() {
    const auto make = [this](const LabelLook& look, QPoint shift, TextLabel::Kind kind) {
        auto* label = new TextLabel(this);
        label->move(look.position + shift);
        label->setFont(PixelFont(WindowFont, look.fontHeight));
        label->setKind(kind);
        return label;
    };
    // Later labels are painted on top of earlier ones: each shadow below its text.
    LevelDescriptionShadow = make(LevelDescriptionLook, ShadowShift, TextLabel::Kind::Shadow);
    FeedbackShadow = make(FeedbackLook, ShadowShift, TextLabel::Kind::Shadow);
    Feedback = make(FeedbackLook, {}, TextLabel::Kind::Text);
    LevelDescription = make(LevelDescriptionLook, {}, TextLabel::Kind::Text);
    QuestionShadow = make(QuestionLook, ShadowShift, TextLabel::Kind::Shadow);
    QuestionText = make(QuestionLook, {}, TextLabel::Kind::Text);
    WebLink = make(WebLinkLook, {}, TextLabel::Kind::Text);
    WebLink->setFont(PixelFont(LinkFont, WebLinkLook.fontHeight));
    WebLink->setTextColour(ToQColor(LinkColour));
    QPalette p = WebLink->palette();
    p.setColor(QPalette::Window, ToQColor(LinkBackground));
    WebLink->setPalette(p);
    WebLink->setAutoFillBackground(true);
    WebLink->setCursor(Qt::PointingHandCursor);
    WebLink->setLink(Maker::WebAddress());
    for (TextLabel* description : {LevelDescription, LevelDescriptionShadow})
        description->setWrapWidth(LevelDescriptionWidth);
    for (TextLabel* hidden : {Feedback, FeedbackShadow, LevelDescription, LevelDescriptionShadow})
        hidden->hide();
}

void TForm1::createButtons() {
    for (int i = 0; i < OperationCount; ++i) {
        OperationButtons[i] = new QPushButton(this);
        OperationButtons[i]->setGeometry(QRect(OperationParked[i], OperationButtonSize));
    }
    MenuButton = new QPushButton(this);
    MenuButton->setGeometry(QRect(MenuButtonParked, MenuButtonSize));
    MenuButton->setIcon(MenuIcon());
    MenuButton->setIconSize(MenuButtonIconSize);
    for (int i = 0; i < LevelCount; ++i) {
        LevelButtons[i] = new QPushButton(this);
        LevelButtons[i]->setGeometry(
            QRect(QPoint(LevelButtonLeft, LevelParkedTop), LevelButtonSize));
    }
    PracticeButton = new QPushButton(this);
    PracticeButton->setGeometry(
        QRect(QPoint(PracticeButtonLeft, LevelParkedTop), PracticeButtonSize));
    PracticeButton->hide();
    for (int i = 0; i < AnswerCount; ++i) {
        QPushButton* answer = new QPushButton(this);
        answer->setGeometry(QRect(QPoint(AnswerButtonLefts[i], AnswerButtonTop), AnswerButtonSize));
        answer->setFont(PixelFont(WindowFont, AnswerFontHeight));
        SetButtonTextColour(*answer, ToQColor(AnswerTextColour));
        answer->setCursor(Qt::PointingHandCursor);
        answer->hide();
        AnswerButtons[i] = answer;
    }
    NextButton = new QPushButton(this);
    NextButton->setGeometry(NextButtonRect);
    BackButton = new QPushButton(this);
    BackButton->setGeometry(BackButtonRect);
    for (QPushButton* hidden : {NextButton, BackButton}) {
        hidden->setCursor(Qt::PointingHandCursor);
        hidden->hide();
    }
    // On a plain window a button would take Enter for itself; only Next is the default.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    PopupMenu = new QMenu(this);
}

void TForm1::createTimers() {
    for (QTimer** animation : {&IntroTimer, &SlideOutTimer, &DropInTimer}) {
        *animation = new QTimer(this);
        (*animation)->setInterval(AnimationInterval);
    }
    // The animation sound comes from a timer of its own, already running at creation.
    AnimationSound = new QTimer(this);
    AnimationSound->setInterval(1);
    AnimationSound->start();
}

void TForm1::setTabOrder() {
    QList<QWidget*> order(OperationButtons.begin(), OperationButtons.end());
    order << MenuButton;
    order.append(QList<QWidget*>(LevelButtons.begin(), LevelButtons.end()));
    order << PracticeButton;
    order.append(QList<QWidget*>(AnswerButtons.begin(), AnswerButtons.end()));
    order << BackButton << NextButton;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::wire() {
    for (int i = 0; i < OperationCount; ++i)
        connect(OperationButtons[i], &QPushButton::clicked, this,
                Guarded([this, i] { OperationClick(i + 1); }));
    for (int i = 0; i < LevelCount; ++i)
        connect(LevelButtons[i], &QPushButton::clicked, this,
                Guarded([this, i] { LevelClick(i + 1); }));
    connect(PracticeButton, &QPushButton::clicked, this, Guarded([this] { PracticeClick(); }));
    for (int i = 0; i < AnswerCount; ++i)
        connect(AnswerButtons[i], &QPushButton::clicked, this,
                Guarded([this, i] { AnswerClick(i + 1); }));
    connect(NextButton, &QPushButton::clicked, this, Guarded([this] { Button12Click(); }));
    connect(BackButton, &QPushButton::clicked, this, Guarded([this] { Button13Click(); }));
    connect(MenuButton, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    MenuButton->installEventFilter(this);
    connect(IntroTimer, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    connect(SlideOutTimer, &QTimer::timeout, this, Guarded([this] { Timer2Timer(); }));
    connect(DropInTimer, &QTimer::timeout, this, Guarded([this] { Timer3Timer(); }));
    connect(AnimationSound, &QTimer::timeout, this, Guarded([this] { SoundTimer(); }));
    connect(WebLink, &TextLabel::pressed, this, Guarded([this] { Label7MouseDown(); }));
    connect(WebLink, &TextLabel::released, this, Guarded([this] { Label7MouseUp(); }));
    connect(WebLink, &TextLabel::clicked, this, Guarded([this] { Label7Click(); }));
}

// ---- Accessors ----------------------------------------------------------------

QString TForm1::line(int n) const {
    return LineOrBuiltIn(LanguageLines_, n);
}

QPushButton* TForm1::button(int n) const {
    if (n >= 1 && n <= OperationCount)
        return OperationButtons[n - 1];
    n -= OperationCount;
    if (n >= 1 && n <= LevelCount)
        return LevelButtons[n - 1];
    n -= LevelCount;
    if (n >= 1 && n <= AnswerCount)
        return AnswerButtons[n - 1];
    n -= AnswerCount;
    return n == 1 ? NextButton : n == 2 ? BackButton : nullptr;
}

TextLabel* TForm1::label(int n) const {
    const std::array<TextLabel*, 7> byDesignerNumber{
        QuestionText,           Feedback,       FeedbackShadow, LevelDescription,
        LevelDescriptionShadow, QuestionShadow, WebLink};
    return n >= 1 && n <= int(byDesignerNumber.size()) ? byDesignerNumber[n - 1] : nullptr;
}

QTimer* TForm1::timer(int n) const {
    const std::array<QTimer*, 3> byDesignerNumber{IntroTimer, SlideOutTimer, DropInTimer};
    return n >= 1 && n <= int(byDesignerNumber.size()) ? byDesignerNumber[n - 1] : nullptr;
}

// ---- Settings -----------------------------------------------------------------

void TForm1::playSound(const SettingDefinition& sound) const {
    if (SwitchIsOn(*SettingsKey, Setting::PlaySounds))
        PlaySoundFile(ReadSetting(*SettingsKey, sound));
}

QColor TForm1::colourSetting(const SettingDefinition& setting) {
    const QString text = ReadSetting(*SettingsKey, setting);
    try {
        return ToQColor(ParseColourText(text));
    } catch (const SumquillError& error) {
        // Said once per bad text, then the colour the program comes with, so the
        // window stays readable and no animation step repeats the message.
        const QString report = NameOf(setting) + u'\n' + text;
        if (!ReportedColours.contains(report)) {
            ReportedColours.insert(report);
            ShowErrorBox(error.message());
        }
        return ToQColor(ParseColourText(QString::fromLatin1(setting.defaultValue)));
    }
}

// ---- Creation, show and idle reset ----------------------------------------------

void TForm1::FormCreate() {
    Quiz.leave(); // no set is under way: its counts start at zero
    SettingsKey = OpenSettingsStore();
    // A pack that cannot be read, or is too short, is reported once; the window
    // then falls back on its built-in English phrases and stays playable.
    RunGuarded([this] {
        const QString pack = ReadSetting(*SettingsKey, Setting::LanguagePack);
        NoteDialogLanguage(pack);
        LoadLanguagePack(LanguageLines_, pack);
        LanguageLine(LanguageLines_, LastLineRead);
    });
    SetWindowCaption(*this, ReadSetting(*SettingsKey, Setting::Caption));
    HizayaGir();
    MenuEntry();
    LabelPopupMenu();
}

void TForm1::setVisible(bool visible) {
    QWidget::setVisible(visible);
    // The link is the one label with words on the first screen. Its words are
    // measured once the window has been mapped, as Qt measures a button's
    // words when it first paints it: the window does not wait for the first
    // font to load, and the link is in place before the first frame, which
    // the event loop draws.
    if (visible && WebLink->caption().isEmpty())
        PlaceWebLink();
}

void TForm1::PlaceWebLink() {
    WaitForFontConfiguration();
    WebLink->setCaption(Maker::Host());
    WebLink->move(width() - WebLink->width(), 0);
}

void TForm1::FormShow() {
    Quiz.random().seedFromClock();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TForm1::HizayaGir() {
    // The controls on view are about to go: the window keeps the keyboard
    // until the next screen's first control takes it.
    setFocus();
    LabelOperationMenu();
    LabelLevelMenu();
    const QColor text = colourSetting(Setting::TextColour);
    const QColor shadow = colourSetting(Setting::TextShadowColour);
    QuestionText->setTextColour(text);
    QuestionShadow->setTextColour(shadow);
    SetLevelDescriptionColours(text, shadow);
    showQuestionText(QString(), QString());
    QuestionShadow->move(QuestionText->pos() + ShadowShift);
    for (TextLabel* hidden : {Feedback, FeedbackShadow, LevelDescription, LevelDescriptionShadow})
        hidden->hide();
    OperationPending = false;
    for (int i = 0; i < OperationCount; ++i)
        OperationButtons[i]->move(OperationParked[i]);
    for (QPushButton* level : LevelButtons)
        SetTop(*level, LevelParkedTop);
    SetTop(*PracticeButton, LevelParkedTop);
    PracticeOffered = false;
    SetTop(*MenuButton, MenuButtonParked.y());
    for (QPushButton* button : OperationButtons)
        button->hide();
    for (QPushButton* button : LevelButtons)
        button->hide();
    PracticeButton->hide();
    for (QPushButton* button : AnswerButtons)
        button->hide();
    NextButton->hide();
    MenuButton->hide();
}

void TForm1::MenuEntry() {
    if (SwitchIsOn(*SettingsKey, Setting::AnimatedButtons)) {
        OnView = Screen::OperationMenuArriving;
        StartTimer(*IntroTimer);
        return;
    }
    OnView = Screen::OperationMenu;
    for (int i = 0; i < OperationCount; ++i) {
        OperationButtons[i]->show();
        SetLeft(*OperationButtons[i], OperationMenuLefts[i]);
    }
    MenuButton->show();
    SetTop(*MenuButton, MenuButtonMenuTop);
    OperationButtons[0]->setFocus();
}

// ---- Labelling ----------------------------------------------------------------

void TForm1::LabelOperationMenu() {
    for (int i = 0; i < OperationCount; ++i) {
        // The sign in brackets is for the eye; a screen reader says the word alone.
        OperationButtons[i]->setText(line(PackLine::Operations[i]) +
                                     QLatin1String(OperationSigns[i]));
        OperationButtons[i]->setAccessibleName(line(PackLine::Operations[i]));
    }
    MenuButton->setText(line(PackLine::Menu));
    MenuButton->setAccessibleDescription(line(PackLine::Spoken::MenuButton));
}

void TForm1::LabelLevelMenu() {
    for (int i = 0; i < LevelCount; ++i) {
        LevelButtons[i]->setText(line(PackLine::Level) + QLatin1String(LevelAccelerators[i]));
        // Read with the button, as the description beside the menu is seen with it.
        LevelButtons[i]->setAccessibleDescription(ForSpeech(line(PackLine::LevelDescriptions[i])));
    }
    LabelPracticeButton();
}

void TForm1::LabelPracticeButton() {
    const QString waiting =
        line(PackLine::Practice::Waiting).arg(practiceWaiting(Quiz.state().Operation));
    PracticeButton->setText(waiting);
    PracticeButton->setAccessibleName(waiting);
    PracticeButton->setAccessibleDescription(line(PackLine::Practice::Explained));
}

void TForm1::SetLevelDescription() {
    LevelDescription->setCaption(LevelDescriptionText(LanguageLines_));
    LevelDescription->setWrapWidth(LevelDescriptionWidth);
    LevelDescriptionShadow->setCaption(LevelDescription->caption());
    LevelDescriptionShadow->setWrapWidth(LevelDescription->width());
    LevelDescriptionShadow->move(LevelDescription->pos() + ShadowShift);
}

void TForm1::SetLevelDescriptionColours(const QColor& text, const QColor& shadow) {
    LevelDescription->setTextColour(text);
    LevelDescriptionShadow->setTextColour(shadow);
}

void TForm1::setLanguageLines(const LanguageLines& lines) {
    LanguageLines_ = lines;
    // Only the menu on view is relabelled; the other takes the new words when
    // it next comes.
    LabelPopupMenu();
    switch (OnView) {
    case Screen::OperationMenuArriving:
    case Screen::OperationMenu:
    case Screen::OperationMenuLeaving:
        LabelOperationMenu();
        return;
    case Screen::LevelMenu:
    case Screen::Question:
        break;
    }
    LabelLevelMenu();
    SetLevelDescription();
}

void TForm1::ShowLevelDescription() {
    SetLevelDescription();
    LevelDescriptionShadow->show();
    LevelDescription->show();
}

// ---- Quiz play ----------------------------------------------------------------

void TForm1::OperationClick(int operation) {
    if (OperationPending)
        return;
    Quiz.chooseOperation(operation);
    if (IntroTimer->isActive()) {
        OperationPending = true;
        setFocus(); // the menu is leaving: no key should land on a moving button
        return;
    }
    if (SwitchIsOn(*SettingsKey, Setting::AnimatedButtons)) {
        OnView = Screen::OperationMenuLeaving;
        StartTimer(*SlideOutTimer);
        setFocus();
        return;
    }
    ShowLevelMenuAtOnce();
}

void TForm1::ShowLevelMenuAtOnce() {
    HizayaGir();
    OnView = Screen::LevelMenu;
    for (int i = 0; i < LevelCount; ++i) {
        LevelButtons[i]->show();
        SetTop(*LevelButtons[i], LevelMenuTops[i]);
    }
    OfferPractice();
    if (PracticeOffered) {
        PracticeButton->show();
        SetTop(*PracticeButton, PracticeMenuTop);
    }
    ShowLevelDescription();
    LevelButtons[0]->setFocus();
}

void TForm1::LevelClick(int level) {
    Quiz.chooseLevel(level);
    DropInTimer->stop();
    HizayaGir();
    SoruGoster();
}

// ---- Practice ---------------------------------------------------------------

int TForm1::practiceWaiting(int operation) const {
    return Schedule ? Schedule->waiting(operation) : 0;
}

void TForm1::OfferPractice() {
    PracticeOffered = practiceWaiting(Quiz.state().Operation) > 0;
    LabelPracticeButton();
}

void TForm1::setPracticeSchedule(const PracticeSchedule& schedule) {
    Schedule = schedule;
    PracticeChanged();
}

void TForm1::clearPracticeSchedule() {
    Schedule.reset();
    PracticeChanged();
}

void TForm1::PracticeChanged() {
    if (OnView != Screen::LevelMenu)
        return;
    // The level menu on view follows: a new count, the button gone, or the
    // button coming, after the level buttons when they are still falling.
    const bool offered = PracticeOffered;
    OfferPractice();
    if (PracticeOffered == offered)
        return;
    if (!PracticeOffered) {
        PracticeButton->hide();
        SetTop(*PracticeButton, LevelParkedTop);
        keepFocusOnView();
    } else if (!DropInTimer->isActive()) {
        PracticeButton->show();
        SetTop(*PracticeButton, PracticeMenuTop);
    }
}

void TForm1::PracticeClick() {
    if (!Schedule)
        return;
    const PracticeSet set = PracticeSet::plan(*Schedule, Quiz.state().Operation, Quiz.random());
    if (set.isEmpty())
        return;
    Quiz.startPractice(set);
    DropInTimer->stop();
    HizayaGir();
    SoruGoster();
}

bool TForm1::StartPracticeOrLevelMenu(int operation) {
    if (OnView != Screen::OperationMenu)
        return false;
    Quiz.chooseOperation(operation);
    if (practiceWaiting(operation) > 0) {
        PracticeClick();
        return true;
    }
    ShowLevelMenuAtOnce();
    return false;
}

void TForm1::Generate() {
    Quiz.showQuestion();
}

void TForm1::showQuestionText(const QString& text, const QString& spoken) {
    QuestionText->setCaption(text);
    QuestionText->setAccessibleName(spoken);
    QuestionShadow->setCaption(text);
}

void TForm1::SoruGoster() {
    OnView = Screen::Question;
    playSound(Setting::QuestionSound);
    Generate();
    const QuestionRecord& question = Quiz.question();
    const QString spoken =
        line(PackLine::Spoken::Unsolved).arg(SpokenSum(LanguageLines_, question.QuestionText));
    showQuestionText(question.QuestionText, spoken);
    for (int i = 0; i < AnswerCount; ++i) {
        if (AnswerButtons[i]->isHidden())
            AnswerButtons[i]->show();
        AnswerButtons[i]->setText(question.choice(i + 1));
        // Each answer is heard with its question.
        AnswerButtons[i]->setAccessibleDescription(spoken);
    }
    // The arrows are for the eye.
    NextButton->setText(line(PackLine::Next) + QStringLiteral(" >>>"));
    NextButton->setAccessibleName(line(PackLine::Next));
    NextButton->show();
    NextButton->setEnabled(false);
    BackButton->setText(QStringLiteral("<<< ") + line(PackLine::Back));
    BackButton->setAccessibleName(line(PackLine::Back));
    BackButton->show();
    // Said before the answer that takes the keyboard is read, so the child
    // hears the question first; said as well when that answer had the
    // keyboard already and nothing else would be read.
    Announce(*this, line(PackLine::Spoken::QuestionOf)
                        .arg(Quiz.state().QuestionIndex + 1)
                        .arg(Quiz.questionsInSet())
                        .arg(spoken));
    AnswerButtons[0]->setFocus();
}

void TForm1::AnswerClick(int answer) {
    if (Quiz.judge(answer))
        Correct();
    else
        Wrong();
}

void TForm1::showFeedback(int line, const SettingDefinition& text,
                          const SettingDefinition& shadow) {
    Feedback->setTextColour(colourSetting(text));
    FeedbackShadow->setTextColour(colourSetting(shadow));
    Feedback->setCaption(this->line(line));
    SetLeft(*Feedback, ClientSize.width() / 2 - Feedback->width() / 2);
    FeedbackShadow->setCaption(Feedback->caption());
    SetLeft(*FeedbackShadow, Feedback->x() + ShadowOffset);
    Feedback->show();
    FeedbackShadow->show();
}

void TForm1::Correct() {
    const QString spoken =
        line(PackLine::Spoken::Solved)
            .arg(SpokenSum(LanguageLines_, Quiz.solvedText()), Quiz.question().CorrectAnswer);
    showQuestionText(Quiz.solvedText(), spoken);
    showFeedback(PackLine::Correct, Setting::CorrectColour, Setting::CorrectShadowColour);
    NextButton->setEnabled(true);
    NextButton->setDefault(true);
    const bool last = Quiz.state().QuestionIndex + 1 == Quiz.questionsInSet();
    Announce(*this, line(PackLine::Correct) + u' ' + spoken + u' ' +
                        line(last ? PackLine::Spoken::Results : PackLine::Spoken::NextQuestion));
    // The child sees the answer before anything else is done for the click.
    repaint();
    CountAnswer(*SettingsKey, Setting::CorrectCount);
    playSound(Setting::CorrectSound);
}

void TForm1::Wrong() {
    showFeedback(PackLine::Wrong, Setting::WrongColour, Setting::WrongShadowColour);
    Announce(*this, line(PackLine::Wrong));
    repaint();
    CountAnswer(*SettingsKey, Setting::WrongCount);
    playSound(Setting::WrongSound);
}

void TForm1::Button12Click() {
    // The window holds the keyboard while the figures are shown: the answer
    // that had it is not read again when their window closes.
    setFocus();
    // At the set's end its figures are reported, and whoever shows them is
    // done before Back returns to the menu.
    if (Quiz.next()) {
        BackButton->click();
        return;
    }
    HizayaGir();
    SoruGoster();
}

void TForm1::Button13Click() {
    // Back itself is going: no control on its way out takes the keyboard.
    setFocus();
    Quiz.leave();
    BackButton->hide();
    HizayaGir();
    MenuEntry();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Enter presses Next once it is the default button, as in a dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && OnView == Screen::Question && NextButton->isDefault() && NextButton->isEnabled()) {
        NextButton->click();
        return;
    }
    // On the level menu the digit alone chooses, as well as Alt with it (the
    // buttons' accelerators): one key for a child, on the keypad too.
    const int level = event->key() - Qt::Key_1;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && OnView == Screen::LevelMenu && level >= 0 && level < LevelCount &&
        LevelButtons[level]->isVisible()) {
        LevelButtons[level]->click();
        return;
    }
    // Practice after the levels, with Alt as well, as the levels' accelerators.
    const bool alt = (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
    if ((plain || alt) && event->key() == PracticeKey && OnView == Screen::LevelMenu &&
        PracticeButton->isVisible()) {
        PracticeButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
