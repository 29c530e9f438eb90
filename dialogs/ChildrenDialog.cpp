// The children who play on this account, kept by grown-ups.
#include "ChildrenDialog.h"

#include "Accessibility.h"
#include "Colours.h"
#include "Error.h"
#include "ErrorBox.h"
#include "Fonts.h"
#include "PackLines.h"
#include "Pickers.h"
#include "SystemSettings.h"
#include "WindowPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using namespace PackLine::Profiles;

const QString WindowFont = QStringLiteral("Tahoma");
constexpr int FontHeight = 12;
constexpr int ListFontHeight = 16;
constexpr ColourValue ButtonFace = SystemColour(15);

// ---- Layout, in client pixels -------------------------------------------------

constexpr QSize ClientSize{440, 300};
// List on the left, controls in one column on the right: 8 px margin plus the 220 px list plus 8
// px puts that column at x 236.
constexpr QRect ListRect{8, 8, 220, 284};
constexpr QRect NameLabelRect{236, 8, 196, 20};
constexpr QRect NameEditRect{236, 30, 196, 26};
constexpr QRect AddRect{236, 62, 196, 28};
constexpr QRect RenameRect{236, 94, 196, 28};
constexpr QRect RemoveRect{236, 126, 196, 28};
constexpr QRect MessageRect{236, 158, 196, 66};
constexpr QRect PinRect{236, 230, 196, 28};
constexpr QRect CloseRect{236, 264, 196, 28};

// Each list item keeps its child's id under this role; selectedChild maps it back to the entry in
// Shown.
constexpr int IdRole = Qt::UserRole;

QPushButton* NewButton(QWidget* parent, const QRect& place, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(place);
    return button;
}

} // namespace

// Collapses runs of whitespace and trims the ends, then uses composed Unicode form, so "  Mia
// Rose " becomes "Mia Rose" and accented letters typed either way compare equal.
QString TidyChildName(const QString& typed) {
    return typed.simplified().normalized(QString::NormalizationForm_C);
}

// Counts code points rather than UTF-16 units, so a character outside the Basic Multilingual Plane
// counts once toward MaxChildNameLength.
int ChildNameLength(const QString& name) {
    return int(name.toUcs4().size());
}

ChildrenDialog::ChildrenDialog(QWidget* parent, Children& children, const LanguageLines& lines,
                               GrownUpGate& gate)
    : QDialog(parent), Source(children), Lines(lines), Gate(gate) {
    // Controls must exist before wire connects their signals and before fill puts the children
    // into the list.
    InstallAccessibility();
    createControls();
    wire();
    // Passing 0 leaves no child selected at first, and the name field gets focus in
    // createControls.
    RunGuarded([this] { fill(0); });
    CentreOnScreen(*this);
}

QString ChildrenDialog::line(int n) const {
    return LineOrBuiltIn(Lines, n);
}

void ChildrenDialog::createControls() {
    SetWindowCaption(*this, line(ChildrenTitle));
    FixWindowFrame(*this, ClientSize, TitleButtons::Close);
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(ButtonFace));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(PixelFont(WindowFont, FontHeight));

    List = new QListWidget(this);
    List->setGeometry(ListRect);
    List->setFont(PixelFont(WindowFont, ListFontHeight));
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setAccessibleName(line(ChildrenTitle));
    NameLabel = new QLabel(line(Name), this);
    NameLabel->setGeometry(NameLabelRect);
    NameEdit = new QLineEdit(this);
    NameEdit->setGeometry(NameEditRect);
    NameEdit->setAccessibleName(line(Name));
    NameLabel->setBuddy(NameEdit);
    AddButton = NewButton(this, AddRect, line(Add));
    // Enter in the name field adds the child typed there.
    AddButton->setDefault(true);
    RenameButton = NewButton(this, RenameRect, line(Rename));
    RemoveButton = NewButton(this, RemoveRect, line(Remove));
    // A school's administrator may take removing away from pupils.
    if (RemovingChildrenLocked()) {
        RemoveButton->setEnabled(false);
        RemoveButton->setToolTip(line(PackLine::SetByAdministrator));
    }
    Message = new QLabel(this);
    Message->setGeometry(MessageRect);
    Message->setWordWrap(true);
    Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PinButton = NewButton(this, PinRect, line(PinTitle));
    CloseButton = NewButton(this, CloseRect, line(PackLine::Progress::Close));
    setTabOrder(List, NameEdit);
    setTabOrder(NameEdit, AddButton);
    setTabOrder(AddButton, RenameButton);
    setTabOrder(RenameButton, RemoveButton);
    setTabOrder(RemoveButton, PinButton);
    setTabOrder(PinButton, CloseButton);
    NameEdit->setFocus();
}

