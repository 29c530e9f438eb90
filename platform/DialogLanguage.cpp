/*
 * Picks and installs Qt's own dialog translation for the chosen pack's languages.
 * NoteDialogLanguage keeps the list as a property on the application, falling back to the system's
 * languages. LoadDialogTranslations later reads it and installs the first qtbase catalogue that
 * loads. Without an application, each call does nothing.
 */
#include "DialogLanguage.h"

#include "ShippedPacks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

constexpr const char* NotedProperty = "sumquillDialogLanguages";
constexpr const char* LoadedProperty = "sumquillDialogLanguagesLoaded";
const QString TranslatorName = QStringLiteral("sumquill-qt-translations");

// The codes to try, best first. Qt ships Brazilian Portuguese only, which a
// child in Portugal reads more easily than English.
QStringList Candidates(const QStringList& languages) {
    QStringList codes;
    for (const QString& language : languages) {
        // A hyphen becomes an underscore for Qt's file names: "pt-PT" gives "pt_PT", then "pt_BR".
        codes << QString(language).replace(u'-', u'_');
        if (language.startsWith(QLatin1String("pt")))
            codes << QStringLiteral("pt_BR");
    }
    return codes;
}

} // namespace

void NoteDialogLanguage(const QString& packPath) {
    if (!qApp)
        return;
    QStringList languages = LanguagesOfPack(QFileInfo(packPath).fileName());
    if (languages.isEmpty())
        languages = QLocale::system().uiLanguages();
    qApp->setProperty(NotedProperty, languages);
}

QStringList NotedDialogLanguages() {
    return qApp ? qApp->property(NotedProperty).toStringList() : QStringList();
}

void LoadDialogTranslations() {
    if (!qApp)
        return;
    const QStringList noted = qApp->property(NotedProperty).toStringList();
    // The same list as last time means the installed translator already fits.
    if (noted == qApp->property(LoadedProperty).toStringList())
        return;
    // It is marked before trying, so a list whose catalogues all fail is not searched again.
    qApp->setProperty(LoadedProperty, noted);
    delete qApp->findChild<QTranslator*>(TranslatorName, Qt::FindDirectChildrenOnly);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& code : Candidates(noted)) {
        // English is Qt's own; loading it would only cost time.
        if (code == u"en" || code.startsWith(QLatin1String("en_")))
            return;
        auto* translator = new QTranslator(qApp);
        if (translator->load(QStringLiteral("qtbase_") + code, folder)) {
            translator->setObjectName(TranslatorName);
            QCoreApplication::installTranslator(translator);
            return;
        }
        // A code without a catalogue is dropped, and the next one is tried.
        delete translator;
    }
}
