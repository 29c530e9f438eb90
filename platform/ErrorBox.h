#pragma once

#include <QString>
#include <functional>

// The text the error box shows: the message, with a full stop added when its
// last character comes after "." in the character table.
QString ErrorBoxText(const QString& message);

// The application title, which captions the error box. Until it is set, the
// executable's name. Kept here rather than as Qt's application display name,
// which Qt would append to every window title.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Shows the message in a modal error box titled with the application title.
void ShowErrorBox(const QString& message);

// Tests record error boxes instead of showing them; nullptr restores the box.
void SetErrorBoxRecorderForTesting(std::function<void(const QString& text)> recorder);

// Every event handler runs inside this guard: an error ends the handler, its
// message is shown in the error box, and the program goes on. Exceptions must
// never reach Qt's event loop.
void RunGuarded(const std::function<void()>& handler);

// The same guard as a slot: connect a signal to Guarded([this] { Handler(); }).
template <typename Handler> auto Guarded(Handler handler) {
    return [handler] { RunGuarded(handler); };
}
