#pragma once

#include "Children.h"
#include "GrownUpGate.h"
#include "LanguagePack.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The children who play on this account, for grown-ups: add, rename and
// remove them, and set the grown-ups' PIN. A name is trimmed, any script, at
// most MaxChildNameLength characters, and no two children share one; what is
// wrong with a name is shown beside it and said to the screen reader. Removing
// passes the grown-ups' gate, then asks, naming what goes with the child.
class ChildrenDialog : public QDialog {
    Q_OBJECT

public:
    ChildrenDialog(QWidget* parent, Children& children, const LanguageLines& lines,
                   GrownUpGate& gate);

    QListWidget* list() const { return List; }
    QLineEdit* nameEdit() const { return NameEdit; }
    QLabel* message() const { return Message; }
    QPushButton* addButton() const { return AddButton; }
    QPushButton* renameButton() const { return RenameButton; }
    QPushButton* removeButton() const { return RemoveButton; }
    QPushButton* pinButton() const { return PinButton; }
    QPushButton* closeButton() const { return CloseButton; }
    // Whether any child was added, renamed or removed while it was open, so
    // that the caller reads the children again (the player may be gone).
    bool changed() const { return Changed; }

    void AddClick();
    void RenameClick();
    void RemoveClick();
    void PinClick();

signals:
    void childrenChanged();

private:
    void createControls();
    void wire();
    void fill(qint64 selectedId);
    void ListSelect();
    QString line(int n) const;
    // The name as it would be kept, or nothing after telling what is wrong with it.
    std::optional<QString> acceptableName(qint64 ownId);
    std::optional<Child> selectedChild();
    void tell(const QString& text);
    void noteChange(qint64 selectedId);

    Children& Source;
    const LanguageLines Lines;
    GrownUpGate& Gate;
    QList<Child> Shown;
    bool Changed = false;
    QListWidget* List = nullptr;
    QLabel* NameLabel = nullptr;
    QLineEdit* NameEdit = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* RenameButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QLabel* Message = nullptr;
    QPushButton* PinButton = nullptr;
    QPushButton* CloseButton = nullptr;
};

// A child's name as it is kept: blanks at the ends dropped and every run of
// them inside made one space, in its composed Unicode form.
QString TidyChildName(const QString& typed);
// Its length in characters as the limit counts them (Unicode code points).
int ChildNameLength(const QString& name);
