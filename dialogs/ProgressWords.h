#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The words of the progress window and of its popup entry: pack lines after
// the last of the other windows, each with the built-in English phrase that a
// pack without it gets. english.lng ends with the same phrases.
struct ProgressWord {
    int line;
    const char* english;
};

enum ProgressLine {
    ProgressTitleLine = 65,
    OperationColumnLine,
    SetsColumnLine,
    QuestionsColumnLine,
    FirstTryColumnLine,
    AllTimeLine,
    LastWeekLine,
    ChartTitleLine,
    PractiseHeadingLine,
    QuestionColumnLine,
    TimesMissedColumnLine,
    ExportLine,
    ClearHistoryLine,
    CloseLine,
    NoHistoryLine,
    ConfirmClearLine,
    CsvFilesLine,
    SavedLine,
    // After the screen reader's lines, at the end of every pack.
    NewerHistoryLine = 95,
};

constexpr std::array<ProgressWord, 19> ProgressWords{{
    {ProgressTitleLine, "Progress"},
    {OperationColumnLine, "Operation"},
    {SetsColumnLine, "Sets"},
    {QuestionsColumnLine, "Questions"},
    {FirstTryColumnLine, "Right at the first try"},
    {AllTimeLine, "all time"},
    {LastWeekLine, "last 7 days"},
    {ChartTitleLine, "Right at the first try, day by day over the last 30 days"},
    {PractiseHeadingLine, "Worth practising"},
    {QuestionColumnLine, "Question"},
    {TimesMissedColumnLine, "Missed"},
    {ExportLine, "Export"},
    {ClearHistoryLine, "Clear history"},
    {CloseLine, "Close"},
    {NoHistoryLine, "No answers yet. Once a set has been played, the progress shows here."},
    {ConfirmClearLine, "Clear the whole history? Every answer kept so far will be gone."},
    {CsvFilesLine, "CSV files"},
    {SavedLine, "Saved"},
    {NewerHistoryLine, "This history was written by a newer version of Sumquill. It is kept as it "
                       "is; this version cannot show it."},
}};

// Line n of the pack, or the built-in English phrase where the pack stops short.
inline QString ProgressText(const QStringList& pack, int n) {
    if (n >= 0 && n < pack.size())
        return pack[n];
    for (const ProgressWord& word : ProgressWords)
        if (word.line == n)
            return QString::fromUtf8(word.english);
    return QString();
}
