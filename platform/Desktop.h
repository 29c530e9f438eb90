#pragma once

#include <QString>
#include <functional>

// Asks the desktop to open a web or "mailto:" address with the user's own
// program for it. Never through a shell; a failure is ignored.
void OpenAddress(const QString& address);

// Tests record the addresses instead of opening them; nullptr restores the desktop.
void SetAddressRecorderForTesting(std::function<void(const QString& address)> recorder);
