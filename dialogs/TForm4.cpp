// The settings dialog.
#include "TForm4.h"

#include "ButtonRoom.h"
#include "Colours.h"
#include "ErrorBox.h"
#include "Files.h"
#include "Fonts.h"
#include "Icons.h"
#include "PackLines.h"
#include "Pickers.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "ShippedPacks.h"
#include "SoundPlayer.h"
#include "TextLabel.h"
#include "WindowPlacement.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <limits>

namespace {

// ---- Settings, from the one table ----------------------------------------------

// As a first start would seed it: the language pack in the desktop's language.
QString DefaultOf(const SettingDefinition* setting) {
    return DefaultForUser(*setting, ExecutableDirectory(), QLocale::system().uiLanguages());
}

// Restore defaults puts this caption, not the one seeded at the first start.
const QString RestoredCaption = QStringLiteral(SUMQUILL_PRODUCT_NAME " 1.00");

// ---- Layout, in client pixels -------------------------------------------------

constexpr QSize ClientSize{313, 328};
const QString DialogFont = QStringLiteral("MS Sans Serif");
constexpr int FontHeight = 11;
// OK and Cancel narrow their face in these steps (per cent of its width) until
// both words fit: the letters keep their height, so they read as easily.
constexpr std::array<int, 5> OkCancelStretches{100, 95, 90, 85, 80};
constexpr ColourValue ButtonFace = SystemColour(15);
constexpr ColourValue ReadOnlyBackground = 0x00C0C0C0; // silver

struct RowLabel {
    int number; // LabelN
    int top;
    int line;
};
constexpr int RowLabelLeft = 8;
constexpr std::array<RowLabel, 5> RowLabels{{
    {4, 8, PackLine::WindowTitle},
    {1, 32, PackLine::AnimatedMenus},
    {3, 64, PackLine::LanguagePack},
    {11, 89, PackLine::PlaySounds},
    {12, 256, PackLine::Colours},
}};

constexpr QRect Edit1Rect{120, 6, 185, 21};

// Panel1 and Panel2, each holding a yes and a no radio button.
struct Switch {
    const SettingDefinition* setting;
    QRect panel;
};
constexpr std::array<Switch, 2> Switches{{
    {&Setting::AnimatedButtons, {120, 32, 185, 17}},
    {&Setting::PlaySounds, {120, 88, 185, 17}},
}};
constexpr QRect YesRect{0, 0, 49, 17};
constexpr QRect NoRect{48, 0, 49, 17};
constexpr int SoundSwitch = 1;

// Row 0 is the language pack (Edit3, Button2), rows 1 to 6 the sounds (Edit4 to
// Edit9, Button3 to Button8, SpeedButton1 to SpeedButton6, Label5 to Label10).
struct PathRow {
    const SettingDefinition* setting;
    int top;      // of the path box, its browse button and play button
    int labelTop; // of a sound row's label
};
constexpr std::array<PathRow, TForm4::PathCount> PathRows{{
    {&Setting::LanguagePack, 61, 0},
    {&Setting::IntroSound, 108, 112},
    {&Setting::SlideOutSound, 131, 136},
    {&Setting::DropInSound, 154, 160},
    {&Setting::WrongSound, 177, 184},
    {&Setting::CorrectSound, 200, 208},
    {&Setting::QuestionSound, 223, 230},
}};
constexpr int FirstSoundRow = 1;
// The designer numbers of each family's first control; the code counts from 0.
constexpr int FirstSoundLabel = 5;   // Label5
constexpr int FirstPathEdit = 3;     // Edit3
constexpr int FirstBrowseButton = 2; // Button2
constexpr int FirstColourPanel = 3;  // Panel3
constexpr int PathEditLeft = 120;
constexpr QSize PathEditSize{121, 21};
constexpr int BrowseLeft = 244;
constexpr QSize BrowseSize{60, 20};
constexpr int PlayLeft = 96;
constexpr QSize PlaySize{20, 20};
constexpr QSize PlayIconSize{16, 16};

// Panel3 to Panel8: a foreground and a background square for the text, a right
// answer and a wrong answer. The background square sits behind, 7 px down right.
struct ColourSquareSpec {
    const SettingDefinition* setting;
    QPoint position;
    int hintLine;
};
constexpr std::array<ColourSquareSpec, TForm4::ColourCount> ColourSquares{{
    {&Setting::TextColour, {121, 249}, PackLine::TextColours},
    {&Setting::TextShadowColour, {128, 256}, PackLine::TextColours},
    {&Setting::CorrectColour, {185, 249}, PackLine::CorrectColours},
    {&Setting::CorrectShadowColour, {192, 256}, PackLine::CorrectColours},
    {&Setting::WrongColour, {249, 249}, PackLine::WrongColours},
    {&Setting::WrongShadowColour, {256, 256}, PackLine::WrongColours},
}};
constexpr QSize SquareSize{17, 17};
// What each square is to a screen reader; the pack's hint names only the pair.
constexpr std::array<const char*, TForm4::ColourCount> ColourSquareNames{
    "Text colour",         "Text shadow colour",
    "Right answer colour", "Right answer shadow colour",
    "Wrong answer colour", "Wrong answer shadow colour"};
constexpr int TextPair = 0;

// Label13 shows the sample words in a pair's foreground colour over Label14,
// its shadow in the pair's background colour.
constexpr QPoint PreviewPosition{121, 273};
constexpr QPoint PreviewShadowPosition{122, 275};
constexpr int PreviewShadowOffset = 2;

constexpr QRect Button9Rect{45, 294, 100, 25};
constexpr QRect BitBtn1Rect{150, 294, 75, 25};
constexpr QRect BitBtn2Rect{230, 294, 75, 25};
constexpr QSize OkCancelIconSize{18, 18};

// ---- Words, by pack line ------------------------------------------------------

// The dialog's title is the popup menu's word for it.
constexpr int TitleLine = PackLine::Settings;
constexpr int LastLineRead = PackLine::RestoreDefaults;
// A browsed or restored file's play hint uses this word whatever the pack.
const QString PlayWord = QStringLiteral("Play ");

QString FileNamePart(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The folder part with its trailing separator, empty for a bare name.
QString FolderPart(const QString& path) {
    return path.left(path.lastIndexOf(u'/') + 1);
}

ColourValue ColourValueOf(const QColor& colour) {
    return ColourValue(colour.red()) | ColourValue(colour.green()) << 8 |
           ColourValue(colour.blue()) << 16;
}

void SetBackground(QWidget& widget, QPalette::ColorRole role, ColourValue colour) {
    QPalette p = widget.palette();
    p.setColor(role, ToQColor(colour));
    widget.setPalette(p);
}

} // namespace

// ---- Construction -------------------------------------------------------------

TForm4::TForm4(QWidget* parent, SettingsStore& store, const LanguageLines& lines,
               const QString& caption)
    : QDialog(parent), Store(store), Lines(lines), Caption(caption) {
    InstallAccessibility();
    createWindow();
    createLabels();
    createSwitches();
    createPathRows();
    createColourSquares();
    createButtons();
    relateLabels();
    setTabOrder();
    wire();
    RunGuarded([this] { FormCreate(); });
    CentreOnScreen(*this);
}

void TForm4::createWindow() {
    // Every way of closing the dialog destroys it, so each opening starts afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    FixWindowFrame(*this, ClientSize, TitleButtons::Close);
    SetBackground(*this, QPalette::Window, ButtonFace);
    setAutoFillBackground(true);
    setFont(PixelFont(DialogFont, FontHeight));
}

void TForm4::createLabels() {
    const auto make = [this](int number, QPoint position) {
        auto* label = new TextLabel(this);
        label->move(position);
        Labels[number] = label;
        return label;
    };
    for (const RowLabel& row : RowLabels)
        make(row.number, {RowLabelLeft, row.top});
    for (int sound = 0; sound < SoundCount; ++sound)
        make(FirstSoundLabel + sound, {RowLabelLeft, PathRows[FirstSoundRow + sound].labelTop});
    // The shadow first, so that the sample is painted over it.
    const QFont bold = PixelFont(DialogFont, FontHeight, true);
    make(14, PreviewShadowPosition)->setFont(bold);
    label(14)->setKind(TextLabel::Kind::Shadow);
    make(13, PreviewPosition)->setFont(bold);
}

void TForm4::createSwitches() {
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(Edit1Rect);
    Edit1->setMaxLength(std::numeric_limits<int>::max()); // a stored caption is kept whole
    for (int pair = 0; pair < int(Switches.size()); ++pair) {
        auto* panel = new QWidget(this);
        panel->setGeometry(Switches[pair].panel);
        SwitchPanels[pair] = panel;
        // Radio buttons on one panel exclude each other.
        SwitchButtons[pair] = {new QRadioButton(panel), new QRadioButton(panel)};
        yesButton(pair)->setGeometry(YesRect);
        noButton(pair)->setGeometry(NoRect);
        for (QRadioButton* radio : SwitchButtons[pair])
            radio->setFocusPolicy(Qt::ClickFocus); // until selected
    }
}

void TForm4::createPathRows() {
    for (int row = 0; row < PathCount; ++row) {
        const int top = PathRows[row].top;
        auto* edit = new QLineEdit(this);
        edit->setGeometry(QRect(QPoint(PathEditLeft, top), PathEditSize));
        edit->setReadOnly(true);
        SetBackground(*edit, QPalette::Base, ReadOnlyBackground);
        // Switched-off rows still show which files they name: the style's own
        // disabled grey vanishes on the silver box.
        QPalette p = edit->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x50, 0x50, 0x50));
        edit->setPalette(p);
        PathEdits[row] = edit;
        BrowseButtons[row] = new QPushButton(this);
        BrowseButtons[row]->setGeometry(QRect(QPoint(BrowseLeft, top), BrowseSize));
        if (row < FirstSoundRow)
            continue;
        auto* play = new QToolButton(this);
        play->setGeometry(QRect(QPoint(PlayLeft, top), PlaySize));
        play->setAutoRaise(true);
        play->setIcon(PlayIcon());
        play->setIconSize(PlayIconSize);
        play->setFocusPolicy(Qt::NoFocus);
        PlayButtons[row - FirstSoundRow] = play;
    }
}

