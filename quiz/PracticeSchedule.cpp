/*
 * Replays one child's answers in the order they were shown to rebuild each fact's Leitner box,
 * then answers which facts are due, learned or known. Fact converts between a question text and
 * its operands: questionText writes it, and fromQuestionText parses it and checks it against the
 * level's ranges and the operation. The constructor keeps one FactState per Fact in a map, and
 * due, learned and known all filter that map through facts.
 */
#include "PracticeSchedule.h"

#include <QStringBuilder>

#include <algorithm>

namespace {

QChar signOf(int operation) {
    switch (operation) {
    case 1:
        return u'+';
    case 2:
        return u'-';
    case 3:
        return u'x';
    default:
        return u':';
    }
}

// The operands the generator draws at each level: one digit and one digit,
// two and one, two and two.
bool withinLevel(int level, int left, int right) {
    const auto oneDigit = [](int n) { return n >= 1 && n <= 9; };
    const auto twoDigits = [](int n) { return n >= 10 && n <= 99; };
    switch (level) {
    case 1:
        return oneDigit(left) && oneDigit(right);
    case 2:
        return twoDigits(left) && oneDigit(right);
    case 3:
        return twoDigits(left) && twoDigits(right);
    default:
        return false;
    }
}

// Subtraction only with a positive result, so 5 - 5 is refused; division only when exact, so 56 :
// 7 passes and 57 : 7 does not. fromQuestionText calls this only after withinLevel, so right is at
// least 1 here.
bool askable(int operation, int left, int right) {
    switch (operation) {
    case 1:
    case 3:
        return true;
    case 2:
        return left > right;
    case 4:
        return left % right == 0;
    default:
        return false;
    }
}

} // namespace

QString Fact::questionText() const {
    return QString::number(left) % u' ' % signOf(operation) % u' ' % QString::number(right) %
           QLatin1String(" = ?");
}

qint64 Fact::answer() const {
    switch (operation) {
    case 1:
        return qint64(left) + right;
    case 2:
        return qint64(left) - right;
    case 3:
        return qint64(left) * right;
    default:
        // A right operand of zero gives 0 instead of dividing; otherwise the quotient truncates.
        return right == 0 ? 0 : qint64(left) / right;
    }
}

std::optional<Fact> Fact::fromQuestionText(int operation, int level, const QString& text) {
    if (operation < 1 || operation > 4)
        return std::nullopt;
    // "7 x 8 = ?": operands of one or two digits without a leading zero. Read
    // by hand, as it is for every answer in the history.
    QStringView rest(text);
    const auto operand = [&rest]() -> std::optional<int> {
        int value = 0;
        qsizetype digits = 0;
        // Up to three ASCII digits are read so that a third is seen and refused below ("123 + 4 =
        // ?" fails); isDigit alone would also take digits of other scripts.
        while (digits < rest.size() && digits < 3 && rest[digits].isDigit() &&
               rest[digits].unicode() < 128)
            value = value * 10 + (rest[digits++].unicode() - u'0');
        // Refuses a leading zero, "0" itself included.
        if (digits == 0 || digits > 2 || rest[0] == u'0')
            return std::nullopt;
        rest = rest.mid(digits);
        return value;
    };
    const auto expect = [&rest](QStringView part) {
        if (!rest.startsWith(part))
            return false;
        rest = rest.mid(part.size());
        return true;
    };
    // Space, sign, space: "7 x 8 = ?" parses only as multiplication.
    const QChar sign[] = {u' ', signOf(operation), u' '};
    const auto left = operand();
    if (!left || !expect(QStringView(sign, 3)))
        return std::nullopt;
    const auto right = operand();
    if (!right || !expect(u" = ?") || !rest.isEmpty())
        return std::nullopt;
    const Fact fact{operation, level, *left, *right};
    if (!withinLevel(level, fact.left, fact.right) || !askable(operation, fact.left, fact.right))
        return std::nullopt;
    return fact;
}

PracticeSchedule::PracticeSchedule(const QList<StoredAnswer>& answers, qint64 childId,
                                   const QDateTime& now)
    : Today(now.date()) {
    QList<const StoredAnswer*> mine;
    for (const StoredAnswer& answer : answers)
        if (answer.childId == childId)
            mine.append(&answer);
    // The boxes follow the order in which the questions were asked.
    std::stable_sort(mine.begin(), mine.end(), [](const StoredAnswer* a, const StoredAnswer* b) {
        return a->shown < b->shown;
    });

    // Every answer's day is taken at now's offset, so day boundaries follow now's zone even for
    // answers stored at another offset.
    const int offset = now.offsetFromUtc();
    for (const StoredAnswer* answer : mine) {
        const QDate day = answer->shown.toOffsetFromUtc(offset).date();
        FactState& state = States[answer->fact];
        state.fact = answer->fact;
        state.lastShown = answer->shown;
        // A miss sends any fact, a learned one too, to box 1, due that same day.
        if (!answer->firstTryRight) {
            state.box = 1;
            state.learned = false;
            state.everMissed = true;
            state.dueOn = day;
        } else if (state.box > 0 && day >= state.dueOn) {
            if (state.box == Leitner::BoxCount) {
                state.box = 0;
                state.learned = true;
                state.dueOn = {};
            } else {
                ++state.box;
                state.dueOn = day.addDays(Leitner::WaitDays[std::size_t(state.box - 1)]);
            }
        }
    }
}

// Box 0, never missed or learned, is never due.
bool PracticeSchedule::isDue(const FactState& state) const {
    return state.box > 0 && state.dueOn <= Today;
}

const FactState* PracticeSchedule::state(const Fact& fact) const {
    const auto found = States.find(fact);
    return found == States.end() ? nullptr : &found->second;
}

template <typename Keep>
QList<Fact> PracticeSchedule::facts(int operation, int level, Keep keep) const {
    QList<Fact> kept;
    for (const auto& [fact, state] : States)
        if ((operation == 0 || fact.operation == operation) &&
            (level == 0 || fact.level == level) && keep(state))
            kept.append(fact);
    return kept;
}

QList<Fact> PracticeSchedule::due(int operation, int level) const {
    QList<Fact> list = facts(operation, level, [this](const FactState& s) { return isDue(s); });
    std::stable_sort(list.begin(), list.end(), [this](const Fact& a, const Fact& b) {
        const FactState& sa = States.at(a);
        const FactState& sb = States.at(b);
        // Box 1 facts before all others, then by earlier due day; the stable sort keeps map order
        // among ties.
        if ((sa.box == 1) != (sb.box == 1))
            return sa.box == 1;
        return sa.dueOn < sb.dueOn;
    });
    return list;
}

QList<Fact> PracticeSchedule::learned(int operation, int level) const {
    return facts(operation, level, [](const FactState& s) { return s.learned; });
}

QList<Fact> PracticeSchedule::known(int operation, int level) const {
    // Out of every box means never missed, or learned: either way right the last time.
    return facts(operation, level, [](const FactState& s) { return s.box == 0; });
}
