#pragma once

// What the settings and about dialog suites share: the packs and files they
// use, the settings file as they read it, and the main window fixture that
// opens a dialog from its popup menu.

#include "ButtonRoom.h"
#include "Colours.h"
#include "Fonts.h"
#include "LanguagePack.h"
#include "Maker.h"
#include "TForm4.h"
#include "TForm6.h"
#include "TextLabel.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <optional>

inline QString DataFile(const char* name) {
    return QStringLiteral(SUMQUILL_DATA_DIR "/") + QString::fromLatin1(name);
}

inline QString ProgramFile(const char* name) {
    return QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(name);
}

// A value of the "Interface" section, by its name alone.
inline QVariant StoredInterfaceValue(const QString& name) {
    return QSettings(SettingsFilePath(), QSettings::IniFormat).value("Interface/" + name);
}

inline QString StoredInterfaceText(const QString& name) {
    return StoredInterfaceValue(name).toString();
}

// Every value of the settings file, to tell that nothing at all was written.
inline QMap<QString, QVariant> WholeFile() {
    QSettings file(SettingsFilePath(), QSettings::IniFormat);
    QMap<QString, QVariant> values;
    for (const QString& key : file.allKeys())
        values.insert(key, file.value(key));
    return values;
}

inline const QStringList ColourSettings{"Text Foreground Color",    "Text Background Color",
                                        "Correct Foreground Color", "Correct Background Color",
                                        "Wrong Foreground Color",   "Wrong Background Color"};
inline const QStringList DefaultSoundFiles{"wind.wav",  "elevator.wav", "fall.wav",
                                           "wrong.wav", "correct.wav",  "next.wav"};

inline LanguageLines Loaded(const QString& path) {
    LanguageLines lines;
    LoadLanguagePack(lines, path);
    return lines;
}

inline LanguageLines Pack(const char* name) {
    return Loaded(DataFile(name));
}

inline void WritePack(const QString& path, int lineCount) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int n = 0; n < lineCount; ++n)
        file.write(QStringLiteral("Line %1\n").arg(n).toUtf8());
}

// The shared window fixture that opens the dialogs from the popup menu; the
// values given are of the "Interface" section.
class DialogFixture : public WindowFixture {
public:
    explicit DialogFixture(const QMap<QString, QVariant>& settings = {})
        : WindowFixture(InInterfaceSection(settings)) {}

    // Opens a dialog from the popup menu as the user does, runs the steps once
    // it is on screen, and returns true when the steps closed it and it is gone.
    template <typename Dialog> bool run(QAction* item, const std::function<void(Dialog&)>& steps) {
        QPointer<Dialog> dialog;
        bool closedBySteps = false;
        QTimer::singleShot(0, [&] {
            dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            steps(*dialog);
            closedBySteps = !dialog || !dialog->isVisible();
            if (!closedBySteps)
                dialog->reject(); // so that the test goes on
        });
        item->trigger();
        return closedBySteps && dialog.isNull();
    }
    bool settings(const std::function<void(TForm4&)>& steps) {
        return run<TForm4>(w().settings1(), steps);
    }
    bool about(const std::function<void(TForm6&)>& steps) {
        return run<TForm6>(w().about1(), steps);
    }

private:
    static QMap<QString, QVariant> InInterfaceSection(const QMap<QString, QVariant>& settings) {
        QMap<QString, QVariant> keyed;
        for (auto it = settings.begin(); it != settings.end(); ++it)
            keyed.insert(QStringLiteral("Interface/") + it.key(), it.value());
        return keyed;
    }
};

inline void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}
