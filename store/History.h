#pragma once

// The history of answers: every solved question and every set, kept for the
// progress window and its export. Only this interface is seen by the windows;
// the database behind it lives in a module loaded when first needed, so that
// start-up maps no SQL library.

#include "Error.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

// What is written when a question has been solved.
struct SolvedQuestion {
    QString setToken; // the set it belongs to, unique across runs and copies
    QDateTime setStarted;
    int operation = 0; // 1 addition, 2 subtraction, 3 multiplication, 4 division
    int level = 0;     // 1 to 3
    int number = 0;    // 1 to 10 within its set
    QDateTime shown;   // local time with its offset from UTC
    QString question;  // "7 x 8 = ?"
    QString answer;    // "56"
    bool firstTryRight = false;
    int wrongClicks = 0; // before the right one
    double seconds = 0;  // from shown to the right answer
    // The child playing; 0 for the only child, or with several the one who
    // played last (the account's own child is made when there is none yet).
    qint64 childId = 0;
    // The set was a practice set of facts the child missed.
    bool practice = false;
};

enum class SetEnd { Finished, LeftByBack };

// One line of the progress table: an operation at a level.
struct ProgressFigures {
    int sets = 0;
    int setsLeftByBack = 0; // of those sets
    int questions = 0;
    int firstTryRight = 0;
};
struct ProgressRow {
    int operation = 0;
    int level = 0;
    ProgressFigures allTime;
    ProgressFigures lastWeek; // today and the six calendar days before
};

// The play of one operation at one level on one local calendar day: the sets
// started that day and the questions shown on it.
struct DayFigures {
    int operation = 0;
    int level = 0;
    QDate day;
    int questions = 0;
    int firstTryRight = 0;
    int sets = 0;
    int setsLeftByBack = 0;
    double playSeconds = 0; // from each set's start to its end
};

// A fact worth practising: missed since it was last learned, that is, since
// it was last right at the first try three times in a row.
struct MissedFact {
    QString question;
    int misses = 0; // times it was not right at the first try since then
};

// One question as kept, for working out what a child should practise.
struct KeptAnswer {
    int operation = 0;
    int level = 0;
    QString question; // "7 x 8 = ?"
    QDateTime shown;
    bool firstTryRight = false;
};

// Whose answers a reading call sees: one child's id, or every child's.
inline constexpr qint64 EveryChild = 0;

// Told how many questions of how many are written; answers false to stop.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

// Thrown after a call did its work, when the user should hear of something
// that happened on the way: the file was moved or deleted and the history goes
// on in a file at its place, or a file that could not be used was moved aside.
// What was asked for is done; a caller that writes again must not.
class HistoryNotice : public SumquillError {
public:
    using SumquillError::SumquillError;
};

// The file was written by a newer version of the program: it is read by
// nothing here and never written.
class NewerHistoryError : public SumquillError {
public:
    using SumquillError::SumquillError;
};

class History {
public:
    virtual ~History() = default;

    // Each call is one committed transaction. Throws SumquillError naming the
    // file when it cannot be written, or HistoryNotice once it was written
    // with something to tell.
    virtual void recordQuestion(const SolvedQuestion& solved) = 0;
    virtual void endSet(const QString& setToken, const QDateTime& ended, SetEnd how) = 0;
    // A wrong click on question `number` of the set after it was solved: the
    // question no longer counts as right at the first try, as at the end of a set.
    virtual void wrongAfterSolved(const QString& setToken, int number) = 0;

    // The figures of the progress window for `child` (or EveryChild), `today`
    // being the local calendar day.
    virtual QList<ProgressRow> progress(qint64 child, QDate today) = 0;
    virtual QList<DayFigures> lastDays(qint64 child, QDate today, int days) = 0;
    virtual QList<MissedFact> mostMissed(qint64 child, int count) = 0;
    virtual bool isEmpty(qint64 child = EveryChild) = 0;
    // Every question the child answered of one operation, oldest first.
    virtual QList<KeptAnswer> answers(qint64 child, int operation) = 0;

    // The child's history (or everyone's) as CSV, one row a question with its
    // set's columns, written to `out` as it is read. Returns false when
    // `progress` stopped it (what was written so far is then the caller's to
    // throw away); throws SumquillError with the device's message when a write fails.
    virtual bool exportCsv(qint64 child, QIODevice& out, const ExportProgress& progress = {}) = 0;
    QByteArray exportCsv(qint64 child = EveryChild);
    // Empties the child's history (or everyone's); the file and the children stay.
    virtual void clear(qint64 child = EveryChild) = 0;

    virtual QString fileName() const = 0;

    // A history of its own over the same file, for another thread: a
    // connection belongs to the thread that opened it. Null where there is
    // none; the caller then stays on this one.
    virtual std::unique_ptr<History> openAnother() const { return nullptr; }
};

// The history file of this user: history.sqlite in the data folder.
QString DefaultHistoryPath();
