#pragma once

#include "LanguagePack.h"

#include <QDialog>
#include <array>

class QFrame;
class QLabel;
class QPushButton;
class TextLabel;

// The about dialog: the program's icon, the maker and the product, the legal
// notice, the web and mail links, and a hidden spot on the icon that plays a
// sound. Only its title and its button come from the language pack. It is
// destroyed whenever it closes.
class TForm6 : public QDialog {
    Q_OBJECT

public:
    // Its title and its button's word come from `lines`.
    TForm6(QWidget* parent, const LanguageLines& lines);

    QFrame* bevel1() const { return Bevel1; }
    QLabel* image1() const { return Image1; }
    TextLabel* image2() const { return Image2; }
    TextLabel* label(int n) const; // Label1 to Label7
    QPushButton* bitBtn1() const { return BitBtn1; }

    // Event handlers, public so that tests can call them.
    void FormCreate();
    void FormShow();
    void Image2Click();
    void Label5Click();
    void Label7Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createWindow();
    void createPicture();
    void createLabels();
    void createButton();
    void wire();

    const LanguageLines Lines;
    QFrame* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    TextLabel* Image2 = nullptr; // the invisible spot over the icon
    std::array<TextLabel*, 7> Labels{};
    QPushButton* BitBtn1 = nullptr;
};
