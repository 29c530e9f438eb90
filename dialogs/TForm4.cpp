// The settings dialog.
#include "TForm4.h"

#include "ButtonRoom.h"
#include "Colours.h"
#include "DialogLanguage.h"
#include "ErrorBox.h"
#include "Files.h"
#include "Fonts.h"
#include "Icons.h"
#include "PackLines.h"
#include "Pickers.h"
#include "SettingsLayout.h"
#include "SettingsStore.h"
#include "SettingsTable.h"
#include "SettingsWrites.h"
#include "ShippedPacks.h"
#include "SoundPlayer.h"
#include "TextLabel.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <limits>

using namespace SettingsLayout;

namespace {

// ---- Settings, from the one table ----------------------------------------------

// As a first start would seed it: the language pack in the desktop's language.
QString DefaultOf(const SettingDefinition* setting) {
    return DefaultForUser(*setting, ExecutableDirectory(), QLocale::system().uiLanguages());
}

// Restore defaults puts this caption, not the one seeded at the first start.
const QString RestoredCaption = QStringLiteral(SUMQUILL_PRODUCT_NAME " 1.00");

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

// Tab into a path box selects nothing: a screen reader read the selected path
// twice, as a selection and as selected text, before the box's own line. The
// box is read-only, so a selection would only be copied.
class NoSelectionOnTab : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return false;
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(watched, &plain);
        return true;
    }
};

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
    const auto make = [this](QPoint position) {
        auto* label = new TextLabel(this);
        label->move(position);
        return label;
    };
    for (int row = 0; row < RowLabelCount; ++row)
        RowCaptions[row] = make({RowLabelLeft, RowLabels[row].top});
    for (int sound = 0; sound < SoundCount; ++sound)
        SoundCaptions[sound] = make({RowLabelLeft, PathRows[FirstSoundRow + sound].labelTop});
    // The shadow first, so that the sample is painted over it.
    const QFont bold = PixelFont(DialogFont, FontHeight, true);
    SampleShadow = make(PreviewShadowPosition);
    SampleShadow->setFont(bold);
    SampleShadow->setKind(TextLabel::Kind::Shadow);
    Sample = make(PreviewPosition);
    Sample->setFont(bold);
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
        edit->installEventFilter(new NoSelectionOnTab(edit));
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
        // Tab reaches it, a click leaves the keyboard where it was.
        play->setFocusPolicy(Qt::TabFocus);
        PlayButtons[row - FirstSoundRow] = play;
    }
}

void TForm4::createColourSquares() {
    for (int i = 0; i < ColourCount; ++i) {
        auto* square = new ColourSquare(this);
        square->setGeometry(QRect(ColourSquares[i].position, SquareSize));
        // Until the stored colour is applied a square shows the default.
        square->setColour(
            ParseColourText(QString::fromLatin1(ColourSquares[i].setting->defaultValue)));
        Squares[i] = square;
    }
    // Each pair's background square lies behind its foreground square.
    for (int i = 0; i < ColourCount; i += 2)
        Squares[i]->raise();
    SampleShadow->raise();
    Sample->raise();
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
    RowCaptions[CaptionRow]->setBuddy(Edit1);
    for (int pair = 0; pair < int(Switches.size()); ++pair)
        RowCaptions[Switches[pair].row]->setBuddy(SwitchPanels[pair]);
    RowCaptions[LanguagePackRow]->setBuddy(PathEdits[0]);
    for (int sound = 0; sound < SoundCount; ++sound)
        SoundCaptions[sound]->setBuddy(PathEdits[FirstSoundRow + sound]);
}

void TForm4::setTabOrder() {
    QList<QWidget*> order{Edit1,
                          yesButton(0),
                          noButton(0),
                          PathEdits[0],
                          BrowseButtons[0],
                          yesButton(SoundSwitch),
                          noButton(SoundSwitch)};
    // A sound row from left to right: its play button, its file, Browse.
    for (int row = FirstSoundRow; row < PathCount; ++row)
        order << PlayButtons[row - FirstSoundRow] << PathEdits[row] << BrowseButtons[row];
    for (ColourSquare* square : Squares)
        order << square;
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
    Sample->setTextColour(ToQColor(Squares[TextPair]->colour()));
    SampleShadow->setTextColour(ToQColor(Squares[TextPair + 1]->colour()));
}

