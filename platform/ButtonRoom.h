#pragma once

class QPushButton;

// The width a push button leaves for its words, as its style lays it out: the
// contents less the picture and the gap after it, when there is a picture.
int CaptionRoom(const QPushButton& button);
// The width its words take in its font; the accelerator's "&" takes none.
int CaptionWidth(const QPushButton& button);