void TForm4::createColourSquares() {
    for (int i = 0; i < ColourCount; ++i) {
        auto* square = new ColourSquare(this);
        square->setGeometry(QRect(ColourSquares[i].position, SquareSize));
        square->setAccessibleName(QString::fromLatin1(ColourSquareNames[i]));
        // Until the stored colour is applied a square shows the default.
        square->setColour(
            ParseColourText(QString::fromLatin1(ColourSquares[i].setting->defaultValue)));
        Squares[i] = square;
    }
    // Each pair's background square lies behind its foreground square.
    for (int i = 0; i < ColourCount; i += 2)
        Squares[i]->raise();
    label(14)->raise();
    label(13)->raise();
}

void TForm4::createButtons() {
    Button9 = new QPushButton(this);
    Button9->setGeometry(Button9Rect);
    BitBtn1 = new QPushButton(OkIcon(), QString(), this);
    BitBtn1->setGeometry(BitBtn1Rect);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(CancelIcon(), QString(), this);
    BitBtn2->setGeometry(BitBtn2Rect);
    for (QPushButton* button : {BitBtn1, BitBtn2})
        button->setIconSize(OkCancelIconSize);
}

// Each row's label names the control that holds the row's value, for screen
// readers; a switch row's label names the panel of its two radio buttons.
void TForm4::relateLabels() {
    label(4)->setBuddy(Edit1);
    label(1)->setBuddy(SwitchPanels[0]);
    label(11)->setBuddy(SwitchPanels[1]);
    label(3)->setBuddy(PathEdits[0]);
    for (int sound = 0; sound < SoundCount; ++sound)
        label(FirstSoundLabel + sound)->setBuddy(PathEdits[FirstSoundRow + sound]);
}

