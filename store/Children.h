#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The children who play on this account, each with a history of their own.
// Kept in the history database; the guest is no child and leaves nothing.
struct Child {
    qint64 id = 0;
    QString name;           // any script, at most MaxChildNameLength characters
    QDateTime lastPlayed;   // invalid when the child has not played yet
};

inline constexpr int MaxChildNameLength = 40;

class Children {
public:
    virtual ~Children() = default;
    // Every child, the one who played last first. Throws SumquillError.
    virtual QList<Child> children() = 0;
    // Throws SumquillError with a message for the user (empty or too long name,
    // a name already taken).
    virtual qint64 addChild(const QString& name) = 0;
    virtual void renameChild(qint64 id, const QString& name) = 0;
    // Removes the child and every answer kept for it.
    virtual void removeChild(qint64 id) = 0;
};
