// The floor for the start-up benchmark: the least a Qt Widgets program does to
// show a window of the main window's size with one button of text. Words on
// screen start fontconfig and the font engine, which any program with text
// pays for; the textless window beside it does not.

#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(360, 165);
    window.setWindowTitle(QStringLiteral("Text window"));
    QPushButton button(QStringLiteral("Addition"), &window);
    button.setGeometry(10, 10, 75, 30);
    window.show();
    return app.exec();
}
