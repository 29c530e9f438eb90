// The grown-ups' PIN: asked for before what children should not do alone, or set.
#include "PinDialog.h"

#include "Accessibility.h"
#include "Colours.h"
#include "Error.h"
#include "ErrorBox.h"
#include "Fonts.h"
#include "PackLines.h"
#include "WindowPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <memory>

namespace {

using namespace PackLine::Profiles;

const QString WindowFont = QStringLiteral("Tahoma");
constexpr int FontHeight = 12;
constexpr ColourValue ButtonFace = SystemColour(15);
// The shortest PIN accepted when setting one, counted in Unicode code points.
constexpr int MinPinLength = 4;

// ---- Layout, in client pixels -------------------------------------------------

constexpr QSize AskSize{340, 156};
// Ask-mode layout in client pixels; the Set layout below adds a second field and the turn-off
// button.
constexpr QRect AskPromptRect{8, 8, 324, 36};
constexpr QRect AskPinLabelRect{8, 52, 120, 26};
constexpr QRect AskPinRect{132, 52, 200, 26};
constexpr QRect AskMessageRect{8, 84, 324, 34};
constexpr QRect AskOkRect{156, 122, 84, 26};
constexpr QRect AskCancelRect{248, 122, 84, 26};

constexpr QSize SetSize{380, 222};
constexpr QRect SetPromptRect{8, 8, 364, 48};
constexpr QRect NewPinLabelRect{8, 62, 172, 26};
constexpr QRect NewPinRect{184, 62, 188, 26};
constexpr QRect RepeatLabelRect{8, 94, 172, 26};
constexpr QRect RepeatRect{184, 94, 188, 26};
constexpr QRect SetMessageRect{8, 126, 364, 48};
constexpr QRect TurnOffRect{8, 186, 172, 28};
constexpr QRect SetOkRect{196, 186, 84, 28};
constexpr QRect SetCancelRect{288, 186, 84, 28};

// Runs `work` on the shared pool and hands its result back as a future, which
// a watcher delivers on the GUI thread.
template <typename Result, typename Work> QFuture<Result> OffGuiThread(Work work) {
    // The promise is shared with the pool task, so it outlives this call; it is started before the
    // future is handed out and finished after its one result, which fires the watcher's finished
    // signal. Both callers catch SumquillError inside `work`, so a failure arrives as a result.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

QLineEdit* NewPinEdit(QWidget* parent, const QRect& place, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(place);
    edit->setEchoMode(QLineEdit::Password);
    // No input method may learn, predict or show it.
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhNoAutoUppercase);
    edit->setAccessibleName(name);
    return edit;
}

QLabel* NewLabel(QWidget* parent, const QRect& place, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setWordWrap(true);
    return label;
}

// Takes the PIN out of the field, leaving nothing of it on screen.
QString TakePin(QLineEdit& edit) {
    QString pin = edit.text();
    // Because the field is cleared on every read, a wrong, refused or mismatched PIN never stays
    // in a field.
    edit.clear();
    return pin;
}

} // namespace

PinDialog::PinDialog(QWidget* parent, SettingsStore& store, const LanguageLines& lines, Mode mode)
    : QDialog(parent), Pin(store), Lines(lines), DialogMode(mode) {
    InstallAccessibility();
    createControls();
    wire();
    // FormCreate reads the stored PIN state only after every control exists and is wired.
    RunGuarded([this] { FormCreate(); });
    CentreOnScreen(*this);
}

QString PinDialog::line(int n) const {
    return LineOrBuiltIn(Lines, n);
}

void PinDialog::createControls() {
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(ButtonFace));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(PixelFont(WindowFont, FontHeight));
    // Each mode builds its own controls; the steps that follow set up the controls both modes
    // share.
    if (DialogMode == Mode::Ask)
        createAskControls();
    else
        createSetControls();
    Message->setWordWrap(true);
    OkButton->setText(line(PackLine::Ok));
    OkButton->setDefault(true);
    CancelButton->setText(line(PackLine::Cancel));
    // The label's mnemonic moves the keyboard to the field.
    PinLabel->setBuddy(PinEdit);
    PinEdit->setFocus();
}

