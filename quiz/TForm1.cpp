#include "TForm1.h"

#include "Accessibility.h"
#include "ColourText.h"
#include "Colours.h"
#include "Counter.h"
#include "Desktop.h"
#include "Dialogs.h"
#include "Error.h"
#include "ErrorBox.h"
#include "Fonts.h"
#include "Icons.h"
#include "Maker.h"
#include "SettingsTable.h"
#include "SoundPlayer.h"
#include "TForm2.h"
#include "TextLabel.h"
#include "WindowPlacement.h"

#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

// ---- Layout, in client pixels -------------------------------------------------

constexpr QSize ClientSize{360, 165};
constexpr ColourValue WindowColour = 0x00800000; // navy
const QString WindowFont = QStringLiteral("MS Sans Serif");
const QString LinkFont = QStringLiteral("Verdana");

constexpr QSize OperationButtonSize{100, 26};
constexpr std::array<QPoint, TForm1::OperationCount> OperationParked{
    {{390, 10}, {390, 50}, {-110, 90}, {-110, 130}}};
// In the menu the buttons form a staircase; only their Lefts change on the way in.
constexpr std::array<int, TForm1::OperationCount> OperationMenuLefts{10, 90, 170, 250};

constexpr QSize BitBtn1Size{100, 26};
constexpr QPoint BitBtn1Parked{10, 170};
constexpr int BitBtn1MenuTop = 130;
constexpr QSize BitBtn1IconSize{20, 20};

constexpr QSize LevelButtonSize{100, 25};
constexpr int LevelButtonLeft = 20;
constexpr int LevelParkedTop = -30;
constexpr std::array<int, TForm1::LevelCount> LevelMenuTops{30, 70, 110};

constexpr QSize AnswerButtonSize{70, 60};
constexpr int AnswerButtonTop = 48;
constexpr std::array<int, TForm1::AnswerCount> AnswerButtonLefts{16, 102, 188, 274};
constexpr int AnswerFontHeight = 24;

constexpr QRect NextButtonRect{282, 132, 70, 25}; // Button12
constexpr QRect BackButtonRect{16, 128, 70, 25};  // Button13

struct LabelLook {
    QPoint position;
    int fontHeight;
};
// Label1 to Label7. Label2 is centred when it is filled; Label7 goes to the top
// right corner once it has its caption.
constexpr std::array<LabelLook, 7> LabelLooks{{
    {{16, 10}, 19},  // Label1: the question
    {{0, 120}, 32},  // Label2: the feedback
    {{2, 122}, 32},  // Label3: its shadow
    {{130, 30}, 11}, // Label4: the level description
    {{132, 32}, 11}, // Label5: its shadow
    {{18, 12}, 19},  // Label6: the question's shadow
    {{0, 0}, 11},    // Label7: the maker's web address
}};
// Later labels are painted on top of earlier ones.
constexpr std::array<int, 7> LabelPaintOrder{5, 3, 2, 4, 6, 1, 7};
constexpr int LevelDescriptionWidth = 225;
constexpr int ShadowOffset = 2;

constexpr ColourValue LinkColour = 0x0000FF00;        // lime
constexpr ColourValue LinkPressedColour = 0x0000FFFF; // yellow
constexpr ColourValue LinkBackground = 0x00000000;    // black
constexpr ColourValue AnswerTextColour = SystemColour(8);

// ---- Words, by pack line ------------------------------------------------------

struct Caption {
    int line;
    const char* suffix;
};
constexpr std::array<Caption, TForm1::OperationCount> OperationCaptions{
    {{4, " (+)"}, {5, " (-)"}, {6, " (x)"}, {7, " (:)"}}};
