#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one error type of the program. Its message is the exact text the user
// sees in the error box (before the box adds its full stop).
class SumquillError : public std::exception {
public:
    explicit SumquillError(QString message)
        : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};
