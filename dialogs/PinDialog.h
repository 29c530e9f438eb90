#pragma once

#include "GrownUpGate.h"
#include "GrownUpPin.h"
#include "LanguagePack.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class SettingsStore;

// The grown-ups' PIN, asked for or set. Asking lets the dialog close with
// Accepted only after the right PIN; three wrong ones earn a pause that
// outlasts the dialog. Setting takes a new PIN twice, or turns the PIN off.
// Hashing runs on a worker, so the window never freezes; the PIN is masked,
// never shown, and the field is emptied as soon as it is read.
class PinDialog : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Ask, Set };

    PinDialog(QWidget* parent, SettingsStore& store, const LanguageLines& lines, Mode mode);

    QLineEdit* pinEdit() const { return PinEdit; }
    QLineEdit* repeatEdit() const { return RepeatEdit; } // when setting only
    QLabel* message() const { return Message; }
    QPushButton* okButton() const { return OkButton; }
    QPushButton* turnOffButton() const { return TurnOffButton; } // when setting only
    // A hash is being made or checked on the worker.
    bool busy() const { return Waiting; }

    void OkClick();
    void TurnOffClick();
    void PauseTick();

private:
    void createControls();
    void createAskControls();
    void createSetControls();
    void wire();
    void FormCreate();
    QString line(int n) const;
    void ask();
    void set();
    void finished();
    void showPause();
    void tell(const QString& text);
    void setWaiting(bool waiting);

    GrownUpPin Pin;
    const LanguageLines Lines;
    const Mode DialogMode;
    QLabel* Prompt = nullptr;
    QLabel* PinLabel = nullptr;
    QLineEdit* PinEdit = nullptr;
    QLabel* RepeatLabel = nullptr;
    QLineEdit* RepeatEdit = nullptr;
    QLabel* Message = nullptr;
    QPushButton* TurnOffButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QTimer PauseTimer;
    bool Waiting = false;
    // What the worker made: whether the PIN was right, or the new hash; an
    // error's message in place of either.
    struct Outcome {
        bool right = false;
        QString hash;
        QString error;
    };
    QFutureWatcher<Outcome> Worker;
};

// The gate of the PIN kept in the settings file.
class PinGate : public GrownUpGate {
public:
    PinGate(SettingsStore& store, LanguageLines lines) : Store(store), Lines(std::move(lines)) {}
    bool allows(QWidget* parent) override;
    void changePin(QWidget* parent) override;

private:
    SettingsStore& Store;
    const LanguageLines Lines;
};

// Before clearing the history, removing a child or opening the settings: true
// at once while no PIN is set, otherwise only after the right PIN.
bool GrownUpAllows(QWidget* parent, SettingsStore& store, const LanguageLines& lines);
