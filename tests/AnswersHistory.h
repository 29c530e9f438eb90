#pragma once

// A history that holds the answers it is given and nothing else, the same for
// every child: what the practice schedule reads, without a database.

#include "History.h"

class AnswersHistory : public History {
public:
    QList<KeptAnswer> kept;
    int reads = 0;

    void recordQuestion(const SolvedQuestion&) override {}
    void endSet(const QString&, const QDateTime&, SetEnd) override {}
    void wrongAfterSolved(const QString&, int) override {}
    QList<ProgressRow> progress(qint64, QDate) override { return {}; }
    QList<DayFigures> lastDays(qint64, QDate, int) override { return {}; }
    QList<MissedFact> mostMissed(qint64, int) override { return {}; }
    bool isEmpty(qint64) override { return kept.isEmpty(); }
    QList<KeptAnswer> answers(qint64, int operation) override {
        ++reads;
        QList<KeptAnswer> of;
        for (const KeptAnswer& answer : kept)
            if (answer.operation == operation)
                of.append(answer);
        return of;
    }
    bool exportCsv(qint64, QIODevice&, const ExportProgress&) override { return true; }
    void clear(qint64) override { kept.clear(); }
    QString fileName() const override { return {}; }
};
