#include "ButtonRoom.h"

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

int CaptionRoom(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    // The style's padding round empty contents; without a caption in the option
    // no style adds the minimum width it gives captioned buttons for looks.
    const QSize padding = button.style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                                           QSize(0, button.height()), &button);
    int room = button.width() - padding.width();
    if (!button.icon().isNull())
        room -= button.iconSize().width() + 4; // Qt's gap between picture and words
    return room;
}

int CaptionWidth(const QPushButton& button) {
    return button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
}
