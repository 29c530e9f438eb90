#pragma once

#include "ColourSquare.h"
#include "LanguagePack.h"

#include <QDialog>
#include <QSet>
#include <array>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
struct SettingDefinition;
class SettingsStore;
class TextLabel;

// The settings dialog: the main window's caption, the two switches, the
// language pack, the six sounds and the six colours. It keeps no copy of the
// settings but its controls; OK stores them all and reports what the main
// window shows of them. It is destroyed whenever it closes.
class TForm4 : public QDialog {
    Q_OBJECT

public:
    static constexpr int SoundCount = 6;
    static constexpr int PathCount = 1 + SoundCount; // the language pack, then the sounds
    static constexpr int ColourCount = 6;
    static constexpr int RadioButtonCount = 4;
    static constexpr int RowLabelCount = 5; // the rows that are not sounds

    // The dialog reads and writes `store`, words itself from `lines` and shows
    // `caption`, the main window's title, for editing.
    TForm4(QWidget* parent, SettingsStore& store, const LanguageLines& lines,
           const QString& caption);

    // Controls under their designer names.
    QLineEdit* edit(int n) const;           // Edit1, Edit3 to Edit9
    QRadioButton* radioButton(int n) const; // RadioButton1 to RadioButton4
    QPushButton* button(int n) const;       // Button2 to Button9
    QToolButton* speedButton(int n) const;  // SpeedButton1 to SpeedButton6
    ColourSquare* panel(int n) const;       // Panel3 to Panel8
    TextLabel* label(int n) const;          // Label1, Label3 to Label14
    QPushButton* bitBtn1() const { return BitBtn1; }
    QPushButton* bitBtn2() const { return BitBtn2; }

    // Event handlers, public so that tests can call them. Families take the
    // control's place in its family, from 0: BrowseClick(0) is Button2Click.
    void FormCreate();
    void SpeedButtonClick(int sound); // SpeedButton1Click to SpeedButton6Click
    void BrowseClick(int row);        // Button2Click (language pack) to Button8Click (Sound6)
    void SoundSwitchClick();          // RadioButton3Click and RadioButton4Click
    void PanelClick(int square);      // Panel3Click to Panel8Click
    void Button9Click();              // restore defaults
    void BitBtn1Click();              // OK

protected:
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // What OK stored that the main window shows, in the order it is stored.
    void captionStored(const QString& caption);
    void textColoursStored(const QColor& text, const QColor& shadow);
    void languagePackLoaded(const LanguageLines& lines);

private:
    void createWindow();
    void createLabels();
    void createSwitches();
    void createPathRows();
    void createColourSquares();
    void createButtons();
    void relateLabels();
    void setTabOrder();
    void wire();

    void labelControls();
    void readSwitch(int pair);
    void readPaths();
    void readColours();
    void fitOkCancelWords();
    void showLocks();
    void lockControl(QWidget* control, const QString& why);
    bool isLocked(const SettingDefinition& setting) const;

    void selectSwitch(int pair, bool yes);
    QString switchText(int pair) const;
    void setPath(int row, const QString& path, const QString& playWord);
    void showPreview(int pair);
    void storeEverything();
    void reloadLanguagePack();
    QString line(int n) const;
    QRadioButton* yesButton(int pair) const;
    QRadioButton* noButton(int pair) const;

    SettingsStore& Store;
    const LanguageLines Lines;
    const QString Caption;
    // Settings whose stored value could not be read: their controls show no
    // stored value, so OK leaves them alone until the user sets one.
    QSet<QString> Unread;
    // Settings the administrator has fixed: shown, never editable, never stored.
    QSet<QString> Locked;

    // The labels by what they label; label(n) finds them by designer number.
    std::array<TextLabel*, RowLabelCount> RowCaptions{}; // by RowRole (Label4, 1, 3, 11, 12)
    std::array<TextLabel*, SoundCount> SoundCaptions{};  // Label5 to Label10
    TextLabel* Sample = nullptr;                         // Label13
    TextLabel* SampleShadow = nullptr;                   // Label14
    QLineEdit* Edit1 = nullptr;
    std::array<QWidget*, 2> SwitchPanels{}; // Panel1, Panel2
    // The yes and the no button of each panel: RadioButton1 to RadioButton4.
    std::array<std::array<QRadioButton*, 2>, 2> SwitchButtons{};
    std::array<QLineEdit*, PathCount> PathEdits{};       // Edit3 to Edit9
    std::array<QPushButton*, PathCount> BrowseButtons{}; // Button2 to Button8
    std::array<QToolButton*, SoundCount> PlayButtons{};  // SpeedButton1 to SpeedButton6
    std::array<ColourSquare*, ColourCount> Squares{};    // Panel3 to Panel8
    QPushButton* Button9 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};