void ChildrenDialog::wire() {
    connect(List, &QListWidget::currentRowChanged, this, Guarded([this] { ListSelect(); }));
    connect(AddButton, &QPushButton::clicked, this, Guarded([this] { AddClick(); }));
    connect(RenameButton, &QPushButton::clicked, this, Guarded([this] { RenameClick(); }));
    connect(RemoveButton, &QPushButton::clicked, this, Guarded([this] { RemoveClick(); }));
    connect(PinButton, &QPushButton::clicked, this, Guarded([this] { PinClick(); }));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void ChildrenDialog::fill(qint64 selectedId) {
    // Blocking the list's signals keeps clear and setCurrentItem from calling ListSelect, which
    // would overwrite the name field and clear the message while the list is refilled.
    const QSignalBlocker quiet(List);
    // Shown is replaced by the store's current list, and selectedChild and acceptableName read
    // only this copy.
    Shown = Source.children();
    List->clear();
    for (const Child& child : std::as_const(Shown)) {
        auto* item = new QListWidgetItem(child.name, List);
        item->setData(IdRole, child.id);
        if (child.id == selectedId)
            List->setCurrentItem(item);
    }
}

void ChildrenDialog::ListSelect() {
    // Copies the chosen child's name into the field so Rename starts from it.
    if (const auto child = selectedChild())
        NameEdit->setText(child->name);
    Message->clear();
}

// Finds the child by the id stored in the item rather than by its text; returns nothing when no
// row is current or the id is no longer in Shown.
std::optional<Child> ChildrenDialog::selectedChild() {
    const QListWidgetItem* item = List->currentItem();
    if (!item)
        return std::nullopt;
    const qint64 id = item->data(IdRole).toLongLong();
    for (const Child& child : std::as_const(Shown))
        if (child.id == id)
            return child;
    return std::nullopt;
}

// ownId is left out of the duplicate check, so a child renamed to its own name in other letter
// case is not called taken; Add passes 0. Names are compared tidied and case-insensitively, so
// "mia" clashes with "Mia ".
std::optional<QString> ChildrenDialog::acceptableName(qint64 ownId) {
    const QString name = TidyChildName(NameEdit->text());
    if (name.isEmpty()) {
        tell(line(NameMissing));
        return std::nullopt;
    }
    if (ChildNameLength(name) > MaxChildNameLength) {
        tell(line(NameTooLong).arg(MaxChildNameLength));
        return std::nullopt;
    }
    for (const Child& child : std::as_const(Shown))
        if (child.id != ownId &&
            TidyChildName(child.name).compare(name, Qt::CaseInsensitive) == 0) {
            tell(line(NameTaken).arg(child.name));
            return std::nullopt;
        }
    return name;
}

void ChildrenDialog::AddClick() {
    const auto name = acceptableName(0);
    if (!name)
        return;
    qint64 id = 0;
    try {
        id = Source.addChild(*name);
    } catch (const SumquillError& error) {
        // The store's own word on the name, where its rule is stricter.
        tell(error.message());
        return;
    }
    // After a successful add the field is cleared and noteChange selects the new child.
    NameEdit->clear();
    noteChange(id);
}

void ChildrenDialog::RenameClick() {
    const auto child = selectedChild();
    if (!child) {
        tell(line(ChooseChild));
        return;
    }
    const auto name = acceptableName(child->id);
    // A tidied name equal to the current one ends here without calling the store or showing a
    // message.
    if (!name || *name == child->name)
        return;
    try {
        Source.renameChild(child->id, *name);
    } catch (const SumquillError& error) {
        tell(error.message());
        return;
    }
    noteChange(child->id);
}

void ChildrenDialog::RemoveClick() {
    if (RemovingChildrenLocked())
        return;
    const auto child = selectedChild();
    if (!child) {
        tell(line(ChooseChild));
        return;
    }
    // Checks run in order: lock, selection, grown-up gate, then confirmation; any refusal leaves
    // the store untouched.
    if (!Gate.allows(this))
        return;
    if (!AskToConfirm(this, line(ConfirmRemove).arg(child->name), line(PackLine::Yes),
                      line(PackLine::No)))
        return;
    Message->clear();
    NameEdit->clear();
    try {
        Source.removeChild(child->id);
    } catch (...) {
        noteChange(0);
        throw;
    }
    noteChange(0);
}

void ChildrenDialog::PinClick() {
    Gate.changePin(this);
}

void ChildrenDialog::noteChange(qint64 selectedId) {
    // Changed is set and the signal emitted before the list is refilled with selectedId chosen.
    Changed = true;
    emit childrenChanged();
    fill(selectedId);
}

void ChildrenDialog::tell(const QString& text) {
    // The message is shown, announced for screen readers, and focus returns to the name field for
    // retyping.
    Message->setText(text);
    Announce(*this, text);
    NameEdit->setFocus();
}
