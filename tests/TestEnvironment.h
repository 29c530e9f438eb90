#pragma once

#include "SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// The text stored under KEY ("Section/Name") in the settings file, read as
// another program would read the file.
inline QString StoredText(const QString& key) {
    return QSettings(SettingsFilePath(), QSettings::IniFormat).value(key).toString();
}

// Tests run as root, for whom permissions do not bind. While this lives, the
// calling thread works without the capabilities that override them, so a file
// or folder made read-only or unreadable is one for the code under test too.
class WithoutRootOverride {
public:
    WithoutRootOverride() {
        ::syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                  (1u << CAP_FOWNER));
        ::syscall(SYS_capset, &header_, reduced);
    }
    ~WithoutRootOverride() { ::syscall(SYS_capset, &header_, saved_); }
    WithoutRootOverride(const WithoutRootOverride&) = delete;
    WithoutRootOverride& operator=(const WithoutRootOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};