void TForm4::labelControls() {
    // A short pack is reported once; its missing words come from the built-in
    // English ones, so that every control is filled and OK stores nothing unread.
    RunGuarded([this] { CheckPackLength(Lines, LastLineRead); });
    SetWindowCaption(*this, line(TitleLine));
    // A row's label and its box are read by the row's words, without the
    // colon, which a screen reader reads out.
    for (int row = 0; row < RowLabelCount; ++row) {
        RowCaptions[row]->setCaption(line(RowLabels[row].line) + u':');
        RowCaptions[row]->setAccessibleName(line(RowLabels[row].line));
    }
    Edit1->setAccessibleName(line(RowLabels[CaptionRow].line));
    PathEdits[0]->setAccessibleName(line(RowLabels[LanguagePackRow].line));
    for (int pair = 0; pair < int(Switches.size()); ++pair) {
        yesButton(pair)->setText(line(PackLine::Yes));
        noButton(pair)->setText(line(PackLine::No));
        // Orca reads neither the panel nor its label with a radio button: each
        // answer says its row, so the two switches are told apart.
        const QString row = line(RowLabels[Switches[pair].row].line) + QStringLiteral(", ");
        yesButton(pair)->setAccessibleName(row + line(PackLine::Yes));
        noButton(pair)->setAccessibleName(row + line(PackLine::No));
    }
    for (QPushButton* browse : BrowseButtons)
        browse->setText(line(PackLine::Browse));
    // Seven browse buttons read the same; each says whose file it picks.
    BrowseButtons[0]->setAccessibleDescription(line(PackLine::LanguagePack));
    for (int i = 0; i < SoundCount; ++i) {
        const QString sound = line(PackLine::Sound) + QStringLiteral(" %1").arg(i + 1);
        SoundCaptions[i]->setCaption(sound + u':');
        SoundCaptions[i]->setAccessibleName(sound);
        PathEdits[FirstSoundRow + i]->setAccessibleName(sound);
        // The play buttons show only a picture: their name says what they do.
        PlayButtons[i]->setAccessibleName(line(PackLine::Play) + u' ' + sound);
        BrowseButtons[i + 1]->setAccessibleDescription(sound);
    }
    for (int i = 0; i < ColourCount; ++i) {
        Squares[i]->setToolTip(line(ColourSquares[i].hintLine));
        // Of each pair the first square colours the letters, the second their shadow.
        Squares[i]->setAccessibleName(
            line(ColourSquares[i].hintLine) + QStringLiteral(", ") +
            line(i % 2 == 0 ? PackLine::SquareLetters : PackLine::SquareShadow));
    }
    Sample->setCaption(line(PackLine::Sample));
    SampleShadow->setCaption(Sample->caption());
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
    Sample->move(Squares[2 * pair]->x(), Sample->y());
    SampleShadow->move(Sample->x() + PreviewShadowOffset, SampleShadow->y());
    Sample->setTextColour(ToQColor(Squares[2 * pair]->colour()));
    SampleShadow->setTextColour(ToQColor(Squares[2 * pair + 1]->colour()));
}

// ---- Handlers -----------------------------------------------------------------

void TForm4::keyPressEvent(QKeyEvent* event) {
    // A switch's two answers stand side by side, and Qt moves between radio
    // buttons only along the arrow's own direction: an arrow the answer left
    // alone comes here, and Up and Left choose yes, Down and Right no.
    const int key = event->key();
    const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
    const bool on = key == Qt::Key_Down || key == Qt::Key_Right;
    if ((back || on) && event->modifiers() == Qt::NoModifier) {
        for (const auto& pair : SwitchButtons) {
            if (!pair[0]->hasFocus() && !pair[1]->hasFocus())
                continue;
            QRadioButton* chosen = pair[back ? 0 : 1];
            if (!chosen->hasFocus()) {
                chosen->setFocus(Qt::TabFocusReason);
                chosen->click();
            }
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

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
    // One replacement of the file for all of them, made by the disk writer.
    QList<SettingText> values;
    // A setting the administrator fixed is never written.
    const auto add = [&](const SettingDefinition& setting, const QString& text) {
        if (!Unread.contains(NameOf(setting)) && !isLocked(setting))
            values.append({SectionOf(setting), NameOf(setting), text});
    };
    add(Setting::Caption, Edit1->text());
    for (int pair = 0; pair < int(Switches.size()); ++pair)
        add(*Switches[pair].setting, switchText(pair));
    for (int row = 0; row < PathCount; ++row)
        add(*PathRows[row].setting, PathEdits[row]->text());
    for (int i = 0; i < ColourCount; ++i)
        add(*ColourSquares[i].setting, FormatColourText(Squares[i]->colour()));
    StoreSettings(Store, values);
    emit captionStored(Edit1->text());
}

void TForm4::reloadLanguagePack() {
    // Loaded aside first: a pack that cannot be read leaves the main window
    // with the complete set of words it had, and the error says why.
    LanguageLines fresh;
    const QString pack = ReadSetting(Store, Setting::LanguagePack);
    NoteDialogLanguage(pack);
    LoadLanguagePack(fresh, pack);
    emit languagePackLoaded(fresh);
}
