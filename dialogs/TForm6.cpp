// The about dialog.
#include "TForm6.h"

#include "Accessibility.h"
#include "Colours.h"
#include "Desktop.h"
#include "ErrorBox.h"
#include "Files.h"
#include "Fonts.h"
#include "Icons.h"
#include "Maker.h"
#include "PackLines.h"
#include "Product.h"
#include "SettingsTable.h"
#include "SoundPlayer.h"
#include "TextLabel.h"
#include "WindowPlacement.h"

#include <QFrame>
#include <QPushButton>
#include <QShowEvent>

namespace {

constexpr QSize ClientSize{232, 156};
const QString DialogFont = QStringLiteral("MS Sans Serif");
constexpr int FontHeight = 11;
constexpr ColourValue ButtonFace = SystemColour(15);
constexpr ColourValue LinkColour = 0x00FF0000; // blue

constexpr QRect Bevel1Rect{8, 8, 34, 34};
constexpr QRect Image1Rect{8, 8, 32, 32};
constexpr QRect Image2Rect{10, 20, 8, 5};
constexpr QRect BitBtn1Rect{130, 123, 90, 25};
constexpr QSize OkIconSize{18, 18};

// Label1 to Label7.
constexpr std::array<QPoint, 7> LabelPositions{
    {{55, 8}, {55, 24}, {55, 40}, {55, 64}, {108, 64}, {55, 80}, {108, 80}}};
constexpr int WebLink = 5;
constexpr int MailLink = 7;
const QString ProductName = QStringLiteral(SUMQUILL_PRODUCT);
constexpr int ProductLabel = 2;
const QString NoseSound = QStringLiteral("nose.wav");

constexpr int LastLineRead = PackLine::AboutTitle;

} // namespace

TForm6::TForm6(QWidget* parent, const LanguageLines& lines) : QDialog(parent), Lines(lines) {
    InstallAccessibility();
    createWindow();
    createPicture();
    createLabels();
    createButton();
    wire();
    RunGuarded([this] { FormCreate(); });
    CentreOnScreen(*this);
}

void TForm6::createWindow() {
    // Every way of closing the dialog destroys it.
    setAttribute(Qt::WA_DeleteOnClose);
    FixWindowFrame(*this, ClientSize, TitleButtons::Close);
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(ButtonFace));
    setPalette(p);
    setAutoFillBackground(true);
    setFont(PixelFont(DialogFont, FontHeight));
}

void TForm6::createPicture() {
    Bevel1 = new DecorativeFrame(this);
    Bevel1->setGeometry(Bevel1Rect);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image1 = new QLabel(this);
    Image1->setGeometry(Image1Rect);
    // The product's name, which every language says alike.
    Image1->setAccessibleName(QStringLiteral(SUMQUILL_PRODUCT_NAME));
    // No picture and no background: a spot that only listens for clicks. A
    // screen reader finds it too, as a button with a name that keeps the surprise.
    Image2 = new TextLabel(this);
    Image2->setGeometry(Image2Rect);
    Image2->setKind(TextLabel::Kind::Spot);
    Image2->setAccessibleName(QStringLiteral("Surprise sound"));
}

void TForm6::createLabels() {
    const std::array<QString, 7> texts{Maker::Name(),        ProductName,
                                       Maker::LegalNotice(), QStringLiteral("Web Site:"),
                                       Maker::Host(),        QStringLiteral("E-mail:"),
                                       Maker::MailAddress()};
    for (int i = 0; i < int(Labels.size()); ++i) {
        auto* label = new TextLabel(this);
        label->move(LabelPositions[i]);
        label->setCaption(texts[i]);
        Labels[i] = label;
    }
    for (int link : {WebLink, MailLink}) {
        label(link)->setTextColour(ToQColor(LinkColour));
        label(link)->setCursor(Qt::PointingHandCursor);
    }
    label(WebLink)->setToolTip(Maker::WebAddress());
    label(MailLink)->setToolTip(QStringLiteral("Mailto ") + Maker::MailAddress());
    label(WebLink)->setLink(Maker::WebAddress());
    label(MailLink)->setLink(QStringLiteral("mailto:") + Maker::MailAddress());
    // "Web Site:" and "E-mail:" name the links beside them.
    label(WebLink - 1)->setBuddy(label(WebLink));
    label(MailLink - 1)->setBuddy(label(MailLink));
    // Tab reaches the links after OK; Space or Enter opens them.
    for (int link : {WebLink, MailLink})
        label(link)->setFocusPolicy(Qt::TabFocus);
}

void TForm6::createButton() {
    BitBtn1 = new QPushButton(OkIcon(), QStringLiteral("OK"), this);
    BitBtn1->setGeometry(BitBtn1Rect);
    BitBtn1->setIconSize(OkIconSize);
    BitBtn1->setDefault(true);
    BitBtn1->setFocus();
    setTabOrder(BitBtn1, label(WebLink));
    setTabOrder(label(WebLink), label(MailLink));
}

void TForm6::wire() {
    connect(Image2, &TextLabel::clicked, this, Guarded([this] { Image2Click(); }));
    connect(label(WebLink), &TextLabel::clicked, this, Guarded([this] { Label5Click(); }));
    connect(label(MailLink), &TextLabel::clicked, this, Guarded([this] { Label7Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

TextLabel* TForm6::label(int n) const {
    return n >= 1 && n <= int(Labels.size()) ? Labels[n - 1] : nullptr;
}

void TForm6::FormCreate() {
    // A short pack is reported; the missing words are the built-in English ones.
    RunGuarded([this] { CheckPackLength(Lines, LastLineRead); });
    SetWindowCaption(*this, LineOrBuiltIn(Lines, PackLine::AboutTitle));
    // Orca reads a dialog's labels of three words or more as it opens: the
    // product label says, in the pack's words, what the eye takes in from the
    // top lines.
    label(ProductLabel)
        ->setAccessibleName(LineOrBuiltIn(Lines, PackLine::Spoken::Product)
                                .arg(QStringLiteral(SUMQUILL_PRODUCT_NAME),
                                     QStringLiteral(SUMQUILL_PRODUCT_VERSION), Maker::Name()));
    // The first letter of the word is the button's accelerator.
    BitBtn1->setText(u'&' + LineOrBuiltIn(Lines, PackLine::Ok));
    // The names of the two links, beside them.
    label(WebLink - 1)->setCaption(LineOrBuiltIn(Lines, PackLine::WebSite) + u':');
    label(MailLink - 1)->setCaption(LineOrBuiltIn(Lines, PackLine::EMail) + u':');
}

void TForm6::FormShow() {
    Image1->setPixmap(AppIcon().pixmap(Image1Rect.size(), devicePixelRatioF()));
}

void TForm6::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TForm6::Image2Click() {
    // Heard whatever "Play Sounds" holds.
    PlaySoundFile(FileBesideProgram(ExecutableDirectory(), NoseSound));
}

void TForm6::Label5Click() {
    OpenAddress(Maker::WebAddress());
}

void TForm6::Label7Click() {
    OpenAddress(QStringLiteral("mailto:") + Maker::MailAddress());
}
