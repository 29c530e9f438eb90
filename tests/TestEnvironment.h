#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

// A settings folder and a program folder of the test's own, so that no test
// touches the real home directory. XDG_CONFIG_HOME points here while it lives.
class TestEnvironment {
public:
    TestEnvironment() {
        qputenv("XDG_CONFIG_HOME", root_.filePath(QStringLiteral("config")).toUtf8());
        QDir(root_.path()).mkpath(QStringLiteral("program"));
    }
    ~TestEnvironment() { qunsetenv("XDG_CONFIG_HOME"); }

    QString programDirectory() const { return root_.filePath(QStringLiteral("program")); }
    QString path(const QString& name) const { return root_.filePath(name); }

private:
    QTemporaryDir root_;
};