void TForm4::setTabOrder() {
    QList<QWidget*> order{Edit1,
                          yesButton(0),
                          noButton(0),
                          PathEdits[0],
                          BrowseButtons[0],
                          yesButton(SoundSwitch),
                          noButton(SoundSwitch)};
    for (int row = 1; row < PathCount; ++row)
        order << PathEdits[row] << BrowseButtons[row];
    order << Button9 << BitBtn1 << BitBtn2;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm4::wire() {
    // The caption box's and the path boxes' hints are their full texts.
    for (QLineEdit* edit : PathEdits)
        connect(edit, &QLineEdit::textChanged, edit, &QWidget::setToolTip);
    connect(Edit1, &QLineEdit::textChanged, Edit1, &QWidget::setToolTip);
    for (int i = 0; i < SoundCount; ++i)
        connect(PlayButtons[i], &QToolButton::clicked, this,
                Guarded([this, i] { SpeedButtonClick(i); }));
    for (int row = 0; row < PathCount; ++row)
        connect(BrowseButtons[row], &QPushButton::clicked, this,
                Guarded([this, row] { BrowseClick(row); }));
    for (int i = 0; i < ColourCount; ++i)
        connect(Squares[i], &ColourSquare::clicked, this, Guarded([this, i] { PanelClick(i); }));
    for (int pair = 0; pair < int(Switches.size()); ++pair) {
        for (QRadioButton* radio : SwitchButtons[pair]) {
            // A choice the user makes counts even when the stored value was unreadable.
            const QString setting = NameOf(*Switches[pair].setting);
            connect(radio, &QRadioButton::clicked, this,
                    [this, setting] { Unread.remove(setting); });
            // As on a radio panel, Tab reaches only the selected button of each
            // pair; the arrow keys still move between the two.
            connect(radio, &QRadioButton::toggled, radio, [radio](bool checked) {
                radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            });
        }
    }
    for (QRadioButton* sounds : SwitchButtons[SoundSwitch])
        connect(sounds, &QRadioButton::toggled, this, Guarded([this] { SoundSwitchClick(); }));
    connect(Button9, &QPushButton::clicked, this, Guarded([this] { Button9Click(); }));
    // OK closes the dialog once its handler has ended, also after an error.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        RunGuarded([this] { BitBtn1Click(); });
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- Accessors ----------------------------------------------------------------

QLineEdit* TForm4::edit(int n) const {
    if (n == 1)
        return Edit1;
    const int row = n - FirstPathEdit;
    return row >= 0 && row < PathCount ? PathEdits[row] : nullptr;
}

QRadioButton* TForm4::radioButton(int n) const {
    // RadioButton1 and RadioButton2 are the first panel's yes and no.
    if (n < 1 || n > RadioButtonCount)
        return nullptr;
    const int pair = (n - 1) / 2;
    return n % 2 == 1 ? yesButton(pair) : noButton(pair);
}

QPushButton* TForm4::button(int n) const {
    const int row = n - FirstBrowseButton;
    if (row >= 0 && row < PathCount)
        return BrowseButtons[row];
    return n == 9 ? Button9 : nullptr;
}

QToolButton* TForm4::speedButton(int n) const {
    return n >= 1 && n <= SoundCount ? PlayButtons[n - 1] : nullptr;
}

ColourSquare* TForm4::panel(int n) const {
    const int square = n - FirstColourPanel;
    return square >= 0 && square < ColourCount ? Squares[square] : nullptr;
}

TextLabel* TForm4::label(int n) const {
    return n >= 0 && n < int(Labels.size()) ? Labels[n] : nullptr;
}

// ---- Filling ------------------------------------------------------------------

void TForm4::FormCreate() {
    labelControls();
    Edit1->setText(Caption);
    for (int pair = 0; pair < int(Switches.size()); ++pair)
        readSwitch(pair);
    readPaths();
    readColours();
    showLocks();
    // The sample shows the text pair's colours at its design place.
    label(13)->setTextColour(ToQColor(Squares[TextPair]->colour()));
    label(14)->setTextColour(ToQColor(Squares[TextPair + 1]->colour()));
}

void TForm4::labelControls() {
    // A short pack is reported once; its missing words come from the built-in
    // English ones, so that every control is filled and OK stores nothing unread.
    RunGuarded([this] { CheckPackLength(Lines, LastLineRead); });
    SetWindowCaption(*this, line(TitleLine));
    for (const RowLabel& row : RowLabels)
        label(row.number)->setCaption(line(row.line) + u':');
    for (int pair = 0; pair < int(Switches.size()); ++pair) {
        yesButton(pair)->setText(line(PackLine::Yes));
        noButton(pair)->setText(line(PackLine::No));
    }
    for (QPushButton* browse : BrowseButtons)
        browse->setText(line(PackLine::Browse));
    // Seven browse buttons read the same; each says whose file it picks.
    BrowseButtons[0]->setAccessibleDescription(line(PackLine::LanguagePack));
    for (int i = 0; i < SoundCount; ++i) {
        const QString sound = line(PackLine::Sound) + QStringLiteral(" %1").arg(i + 1);
        label(FirstSoundLabel + i)->setCaption(sound + u':');
        // The play buttons show only a picture: their name says what they do.
        PlayButtons[i]->setAccessibleName(line(PackLine::Play) + u' ' + sound);
        BrowseButtons[i + 1]->setAccessibleDescription(sound);
    }
    for (int i = 0; i < ColourCount; ++i)
        Squares[i]->setToolTip(line(ColourSquares[i].hintLine));
    label(13)->setCaption(line(PackLine::Sample));
    label(14)->setCaption(label(13)->caption());
    Button9->setText(line(PackLine::RestoreDefaults));
    BitBtn1->setText(line(PackLine::Ok));
    BitBtn2->setText(line(PackLine::Cancel));
    fitOkCancelWords();
}

// OK and Cancel keep their size; a pack's words too wide for them are set in a
// narrower cut of the same face, the same for both buttons.
void TForm4::fitOkCancelWords() {
    for (int stretch : OkCancelStretches) {
        QFont font = PixelFont(DialogFont, FontHeight);
        font.setStretch(stretch);
        BitBtn1->setFont(font);
        BitBtn2->setFont(font);
        if (CaptionWidth(*BitBtn1) <= CaptionRoom(*BitBtn1) &&
            CaptionWidth(*BitBtn2) <= CaptionRoom(*BitBtn2))
            return;
    }
}

// A locked setting's controls are disabled, and their hint and what a screen
// reader says tell why, so that nobody hunts for a broken switch.
void TForm4::showLocks() {
    const QString why = line(PackLine::SetByAdministrator);
    auto lockIf = [&](const SettingDefinition& setting, std::initializer_list<QWidget*> controls) {
        if (!IsLocked(setting))
            return;
        Locked.insert(NameOf(setting));
        for (QWidget* control : controls)
            lockControl(control, why);
    };
    lockIf(Setting::Caption, {Edit1});
    for (int pair = 0; pair < int(Switches.size()); ++pair)
        lockIf(*Switches[pair].setting, {yesButton(pair), noButton(pair)});
    for (int row = 0; row < PathCount; ++row) {
        lockIf(*PathRows[row].setting, {PathEdits[row], BrowseButtons[row]});
    }
    for (int i = 0; i < ColourCount; ++i)
        lockIf(*ColourSquares[i].setting, {Squares[i]});
}

void TForm4::lockControl(QWidget* control, const QString& why) {
    control->setEnabled(false);
    control->setToolTip(why);
    const QString said = control->accessibleDescription();
    control->setAccessibleDescription(said.isEmpty() ? why : said + QStringLiteral(". ") + why);
}

bool TForm4::isLocked(const SettingDefinition& setting) const {
    return Locked.contains(NameOf(setting));
}

void TForm4::readSwitch(int pair) {
    const QString name = NameOf(*Switches[pair].setting);
    QString stored;
    bool read = false;
    RunGuarded([&] {
        stored = ReadSetting(Store, *Switches[pair].setting);
        read = true;
    });
    if (!read)
        Unread.insert(name);
    selectSwitch(pair, SwitchShownOn(stored));
}

void TForm4::readPaths() {
    const QString playPrefix = line(PackLine::Play) + u' ';
    for (int row = 0; row < PathCount; ++row) {
        const QString name = NameOf(*PathRows[row].setting);
        bool read = false;
        RunGuarded([&] {
            // Shown and kept exactly as stored: file names here tell letter case apart.
            setPath(row, ReadSetting(Store, *PathRows[row].setting), playPrefix);
            read = true;
        });
        if (!read)
            Unread.insert(name);
    }
}

void TForm4::readColours() {
    for (int i = 0; i < ColourCount; ++i) {
        const QString name = NameOf(*ColourSquares[i].setting);
        bool read = false;
        RunGuarded([&] {
            const QString text = ReadSetting(Store, *ColourSquares[i].setting);
            read = true;
            // A text that is no colour is reported; the square keeps its
            // default, which OK then stores in place of the bad text.
            Squares[i]->setColour(ParseColourText(text));
        });
        if (!read)
            Unread.insert(name);
    }
}

// ---- Helpers ------------------------------------------------------------------

void TForm4::selectSwitch(int pair, bool yes) {
    (yes ? yesButton(pair) : noButton(pair))->setChecked(true);
}

QString TForm4::switchText(int pair) const {
    return SwitchText(yesButton(pair)->isChecked());
}

QRadioButton* TForm4::yesButton(int pair) const {
    return SwitchButtons[pair][0];
}

QRadioButton* TForm4::noButton(int pair) const {
    return SwitchButtons[pair][1];
}

QString TForm4::line(int n) const {
    return LineOrBuiltIn(Lines, n);
}

void TForm4::setPath(int row, const QString& path, const QString& playPrefix) {
    PathEdits[row]->setText(path);
    if (row >= FirstSoundRow)
        PlayButtons[row - FirstSoundRow]->setToolTip(playPrefix + FileNamePart(path));
}

void TForm4::showPreview(int pair) {
    TextLabel* sample = label(13);
    TextLabel* shadow = label(14);
    sample->move(Squares[2 * pair]->x(), sample->y());
    shadow->move(sample->x() + PreviewShadowOffset, shadow->y());
    sample->setTextColour(ToQColor(Squares[2 * pair]->colour()));
    shadow->setTextColour(ToQColor(Squares[2 * pair + 1]->colour()));
}

// ---- Handlers -----------------------------------------------------------------

void TForm4::SpeedButtonClick(int sound) {
    // The preview plays whatever "Play Sounds" holds.
    PlaySoundFile(PathEdits[FirstSoundRow + sound]->text());
}

void TForm4::BrowseClick(int row) {
    const QString current = PathEdits[row]->text();
    const QString filter = row < FirstSoundRow
                               ? line(PackLine::LanguagePackFilter) + QStringLiteral(" (*.lng)")
                               : line(PackLine::SoundFilter) + QStringLiteral(" (*.wav)");
    const std::optional<QString> chosen =
        ChooseFileToOpen(this, {current, FolderPart(current), filter});
    if (!chosen)
        return;
    setPath(row, *chosen, PlayWord);
    Unread.remove(NameOf(*PathRows[row].setting));
}

void TForm4::SoundSwitchClick() {
    const bool on = yesButton(SoundSwitch)->isChecked();
    for (int sound = 0; sound < SoundCount; ++sound) {
        const bool editable = on && !isLocked(*PathRows[FirstSoundRow + sound].setting);
        PathEdits[FirstSoundRow + sound]->setEnabled(editable);
        BrowseButtons[FirstSoundRow + sound]->setEnabled(editable);
        PlayButtons[sound]->setEnabled(on);
    }
}

void TForm4::PanelClick(int i) {
    const std::optional<QColor> chosen = ChooseColour(this, ToQColor(Squares[i]->colour()));
    if (!chosen)
        return;
    Squares[i]->setColour(ColourValueOf(*chosen));
    showPreview(i / 2);
    Unread.remove(NameOf(*ColourSquares[i].setting));
}

void TForm4::Button9Click() {
    if (!isLocked(Setting::Caption))
        Edit1->setText(RestoredCaption);
    for (int pair = 0; pair < int(Switches.size()); ++pair)
        selectSwitch(pair, SwitchShownOn(DefaultOf(Switches[pair].setting)));
    update();
    for (int row = 0; row < PathCount; ++row)
        setPath(row, DefaultOf(PathRows[row].setting), PlayWord);
    for (int i = 0; i < ColourCount; ++i)
        Squares[i]->setColour(ParseColourText(DefaultOf(ColourSquares[i].setting)));
    showPreview(TextPair);
    Unread.clear();
}

void TForm4::BitBtn1Click() {
    storeEverything();
    emit textColoursStored(ToQColor(Squares[TextPair]->colour()),
                           ToQColor(Squares[TextPair + 1]->colour()));
    reloadLanguagePack();
}

void TForm4::storeEverything() {
    // A blank caption, never an empty one, which would count as not set.
    if (Edit1->text().isEmpty())
        Edit1->setText(QStringLiteral(" "));
    writeSetting(Setting::Caption, Edit1->text());
    emit captionStored(Edit1->text());
    for (int pair = 0; pair < int(Switches.size()); ++pair)
        writeSetting(*Switches[pair].setting, switchText(pair));
    for (int row = 0; row < PathCount; ++row)
        writeSetting(*PathRows[row].setting, PathEdits[row]->text());
    for (int i = 0; i < ColourCount; ++i)
        writeSetting(*ColourSquares[i].setting, FormatColourText(Squares[i]->colour()));
}

void TForm4::writeSetting(const SettingDefinition& setting, const QString& text) {
    if (!Unread.contains(NameOf(setting)) && !isLocked(setting))
        WriteSetting(Store, setting, text);
}

void TForm4::reloadLanguagePack() {
    // Loaded aside first: a pack that cannot be read leaves the main window
    // with the complete set of words it had, and the error says why.
    LanguageLines fresh;
    LoadLanguagePack(fresh, ReadSetting(Store, Setting::LanguagePack));
    emit languagePackLoaded(fresh);
}
