/*
 * Keeps the application title and an optional test recorder in function-local statics. Every error
 * message passes through ErrorBoxText, then goes either to the recorder or to a modal critical
 * box. RunGuarded turns any exception that escapes a handler into such a message.
 */
#include "ErrorBox.h"

#include "Error.h"

#include <QApplication>
#include <QMessageBox>

namespace {
std::function<void(const QString&)>& Recorder() {
    static std::function<void(const QString&)> recorder;
    return recorder;
}

QString& Title() {
    static QString title;
    return title;
}
} // namespace

void SetApplicationTitle(const QString& title) {
    Title() = title;
}

QString ApplicationTitle() {
    // A null title means it was never set, so setting an empty title still replaces the
    // application name.
    return Title().isNull() ? QCoreApplication::applicationName() : Title();
}

QString ErrorBoxText(const QString& message) {
    // Compares code units: "Done" becomes "Done.", while "Done!" and "(a)" end below "." and are
    // kept as they are.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void ShowErrorBox(const QString& message) {
    const QString text = ErrorBoxText(message);
    if (Recorder()) {
        Recorder()(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), ApplicationTitle(), text);
}

void SetErrorBoxRecorderForTesting(std::function<void(const QString&)> recorder) {
    Recorder() = std::move(recorder);
}

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const SumquillError& error) {
        ShowErrorBox(error.message());
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unexpected error"));
    }
}
