// The baseline for the start-up benchmark: the least a Qt Widgets program does
// to show a window of the main window's size, built with the same flags.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(360, 165);
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.show();
    return app.exec();
}
