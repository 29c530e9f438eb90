#pragma once

#include <optional>

// The program's name, version and desktop entry id, as Qt reports them to the
// desktop (the window's class, the Wayland app id) and to --version.
void DescribeApplication();

// Answers --help and --version, and refuses what the program does not know.
// Returns the exit code when the program should end now; nothing when it
// should start. Needs no display: call it before QApplication exists.
std::optional<int> AnswerCommandLine(int& argc, char** argv);
