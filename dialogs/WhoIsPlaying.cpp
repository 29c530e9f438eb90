// Who is playing: the child's choice of profile, or the guest.
#include "WhoIsPlaying.h"

#include "Accessibility.h"
#include "Colours.h"
#include "ErrorBox.h"
#include "Fonts.h"
#include "PackLines.h"
#include "WindowPlacement.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace {

using namespace PackLine::Profiles;

const QString WindowFont = QStringLiteral("Tahoma");
constexpr int QuestionFontHeight = 20;
// Big enough for small hands and large to read.
constexpr int ChoiceFontHeight = 22;
constexpr ColourValue ButtonFace = SystemColour(15);

// ---- Layout, in client pixels -------------------------------------------------

constexpr int ClientWidth = 400;
// The question sits 12 pixels down and is 36 high, so the choices begin at 56, one gap of 8 below
// it.
constexpr QRect QuestionRect{16, 12, 368, 36};
constexpr int ChoicesTop = 56;
constexpr int ChoiceLeft = 16;
constexpr int ChoiceWidth = 352;
constexpr int ChoiceHeight = 56;
constexpr int ChoiceGap = 8;
constexpr int BottomMargin = 12;
// More choices than this scroll; the focused one is always in view.
constexpr int ChoicesInView = 7;

// Each button takes its height plus one gap, so button i starts at i × 64 inside the choice area.
constexpr int ChoicePitch = ChoiceHeight + ChoiceGap;

} // namespace

WhoIsPlaying::WhoIsPlaying(QWidget* parent, Children& children, const LanguageLines& lines)
    : QDialog(parent), Source(children), Lines(lines) {
    InstallAccessibility();
    createControls();
    // The children's buttons are added before the guest's, so the guest is always last;
    // placeChoices must come after every addChoice, since it sizes the area and the window from
    // the final count.
    RunGuarded([this] { FormCreate(); });
    // The guest is always there, even when the children could not be read.
    addChoice(line(Guest), Player{});
    Choices.constLast()->setAccessibleDescription(line(GuestKeepsNothing));
    Choices.constLast()->setToolTip(line(GuestKeepsNothing));
    placeChoices();
    // The first child's button, or the guest's when there are no children; the list is never empty
    // here.
    Choices.constFirst()->setFocus();
    CentreOnScreen(*this);
}

QString WhoIsPlaying::line(int n) const {
    return LineOrBuiltIn(Lines, n);
}

void WhoIsPlaying::createControls() {
    SetWindowCaption(*this, line(WhoPlays));
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(ButtonFace));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(PixelFont(WindowFont, ChoiceFontHeight));
    Question = new QLabel(line(WhoPlays), this);
    Question->setGeometry(QuestionRect);
    Question->setFont(PixelFont(WindowFont, QuestionFontHeight, true));
    Scroller = new QScrollArea(this);
    Scroller->setFrameShape(QFrame::NoFrame);
    Scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroller->setFocusPolicy(Qt::NoFocus);
    // It has no parent until setWidget, which gives the scroll area ownership of it.
    ChoiceArea = new QWidget;
    ChoiceArea->setAutoFillBackground(false);
    Scroller->setWidget(ChoiceArea);
    Scroller->viewport()->setAutoFillBackground(false);
}

void WhoIsPlaying::FormCreate() {
    for (const Child& child : Source.children())
        addChoice(child.name, Player{child});
}

void WhoIsPlaying::addChoice(const QString& text, const Player& player) {
    auto* button = new QPushButton(ChoiceArea);
    // Shown as typed: a name's "&" is no accelerator.
    button->setText(QString(text).replace(u'&', QStringLiteral("&&")));
    button->setAccessibleName(text);
    button->installEventFilter(this);
    // The player is captured by value, so each button keeps its own child even after the loop's
    // child goes out of scope.
    connect(button, &QPushButton::clicked, this, [this, player] { choose(player); });
    Choices.append(button);
}

void WhoIsPlaying::placeChoices() {
    const int count = int(Choices.size());
    for (int i = 0; i < count; ++i) {
        Choices[i]->setGeometry(0, i * ChoicePitch, ChoiceWidth, ChoiceHeight);
        if (i > 0)
            setTabOrder(Choices[i - 1], Choices[i]);
    }
    // With 3 choices the area is 3 × 64 − 8 = 184 high; the last button needs no gap below it.
    ChoiceArea->resize(ChoiceWidth, count * ChoicePitch - ChoiceGap);
    const int inView = std::min(count, ChoicesInView);
    // With 10 choices only 7 show: 7 × 64 − 8 = 440 pixels, and the window's client height is 56 +
    // 440 + 12 = 508.
    const int viewHeight = inView * ChoicePitch - ChoiceGap;
    // Room for the scroll bar beside the buttons when they scroll.
    const int scrollBar =
        count > ChoicesInView ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    Scroller->setGeometry(ChoiceLeft, ChoicesTop, ChoiceWidth + scrollBar, viewHeight);
    // The window widens by the scroll bar's width too, so the buttons keep their full 352 pixels.
    FixWindowFrame(*this, QSize(ClientWidth + scrollBar, ChoicesTop + viewHeight + BottomMargin),
                   TitleButtons::Close);
}

void WhoIsPlaying::choose(const Player& player) {
    Chosen = player;
    accept();
}

void WhoIsPlaying::moveFocus(int step) {
    const int count = int(Choices.size());
    // With no choice focused, the step counts from the first.
    int at = 0;
    for (int i = 0; i < count; ++i)
        if (Choices[i]->hasFocus())
            at = i;
    // Adding count keeps the index non-negative: from 0 with step −1 and 3 choices, (0 − 1 + 3) %
    // 3 = 2, the last.
    QPushButton* next = Choices[(at + step + count) % count];
    next->setFocus(Qt::TabFocusReason);
    // Zero margins scroll just far enough to show the whole button.
    Scroller->ensureWidgetVisible(next, 0, 0);
}

bool WhoIsPlaying::eventFilter(QObject* watched, QEvent* event) {
    // The arrows reach the buttons first, which would move along the dialog's
    // tab chain; here they move through the choices only, round at the ends.
    const auto* key = dynamic_cast<const QKeyEvent*>(event);
    // Only key presses of the four arrows are taken; every other event goes on to the button as
    // usual.
    if (key && event->type() == QEvent::KeyPress) {
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            moveFocus(-1);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Right:
            moveFocus(1);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ShouldAskWhoIsPlaying(Children& children) {
    // With one child or none, the chooser would offer too little to ask.
    return children.children().size() >= 2;
}

std::optional<Player> AskWhoIsPlaying(QWidget* parent, Children& children,
                                      const LanguageLines& lines) {
    WhoIsPlaying dialog(parent, children, lines);
    // exec's result is not used: chosen() is set only when a button calls choose, so Escape or
    // closing the window gives an empty optional.
    dialog.exec();
    return dialog.chosen();
}