constexpr std::array<const char*, TForm1::LevelCount> LevelSuffixes{" &1", " &2", " &3"};
constexpr int MenuLine = 8;
constexpr int SettingsLine = 10;
constexpr int AboutLine = 12;
constexpr int LevelLine = 13;
constexpr int ChooseLevelLine = 14;
constexpr std::array<int, TForm1::LevelCount> LevelDescriptionLines{15, 16, 17};
constexpr int BackLine = 18;
constexpr int NextLine = 19;
constexpr int CorrectLine = 20;
constexpr int WrongLine = 21;
// The highest line this window reads: a shorter pack is reported once.
constexpr int LastLineRead = WrongLine;

// ---- Animations ---------------------------------------------------------------

constexpr int AnimationInterval = 50;
constexpr int IntroStep = 20;
constexpr int SlideOutStep = 10;
constexpr int SlideOutEnd = -25; // a button has left once its Top is not above this
constexpr int DropInStep = 10;

// The sound settings, by what they are heard for.
enum SoundNumber {
    IntroSound = 1,
    SlideOutSound,
    DropInSound,
    WrongSound,
    CorrectSound,
    QuestionSound
};

const LanguageLines& BuiltInPhrases() {
    static const LanguageLines lines = [] {
        QFile file(QStringLiteral(":/sumquill/english.lng"));
        return file.open(QIODevice::ReadOnly) ? ParseLanguagePack(file.readAll()) : LanguageLines();
    }();
    return lines;
}

// Starting a timer that already runs must not restart its interval.
void StartTimer(QTimer& timer) {
    if (!timer.isActive())
        timer.start();
}

void SetTop(QWidget& widget, int top) {
    widget.move(widget.x(), top);
}

void SetLeft(QWidget& widget, int left) {
    widget.move(left, widget.y());
}

void SetButtonTextColour(QPushButton& button, const QColor& colour) {
    QPalette p = button.palette();
    p.setColor(QPalette::ButtonText, colour);
    button.setPalette(p);
}

// The question as speech should read it: with the signs of arithmetic, which a
// speech synthesiser says in the listener's language. The keyboard's signs are
// read "12 5" for 12 - 5, "12 3" for 12 : 3 and "6 ex 7" for 6 x 7.
QString SpokenQuestion(const QString& question) {
    QString spoken = question;
    return spoken.replace(QStringLiteral(" - "), QStringLiteral(" \u2212 "))
        .replace(QStringLiteral(" x "), QStringLiteral(" \u00D7 "))
        .replace(QStringLiteral(" : "), QStringLiteral(" \u00F7 "));
}

} // namespace

