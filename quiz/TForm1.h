#pragma once

#include "LanguagePack.h"
#include "SettingsStore.h"

#include <QWidget>
#include <memory>

// The main window: the operation menu, the level menu and the question screen.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

private:
    void FormCreate();

    std::unique_ptr<SettingsStore> SettingsKey;
    LanguageLines LanguageLines_;
};