void PinDialog::createAskControls() {
    FixWindowFrame(*this, AskSize, TitleButtons::Close);
    SetWindowCaption(*this, line(PinAskTitle));
    Prompt = NewLabel(this, AskPromptRect, line(TypePin));
    PinLabel = NewLabel(this, AskPinLabelRect, line(PinField));
    PinEdit = NewPinEdit(this, AskPinRect, line(PinField));
    Message = NewLabel(this, AskMessageRect, QString());
    OkButton = new QPushButton(this);
    OkButton->setGeometry(AskOkRect);
    CancelButton = new QPushButton(this);
    CancelButton->setGeometry(AskCancelRect);
}

void PinDialog::createSetControls() {
    FixWindowFrame(*this, SetSize, TitleButtons::Close);
    SetWindowCaption(*this, line(PinTitle));
    Prompt = NewLabel(this, SetPromptRect, line(PinExplained));
    PinLabel = NewLabel(this, NewPinLabelRect, line(NewPin));
    PinEdit = NewPinEdit(this, NewPinRect, line(NewPin));
    RepeatLabel = NewLabel(this, RepeatLabelRect, line(RepeatPin));
    RepeatEdit = NewPinEdit(this, RepeatRect, line(RepeatPin));
    RepeatLabel->setBuddy(RepeatEdit);
    Message = NewLabel(this, SetMessageRect, QString());
    TurnOffButton = new QPushButton(line(TurnPinOff), this);
    TurnOffButton->setGeometry(TurnOffRect);
    // Offered once the settings show that there is a PIN to turn off.
    TurnOffButton->hide();
    OkButton = new QPushButton(this);
    OkButton->setGeometry(SetOkRect);
    CancelButton = new QPushButton(this);
    CancelButton->setGeometry(SetCancelRect);
    // Tab runs through both fields, then OK and Cancel, and ends on Turn off when that button is
    // shown.
    setTabOrder(PinEdit, RepeatEdit);
    setTabOrder(RepeatEdit, OkButton);
    setTabOrder(OkButton, CancelButton);
    setTabOrder(CancelButton, TurnOffButton);
}