QString LevelDescriptionText(const TForm1& window) {
    const QChar cr(u'\r');
    QString text = window.line(ChooseLevelLine) + cr;
    for (int i = 0; i < TForm1::LevelCount; ++i)
        text += cr + window.line(LevelLine) + QStringLiteral(" %1: ").arg(i + 1) +
                window.line(LevelDescriptionLines[i]);
    return text;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    InstallAccessibility();
    createWindow();
    createLabels();
    createButtons();
    createTimers();
    createPopupMenu();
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
    for (int number : LabelPaintOrder) {
        auto* label = new TextLabel(this);
        const LabelLook& look = LabelLooks[number - 1];
        label->move(look.position);
        label->setFont(PixelFont(WindowFont, look.fontHeight));
        Labels[number - 1] = label;
    }
    TextLabel* link = label(7);
    link->setFont(PixelFont(LinkFont, LabelLooks[6].fontHeight));
    link->setTextColour(ToQColor(LinkColour));
    QPalette p = link->palette();
    p.setColor(QPalette::Window, ToQColor(LinkBackground));
    link->setPalette(p);
    link->setAutoFillBackground(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setLink(Maker::WebAddress());
    for (int shadow : {3, 5, 6})
        label(shadow)->setKind(TextLabel::Kind::Shadow);
    label(2)->setKind(TextLabel::Kind::Feedback);
    label(4)->setWrapWidth(LevelDescriptionWidth);
    label(5)->setWrapWidth(LevelDescriptionWidth);
    for (int hidden : {2, 3, 4, 5})
        label(hidden)->hide();
}

void TForm1::createButtons() {
    for (int i = 0; i < OperationCount; ++i) {
        OperationButtons[i] = new QPushButton(this);
        OperationButtons[i]->setGeometry(QRect(OperationParked[i], OperationButtonSize));
    }
    BitBtn1 = new QPushButton(this);
    BitBtn1->setGeometry(QRect(BitBtn1Parked, BitBtn1Size));
    BitBtn1->setIcon(MenuIcon());
    BitBtn1->setIconSize(BitBtn1IconSize);
    for (int i = 0; i < LevelCount; ++i) {
        LevelButtons[i] = new QPushButton(this);
        LevelButtons[i]->setGeometry(
            QRect(QPoint(LevelButtonLeft, LevelParkedTop), LevelButtonSize));
    }
    for (int i = 0; i < AnswerCount; ++i) {
        QPushButton* answer = new QPushButton(this);
        answer->setGeometry(QRect(QPoint(AnswerButtonLefts[i], AnswerButtonTop), AnswerButtonSize));
        answer->setFont(PixelFont(WindowFont, AnswerFontHeight));
        SetButtonTextColour(*answer, ToQColor(AnswerTextColour));
        AnswerButtons[i] = answer;
    }
    Button12 = new QPushButton(this);
    Button12->setGeometry(NextButtonRect);
    Button13 = new QPushButton(this);
    Button13->setGeometry(BackButtonRect);
    for (QPushButton* handCursor : AnswerButtons)
        handCursor->setCursor(Qt::PointingHandCursor);
    for (QPushButton* hidden : {Button12, Button13}) {
        hidden->setCursor(Qt::PointingHandCursor);
        hidden->hide();
    }
    for (QPushButton* hidden : AnswerButtons)
        hidden->hide();
    // On a plain window a button would take Enter for itself; only Next is the default.
    for (int n = 1; n <= 13; ++n)
        button(n)->setAutoDefault(false);
    BitBtn1->setAutoDefault(false);
}

void TForm1::createTimers() {
    for (QTimer** animation : {&Timer1, &Timer2, &Timer3}) {
        *animation = new QTimer(this);
        (*animation)->setInterval(AnimationInterval);
    }
    // The animation sound comes from a timer of its own, already running at creation.
    Sound = new QTimer(this);
    Sound->setInterval(1);
    Sound->start();
}

void TForm1::createPopupMenu() {
    PopupMenu1 = new QMenu(this);
    Settings1 = PopupMenu1->addAction(SettingsIcon(), QString());
    About1 = PopupMenu1->addAction(AboutIcon(), QString());
}

void TForm1::setTabOrder() {
    QList<QWidget*> order(OperationButtons.begin(), OperationButtons.end());
    order << BitBtn1;
    order.append(QList<QWidget*>(LevelButtons.begin(), LevelButtons.end()));
    order.append(QList<QWidget*>(AnswerButtons.begin(), AnswerButtons.end()));
    order << Button13 << Button12;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::wire() {
    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    for (int i = 0; i < OperationCount; ++i)
        connect(OperationButtons[i], &QPushButton::clicked, this,
                [this, i] { RunGuarded([this, i] { OperationClick(i + 1); }); });
    for (int i = 0; i < LevelCount; ++i)
        connect(LevelButtons[i], &QPushButton::clicked, this,
                [this, i] { RunGuarded([this, i] { LevelClick(i + 1); }); });
    for (int i = 0; i < AnswerCount; ++i)
        connect(AnswerButtons[i], &QPushButton::clicked, this,
                [this, i] { RunGuarded([this, i] { AnswerClick(i + 1); }); });
    connect(Button12, &QPushButton::clicked, this, guarded(&TForm1::Button12Click));
    connect(Button13, &QPushButton::clicked, this, guarded(&TForm1::Button13Click));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(&TForm1::BitBtn1Click));
    connect(Settings1, &QAction::triggered, this, guarded(&TForm1::Settings1Click));
    connect(About1, &QAction::triggered, this, guarded(&TForm1::About1Click));
    connect(Timer1, &QTimer::timeout, this, guarded(&TForm1::Timer1Timer));
    connect(Timer2, &QTimer::timeout, this, guarded(&TForm1::Timer2Timer));
    connect(Timer3, &QTimer::timeout, this, guarded(&TForm1::Timer3Timer));
    connect(Sound, &QTimer::timeout, this, guarded(&TForm1::SoundTimer));
    TextLabel* link = label(7);
    connect(link, &TextLabel::pressed, this, guarded(&TForm1::Label7MouseDown));
    connect(link, &TextLabel::released, this, guarded(&TForm1::Label7MouseUp));
    connect(link, &TextLabel::clicked, this, guarded(&TForm1::Label7Click));
}

// ---- Accessors ----------------------------------------------------------------

QString TForm1::line(int n) const {
    if (n >= 0 && n < LanguageLines_.size())
        return LanguageLines_[n];
    const LanguageLines& builtIn = BuiltInPhrases();
    return n >= 0 && n < builtIn.size() ? builtIn[n] : QString();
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
    return n == 1 ? Button12 : n == 2 ? Button13 : nullptr;
}

TextLabel* TForm1::label(int n) const {
    return n >= 1 && n <= int(Labels.size()) ? Labels[n - 1] : nullptr;
}

QTimer* TForm1::timer(int n) const {
    return n == 1 ? Timer1 : n == 2 ? Timer2 : n == 3 ? Timer3 : nullptr;
}

// ---- Settings -----------------------------------------------------------------

bool TForm1::settingIsYes(const char* name) const {
    return ReadSetting(*SettingsKey, InterfaceSection, QString::fromLatin1(name)) == u"Yes";
}

void TForm1::playSound(int number) const {
    if (settingIsYes("Play Sounds"))
        PlaySoundFile(
            ReadSetting(*SettingsKey, InterfaceSection, QStringLiteral("Sound%1").arg(number)));
}

QColor TForm1::colourSetting(const char* name) {
    const QString key = QString::fromLatin1(name);
    const QString text = ReadSetting(*SettingsKey, InterfaceSection, key);
    try {
        return ToQColor(ParseColourText(text));
    } catch (const SumquillError& error) {
        // Said once per bad text, then the colour the program comes with, so the
        // window stays readable and no animation step repeats the message.
        const QString report = key + u'\n' + text;
        if (!ReportedColours.contains(report)) {
            ReportedColours.insert(report);
            ShowErrorBox(error.message());
        }
        for (const SettingDefinition& setting : SeededSettings)
            if (key == QLatin1String(setting.name))
                return ToQColor(ParseColourText(QString::fromLatin1(setting.defaultValue)));
        return ToQColor(ColourDefaultValue);
    }
}

// ---- Creation, show and idle reset ----------------------------------------------

void TForm1::FormCreate() {
    State.QuestionIndex = 0;
    State.WrongCount = 0;
    State.CorrectCount = 0;
    SettingsKey = OpenSettingsStore();
    // A pack that cannot be read, or is too short, is reported once; the window
    // then falls back on its built-in English phrases and stays playable.
    RunGuarded([this] {
        LoadLanguagePack(LanguageLines_, ReadSetting(*SettingsKey, InterfaceSection,
                                                     QStringLiteral("Language Pack")));
        LanguageLine(LanguageLines_, LastLineRead);
    });
    setWindowTitle(ReadSetting(*SettingsKey, InterfaceSection, QStringLiteral("Caption")));
    HizayaGir();
    MenuEntry();
    LabelPopupMenu();
    TextLabel* link = label(7);
    link->setCaption(Maker::Host());
    link->move(width() - link->width(), 0);
}

void TForm1::FormShow() {
    Random.seedFromClock();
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
    const QColor text = colourSetting("Text Foreground Color");
    const QColor shadow = colourSetting("Text Background Color");
    label(1)->setTextColour(text);
    label(6)->setTextColour(shadow);
    SetLevelDescriptionColours(text, shadow);
    label(1)->setCaption(QString());
    label(1)->setAccessibleName(QString());
    label(6)->setCaption(label(1)->caption());
    label(6)->move(label(1)->pos() + QPoint(ShadowOffset, ShadowOffset));
    for (int hidden : {2, 3, 4, 5})
        label(hidden)->hide();
    State.OperationPending = false;
    for (int i = 0; i < OperationCount; ++i)
        OperationButtons[i]->move(OperationParked[i]);
    for (QPushButton* level : LevelButtons)
        SetTop(*level, LevelParkedTop);
    SetTop(*BitBtn1, BitBtn1Parked.y());
    for (int n = 1; n <= 12; ++n)
        button(n)->hide();
    BitBtn1->hide();
}

void TForm1::MenuEntry() {
    if (settingIsYes("Animated Buttons")) {
        StartTimer(*Timer1);
        return;
    }
    for (int i = 0; i < OperationCount; ++i) {
        OperationButtons[i]->show();
        SetLeft(*OperationButtons[i], OperationMenuLefts[i]);
    }
    BitBtn1->show();
    SetTop(*BitBtn1, BitBtn1MenuTop);
    OperationButtons[0]->setFocus();
}

// ---- Labelling, shared with the settings dialog ----------------------------------

void TForm1::LabelOperationMenu() {
    for (int i = 0; i < OperationCount; ++i)
        OperationButtons[i]->setText(line(OperationCaptions[i].line) +
                                     QLatin1String(OperationCaptions[i].suffix));
    BitBtn1->setText(line(MenuLine));
}

void TForm1::LabelLevelMenu() {
    for (int i = 0; i < LevelCount; ++i)
        LevelButtons[i]->setText(line(LevelLine) + QLatin1String(LevelSuffixes[i]));
}

void TForm1::LabelPopupMenu() {
    PopupMenu1->setAccessibleName(line(MenuLine));
    Settings1->setText(line(SettingsLine) + QStringLiteral("..."));
    About1->setText(line(AboutLine) + QStringLiteral("..."));
}

void TForm1::SetLevelDescription() {
    TextLabel* text = label(4);
    TextLabel* shadow = label(5);
    text->setCaption(LevelDescriptionText(*this));
    text->setWrapWidth(LevelDescriptionWidth);
    shadow->setCaption(text->caption());
    shadow->setWrapWidth(text->width());
    shadow->move(text->pos() + QPoint(ShadowOffset, ShadowOffset));
}

void TForm1::SetLevelDescriptionColours(const QColor& text, const QColor& shadow) {
    label(4)->setTextColour(text);
    label(5)->setTextColour(shadow);
}

bool TForm1::OperationMenuAtRest() const {
    return OperationButtons[0]->x() == OperationMenuLefts[0];
}

void TForm1::ShowLevelDescription() {
    SetLevelDescription();
    label(5)->show();
    label(4)->show();
}

// ---- Animations ---------------------------------------------------------------

void TForm1::Timer1Timer() {
    // One element moves at a time, each until it stands exactly at its place.
    for (int i = 0; i < OperationCount; ++i) {
        QPushButton& b = *OperationButtons[i];
        if (b.x() == OperationMenuLefts[i])
            continue;
        if (b.x() == OperationParked[i].x()) {
            b.show();
            StartTimer(*Sound);
        }
        const int step = OperationParked[i].x() > OperationMenuLefts[i] ? -IntroStep : IntroStep;
        SetLeft(b, b.x() + step);
        return;
    }
    if (BitBtn1->y() != BitBtn1MenuTop) {
        if (BitBtn1->y() == BitBtn1Parked.y()) {
            BitBtn1->show();
            StartTimer(*Sound);
        }
        SetTop(*BitBtn1, BitBtn1->y() - IntroStep);
        return;
    }
    Timer1->stop();
    if (State.OperationPending)
        StartTimer(*Timer2);
    else
        OperationButtons[0]->setFocus();
}

void TForm1::Timer2Timer() {
    for (int i = 0; i < OperationCount; ++i) {
        QPushButton& b = *OperationButtons[i];
        if (b.y() <= SlideOutEnd)
            continue;
        if (i == 0) {
            if (b.y() == OperationParked[0].y())
                StartTimer(*Sound);
        } else {
            OperationButtons[i - 1]->hide();
        }
        SetTop(b, b.y() - SlideOutStep);
        keepFocusOnView();
        return;
    }
    if (BitBtn1->y() < BitBtn1Parked.y()) {
        OperationButtons[OperationCount - 1]->hide();
        SetTop(*BitBtn1, BitBtn1->y() + SlideOutStep);
        keepFocusOnView();
        return;
    }
    Timer2->stop();
    BitBtn1->hide();
    HizayaGir();
    StartTimer(*Timer3);
}

void TForm1::Timer3Timer() {
    for (int i = 0; i < LevelCount; ++i) {
        QPushButton& b = *LevelButtons[i];
        if (b.y() == LevelMenuTops[i])
            continue;
        if (b.y() == LevelParkedTop) {
            if (i == 0)
                ShowLevelDescription();
            b.show();
            StartTimer(*Sound);
        }
        SetTop(b, b.y() + DropInStep);
        if (i == LevelCount - 1 && b.y() == LevelMenuTops[i])
            LevelButtons[0]->setFocus();
        return;
    }
    // All three in place: the timer ticks on idly until a level is chosen.
}

void TForm1::SoundTimer() {
    Sound->stop();
    if (Timer1->isActive())
        playSound(IntroSound);
    else if (Timer2->isActive())
        playSound(SlideOutSound);
    else if (Timer3->isActive())
        playSound(DropInSound);
}

// ---- Quiz play ----------------------------------------------------------------

void TForm1::OperationClick(int operation) {
    if (State.OperationPending)
        return;
    State.Operation = qint16(operation);
    if (Timer1->isActive()) {
        State.OperationPending = true;
        setFocus(); // the menu is leaving: no key should land on a moving button
        return;
    }
    if (settingIsYes("Animated Buttons")) {
        StartTimer(*Timer2);
        setFocus();
        return;
    }
    HizayaGir();
    for (int i = 0; i < LevelCount; ++i) {
        LevelButtons[i]->show();
        SetTop(*LevelButtons[i], LevelMenuTops[i]);
    }
    ShowLevelDescription();
    LevelButtons[0]->setFocus();
}

void TForm1::LevelClick(int level) {
    State.Level = qint16(level);
    Timer3->stop();
    HizayaGir();
    SoruGoster();
}

void TForm1::Generate() {
    Question = GenerateQuestion(State.Operation, State.Level, Random);
}

void TForm1::SoruGoster() {
    State.MissedThisQuestion = false;
    playSound(QuestionSound);
    Generate();
    label(1)->setCaption(Question.QuestionText);
    label(1)->setAccessibleName(SpokenQuestion(Question.QuestionText));
    label(6)->setCaption(Question.QuestionText);
    for (int i = 0; i < AnswerCount; ++i) {
        if (AnswerButtons[i]->isHidden())
            AnswerButtons[i]->show();
        AnswerButtons[i]->setText(Question.choice(i + 1));
    }
    Button12->setText(line(NextLine) + QStringLiteral(" >>>"));
    Button12->show();
    Button12->setEnabled(false);
    Button13->setText(QStringLiteral("<<< ") + line(BackLine));
    Button13->show();
    AnswerButtons[0]->setFocus();
}

void TForm1::AnswerClick(int answer) {
    if (AnswerButtons[answer - 1]->text() == Question.CorrectAnswer)
        Correct();
    else
        Wrong();
}

void TForm1::showFeedback(int lineNumber, const char* textColour, const char* shadowColour) {
    TextLabel* text = label(2);
    TextLabel* shadow = label(3);
    text->setTextColour(colourSetting(textColour));
    shadow->setTextColour(colourSetting(shadowColour));
    text->setCaption(line(lineNumber));
    SetLeft(*text, ClientSize.width() / 2 - text->width() / 2);
    shadow->setCaption(text->caption());
    SetLeft(*shadow, text->x() + ShadowOffset);
    text->show();
    shadow->show();
}

void TForm1::Correct() {
    QString solved = Question.QuestionText;
    solved.chop(1);
    solved += Question.CorrectAnswer;
    label(1)->setCaption(solved);
    label(1)->setAccessibleName(SpokenQuestion(solved));
    label(6)->setCaption(solved);
    showFeedback(CorrectLine, "Correct Foreground Color", "Correct Background Color");
    Button12->setEnabled(true);
    Button12->setDefault(true);
    // The child sees the answer before the counter goes to disk.
    repaint();
    UpdateCounter(*SettingsKey, QStringLiteral("Correct"));
    playSound(CorrectSound);
}

void TForm1::Wrong() {
    State.MissedThisQuestion = true;
    showFeedback(WrongLine, "Wrong Foreground Color", "Wrong Background Color");
    repaint();
    UpdateCounter(*SettingsKey, QStringLiteral("Wrong"));
    playSound(WrongSound);
}

void TForm1::Button12Click() {
    if (State.MissedThisQuestion)
        ++State.WrongCount;
    else
        ++State.CorrectCount;
    ++State.QuestionIndex;
    if (State.QuestionIndex != QuestionsPerSet) {
        HizayaGir();
        SoruGoster();
        return;
    }
    ShowStatistics(this, QuestionsPerSet, State.CorrectCount, State.WrongCount);
    Button13->click();
}

void TForm1::Button13Click() {
    State.QuestionIndex = 0;
    State.WrongCount = 0;
    State.CorrectCount = 0;
    Button13->hide();
    HizayaGir();
    MenuEntry();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Enter presses Next once it is the default button, as in a dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && Button12->isDefault() && Button12->isVisible() && Button12->isEnabled()) {
        Button12->click();
        return;
    }
    // On the level menu the digit alone chooses, as well as Alt with it (the
    // buttons' accelerators): one key for a child, on the keypad too.
    const int level = event->key() - Qt::Key_1;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && level >= 0 && level < LevelCount && LevelButtons[level]->isVisible()) {
        LevelButtons[level]->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::keepFocusOnView() {
    const QWidget* focus = focusWidget();
    if (focus && focus != this && !focus->isVisible())
        setFocus();
}

// ---- Popup menu and link ------------------------------------------------------

void TForm1::BitBtn1Click() {
    // A click opens the menu at the mouse; a key or a screen reader, with
    // the mouse anywhere, opens it under the button with its first entry
    // chosen, ready for the arrow keys and Enter.
    if (BitBtn1->rect().contains(BitBtn1->mapFromGlobal(QCursor::pos()))) {
        PopupMenu1->popup(QCursor::pos());
        return;
    }
    PopupMenu1->popup(BitBtn1->mapToGlobal(QPoint(0, BitBtn1->height())));
    PopupMenu1->setActiveAction(Settings1);
}

void TForm1::Settings1Click() {
    openMenuDialog(OpenSettingsDialog);
}

void TForm1::About1Click() {
    openMenuDialog(OpenAboutDialog);
}

void TForm1::openMenuDialog(void (*open)(TForm1&)) {
    // The popup does not block: a quick second click on its entry would open a
    // second dialog over the first, and OK in one would undo the other.
    if (MenuDialogOpen)
        return;
    MenuDialogOpen = true;
    const auto closed = qScopeGuard([this] { MenuDialogOpen = false; });
    open(*this);
}

void TForm1::Label7MouseDown() {
    label(7)->setTextColour(ToQColor(LinkPressedColour));
}

void TForm1::Label7MouseUp() {
    label(7)->setTextColour(ToQColor(LinkColour));
}

void TForm1::Label7Click() {
    OpenAddress(Maker::WebAddress());
}
