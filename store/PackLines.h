#pragma once

#include "LanguagePack.h"

#include <array>

// The lines of a language pack by what they say, and how a window reads them.
// Line numbers count from 0, as in the pack file.
namespace PackLine {
inline constexpr int Ok = 0;
inline constexpr int Cancel = 1;
inline constexpr int Yes = 2;
inline constexpr int No = 3;
// Add, Subtract, Multiply and Divide: the operations 1 to 4.
inline constexpr std::array<int, 4> Operations{4, 5, 6, 7};
inline constexpr int Menu = 8;
inline constexpr int Settings = 10;
inline constexpr int About = 12;
inline constexpr int Level = 13;
inline constexpr int ChooseLevel = 14;
// What each of the levels 1 to 3 asks for.
inline constexpr std::array<int, 3> LevelDescriptions{15, 16, 17};
inline constexpr int Back = 18;
inline constexpr int Next = 19;
inline constexpr int Correct = 20;
inline constexpr int Wrong = 21;
inline constexpr int WindowTitle = 32;
inline constexpr int AnimatedMenus = 33;
inline constexpr int Browse = 34;
inline constexpr int LanguagePack = 37;
inline constexpr int LanguagePackFilter = 38;
inline constexpr int PlaySounds = 39;
inline constexpr int Play = 40;
inline constexpr int Sound = 41;
inline constexpr int SoundFilter = 42;
inline constexpr int Colours = 43;
inline constexpr int TextColours = 44;
inline constexpr int CorrectColours = 45;
inline constexpr int WrongColours = 46;
inline constexpr int Sample = 47;
inline constexpr int RestoreDefaults = 48;
inline constexpr int AboutTitle = 64;

// The progress window's words, which the popup's entry shares.
namespace Progress {
inline constexpr int Title = 65;
inline constexpr int OperationColumn = 66;
inline constexpr int SetsColumn = 67;
inline constexpr int QuestionsColumn = 68;
inline constexpr int FirstTryColumn = 69;
inline constexpr int AllTime = 70;
inline constexpr int LastWeek = 71;
inline constexpr int ChartTitle = 72;
inline constexpr int PractiseHeading = 73;
inline constexpr int QuestionColumn = 74;
inline constexpr int TimesMissedColumn = 75;
inline constexpr int Export = 76;
inline constexpr int ClearHistory = 77;
inline constexpr int Close = 78;
inline constexpr int NoHistory = 79;
inline constexpr int ConfirmClear = 80;
inline constexpr int CsvFiles = 81;
inline constexpr int Saved = 82;
// After the spoken lines: what Progress says of a history from a newer version.
inline constexpr int NewerHistory = 95;
} // namespace Progress

// What a screen reader says and the windows do not show, after the windows'
// own lines. Where %1 and the like stand, the program puts numbers or words in.
namespace Spoken {
inline constexpr int First = 83;
inline constexpr int QuestionOf = First; // "Question %1 of %2. %3": number, count, question
// "%1 plus %2", "%1 minus %2", "%1 times %2", "%1 divided by %2": the operations 1 to 4.
inline constexpr std::array<int, 4> Sums{First + 1, First + 2, First + 3, First + 4};
inline constexpr int Unsolved = First + 5;     // "%1 equals what?": the sum
inline constexpr int Solved = First + 6;       // "%1 equals %2.": the sum, the answer
inline constexpr int NextQuestion = First + 7; // how to go on to the next question
inline constexpr int Results = First + 8;      // how to go on after the last question
inline constexpr int Statistics =
    First + 9; // "%1 of %2 right at the first try, %3 wrong, %4 percent."
inline constexpr int MenuButton = First + 10; // what the menu button does
inline constexpr int Product = First + 11;    // "%1, version %2, made by %3"
inline constexpr int Last = Product;
} // namespace Spoken

// Lines added after the spoken ones; the first of them is Progress::NewerHistory.
// A colour square's name is its pair's hint and what it colours: the letters or
// their shadow ("Colours of the text, shadow").
inline constexpr int SquareLetters = Spoken::Last + 2;
inline constexpr int SquareShadow = Spoken::Last + 3;
// The about dialog's names for the two links.
inline constexpr int WebSite = Spoken::Last + 4;
inline constexpr int EMail = Spoken::Last + 5;
// Why a setting's controls are disabled: the administrator has fixed it.
inline constexpr int SetByAdministrator = Spoken::Last + 6;
inline constexpr int LastLine = SetByAdministrator;
// Children's profiles and the grown-ups' gate.
namespace Profiles {
inline constexpr int First = LastLine + 1;
inline constexpr int PinAskTitle = First;        // "Grown-ups only"
inline constexpr int TypePin = First + 1;        // what the PIN is asked with
inline constexpr int PinField = First + 2;       // the PIN field's name
inline constexpr int WrongPin = First + 3;       // a wrong PIN
inline constexpr int PinPause = First + 4;       // "... again in %1 seconds.": the wait
inline constexpr int PinTitle = First + 5;       // "Grown-ups' PIN": the dialog that sets it
inline constexpr int PinExplained = First + 6;   // what a PIN guards
inline constexpr int NewPin = First + 7;         // the new PIN's field
inline constexpr int RepeatPin = First + 8;      // the field that repeats it
inline constexpr int PinTooShort = First + 9;    // "... at least %1 characters.": the least
inline constexpr int PinsDiffer = First + 10;    // the two fields do not agree
inline constexpr int TurnPinOff = First + 11;    // the button that removes the PIN
inline constexpr int ChildrenTitle = First + 12; // the children dialog and its list
inline constexpr int Name = First + 13;          // the name field
inline constexpr int Add = First + 14;
inline constexpr int Rename = First + 15;
inline constexpr int Remove = First + 16;
inline constexpr int NameMissing = First + 17;       // Add or Rename with no name typed
inline constexpr int NameTooLong = First + 18;       // "... at most %1 characters.": the most
inline constexpr int NameTaken = First + 19;         // "... a child called %1.": the name
inline constexpr int ChooseChild = First + 20;       // Rename or Remove with no child chosen
inline constexpr int ConfirmRemove = First + 21;     // "Remove %1? ...": the name, twice
inline constexpr int WhoPlays = First + 22;          // the chooser's title and question
inline constexpr int Guest = First + 23;             // the player whose sets are not kept
inline constexpr int GuestKeepsNothing = First + 24; // what the guest's choice means
inline constexpr int IsPlaying = First + 25;         // "%1 is playing.": the name
inline constexpr int Last = IsPlaying;
} // namespace Profiles
// The class view of a teacher, a child's figures in Progress, how much and
// when a child played, the facts learned, and what "Worth practising" means.
namespace Figures {
inline constexpr int First = Profiles::Last + 1;
inline constexpr int ClassTitle = First;           // "Class"
inline constexpr int PupilColumn = First + 1;
inline constexpr int MachineColumn = First + 2;
inline constexpr int LastPlayedColumn = First + 3;
inline constexpr int WholeClass = First + 4;       // the class chart's choice of everyone
inline constexpr int ClassExport = First + 5;
inline constexpr int ClassLoading = First + 6;
inline constexpr int Child = First + 7;            // the child selector's label and name
inline constexpr int LastPlayedOn = First + 8;     // "Last played: %1": date and time
inline constexpr int NotPlayedYet = First + 9;
inline constexpr int OperationAtLevel = First + 10; // "%1, level %2": operation, level
inline constexpr int ChartShows = First + 11;      // the chart choice's name
// "%1. Sets: %2. Questions: %3. Right at the first try: %4.": date, sets,
// questions, share
inline constexpr int PointTip = First + 12;
inline constexpr int LeftByBack = First + 13;      // sets left by Back
inline constexpr int TimePlayed = First + 14;      // the table of minutes and sets
inline constexpr int When = First + 15;            // its column of days and weeks
inline constexpr int Minutes = First + 16;
inline constexpr int WeekFrom = First + 17;        // "Week from %1": its first day
inline constexpr int FactsLearned = First + 18;
inline constexpr int LearnedNow = First + 19;      // the column of facts learned by today
inline constexpr int WeeksAgo = First + 20;        // "%1 weeks ago": the number
inline constexpr int PractiseRule = First + 21;    // when a question leaves the list
inline constexpr int PractiseThese = First + 22;
inline constexpr int ConfirmClearChild = First + 23; // "... of %1? ... for %1 ...": the name
inline constexpr int Last = ConfirmClearChild;
} // namespace Figures
// What the level menu offers to practise.
namespace Practice {
inline constexpr int First = Figures::Last + 1;
inline constexpr int Waiting = First;        // "Practise: %1 waiting": the level menu's button
inline constexpr int Explained = First + 1;  // what that button starts, for a screen reader
inline constexpr int NothingDue = First + 2; // no fact of the operation is due
inline constexpr int Last = NothingDue;
} // namespace Practice

// The last line a shipped pack carries.
inline constexpr int LastShipped = Practice::Last;
} // namespace PackLine

// Line n of the pack; where the pack lacks it, the built-in English line, so
// that a window stays usable with a short or missing pack.
QString LineOrBuiltIn(const LanguageLines& lines, int n);

// A pack that ends before `lastLineRead` is reported by the error for the first
// line it lacks; a long enough pack passes.
void CheckPackLength(const LanguageLines& lines, int lastLineRead);

// A sum as the pack says it, "6 plus 5" for "6 + 5 = ?" or "6 + 5 = 11" (the
// signs +, -, x and : as the questions show them): a speech synthesiser reads
// "-" as "dash" and ":" as "colon". Text that is no sum is returned as it is.
QString SpokenSum(const LanguageLines& lines, const QString& sum);

// A line as a screen reader should say it: a colon after a label becomes a
// pause ("Sets: 2." is "Sets, 2.") and a clock's colon a space ("6:51" is
// "6 51"), where a speech synthesiser would read out "colon".
QString SpokenText(const QString& text);