void PinDialog::wire() {
    connect(OkButton, &QPushButton::clicked, this, Guarded([this] { OkClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Only Set mode has this button; in Ask mode it stays null.
    if (TurnOffButton)
        connect(TurnOffButton, &QPushButton::clicked, this, Guarded([this] { TurnOffClick(); }));
    connect(&Worker, &QFutureWatcher<Outcome>::finished, this, Guarded([this] { finished(); }));
    // The timer ticks once a second to count the pause down.
    PauseTimer.setInterval(1000);
    connect(&PauseTimer, &QTimer::timeout, this, Guarded([this] { PauseTick(); }));
}

void PinDialog::FormCreate() {
    // In Ask mode, a pause left over from earlier wrong tries shows at once with OK disabled; in
    // Set mode, Turn off is offered only when a PIN is stored.
    if (DialogMode == Mode::Ask)
        showPause();
    else
        TurnOffButton->setVisible(Pin.isSet());
}

void PinDialog::OkClick() {
    // OK is ignored while a hash or check is still running, so one press gives one try.
    if (Waiting)
        return;
    if (DialogMode == Mode::Ask)
        ask();
    else
        set();
}

void PinDialog::ask() {
    // During a pause the typed PIN is thrown away unchecked, so tries made then neither count nor
    // get through.
    if (Pin.pauseLeft().count() > 0) {
        PinEdit->clear();
        showPause();
        return;
    }
    const QString pin = TakePin(*PinEdit);
    if (pin.isEmpty()) {
        tell(line(TypePin));
        return;
    }
    // The stored hash is read here on the GUI thread and copied into the task, which touches
    // nothing of the dialog.
    const QString hash = Pin.hash();
    setWaiting(true);
    Worker.setFuture(OffGuiThread<Outcome>([pin, hash] {
        Outcome outcome;
        try {
            outcome.right = PinMatches(pin, hash);
        } catch (const SumquillError& error) {
            outcome.error = error.message();
        }
        return outcome;
    }));
}

void PinDialog::set() {
    const QString pin = TakePin(*PinEdit);
    const QString repeated = TakePin(*RepeatEdit);
    // The length counts code points: "12" has 2 and is refused, while a character outside the
    // Basic Multilingual Plane counts once even though it takes two UTF-16 units.
    if (pin.toUcs4().size() < MinPinLength) {
        tell(line(PinTooShort).arg(MinPinLength));
        return;
    }
    // Both fields have already been emptied, so a mismatched pair has to be typed again from the
    // start.
    if (pin != repeated) {
        tell(line(PinsDiffer));
        return;
    }
    setWaiting(true);
    Worker.setFuture(OffGuiThread<Outcome>([pin] {
        Outcome outcome;
        try {
            outcome.hash = HashPin(pin);
        } catch (const SumquillError& error) {
            outcome.error = error.message();
        }
        return outcome;
    }));
}

void PinDialog::finished() {
    setWaiting(false);
    // Any error from the task is thrown again here, on the GUI thread, inside the Guarded slot
    // that finished is connected through.
    const Outcome outcome = Worker.result();
    if (!outcome.error.isEmpty())
        throw SumquillError(outcome.error);
    if (DialogMode == Mode::Set) {
        Pin.setHash(outcome.hash);
        accept();
        return;
    }
    // The try is recorded before anything else, so a wrong PIN counts toward the pause whatever
    // happens next.
    Pin.recordTry(outcome.right);
    if (outcome.right) {
        accept();
        return;
    }
    // If this wrong try started a pause, the countdown shows instead of the plain wrong-PIN
    // message.
    if (Pin.pauseLeft().count() > 0)
        showPause();
    else
        tell(line(WrongPin));
}

void PinDialog::TurnOffClick() {
    if (Waiting)
        return;
    // Turning the PIN off computes nothing, so no wait is needed before accepting.
    Pin.setHash(QString());
    accept();
}

void PinDialog::showPause() {
    const auto left = Pin.pauseLeft();
    // OK stays disabled for the length of the pause.
    OkButton->setEnabled(left.count() == 0);
    if (left.count() == 0)
        return;
    tell(line(PinPause).arg(left.count()));
    // A running timer is left alone, so showing the pause again does not restart its ticking.
    if (!PauseTimer.isActive())
        PauseTimer.start();
}

void PinDialog::PauseTick() {
    const auto left = Pin.pauseLeft();
    if (left.count() > 0) {
        // Shown as it counts down; said only when the pause began.
        Message->setText(line(PinPause).arg(left.count()));
        return;
    }
    // Once the pause has run out, the countdown stops, its message goes and OK works again.
    PauseTimer.stop();
    Message->clear();
    OkButton->setEnabled(true);
}

void PinDialog::tell(const QString& text) {
    Message->setText(text);
    Announce(*this, text);
    // The keyboard goes back to the PIN field, ready for the next try.
    PinEdit->setFocus();
}

void PinDialog::setWaiting(bool waiting) {
    Waiting = waiting;
    OkButton->setEnabled(!waiting);
    // The fields become read-only rather than disabled, so the one holding the keyboard keeps it.
    PinEdit->setReadOnly(waiting);
    if (RepeatEdit)
        RepeatEdit->setReadOnly(waiting);
    // An old message is cleared as the wait begins.
    if (waiting)
        Message->clear();
}

bool PinGate::allows(QWidget* parent) {
    return GrownUpAllows(parent, Store, Lines);
}

void PinGate::changePin(QWidget* parent) {
    // Changing or turning off the PIN first needs the current one, when one is set.
    if (!GrownUpAllows(parent, Store, Lines))
        return;
    PinDialog dialog(parent, Store, Lines, PinDialog::Mode::Set);
    dialog.exec();
}

bool GrownUpAllows(QWidget* parent, SettingsStore& store, const LanguageLines& lines) {
    // With no PIN stored, the action goes ahead without any dialog.
    if (!GrownUpPin(store).isSet())
        return true;
    PinDialog dialog(parent, store, lines, PinDialog::Mode::Ask);
    // Only OK with the right PIN accepts; Cancel or closing the window refuses.
    return dialog.exec() == QDialog::Accepted;
}
