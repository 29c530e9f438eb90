#include "CommandLine.h"

#include "Product.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Options that QGuiApplication and QApplication take for themselves: -style,
// -platform, or -session from a session manager's restart command. They are
// accepted here, left in place for QApplication, and kept out of the help.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption QtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

void DescribeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral(SUMQUILL_WM_CLASS));
    QCoreApplication::setApplicationVersion(QStringLiteral(SUMQUILL_PRODUCT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(SUMQUILL_APP_ID));
}

std::optional<int> AnswerCommandLine(int& argc, char** argv) {
    // The usual start, from a menu or an icon: nothing to answer.
    if (argc <= 1)
        return std::nullopt;
    // A plain core application: enough to read the arguments, and it needs no display.
    const QCoreApplication app(argc, argv);
    const QString name = QCoreApplication::applicationName();

    QCommandLineParser parser;
    // Qt's own options are single-dash words (-style fusion).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Sumquill, an arithmetic trainer for children: ten questions of addition,\n"
        "subtraction, multiplication or division, with four answers to choose from.\n"
        "Settings are kept in $XDG_CONFIG_HOME/" SUMQUILL_SETTINGS_FILE "\n"
        "(~/.config when XDG_CONFIG_HOME is not set); delete that file to start afresh.\n"
        "Qt's own options (-style, -platform, ...) are accepted too."));
    // Our own help option: Qt's would add --help-all for options it cannot list here.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    for (const QtOption& qt : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const QString tryHelp = QStringLiteral("Try '%1 --help' for the options.\n").arg(name);
    if (!parser.parse(QCoreApplication::arguments())) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(name, parser.errorText()) + tryHelp);
        return 2;
    }
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("%1 %2\n").arg(name, QCoreApplication::applicationVersion()));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Print(stderr, QStringLiteral("%1: unexpected argument '%2'; the program opens no files.\n")
                              .arg(name, parser.positionalArguments().constFirst()) +
                          tryHelp);
        return 2;
    }
    return std::nullopt;
}
