#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

// A colour as the settings store keeps it: a 32-bit value laid out 00BBGGRR.
// A top byte of FF names a system colour whose index is the low byte.
using ColourValue = std::uint32_t;

struct ColourName {
    const char* name;
    ColourValue value;
};

inline constexpr ColourValue SystemColour(ColourValue index) {
    return 0xFF000000u + index;
}
inline constexpr ColourValue ColourNoneValue = 0x1FFFFFFFu;
inline constexpr ColourValue ColourDefaultValue = 0x20000000u;

inline constexpr std::array<ColourName, 52> ColourNames{{
    {"clBlack", 0x00000000u},
    {"clMaroon", 0x00000080u},
    {"clGreen", 0x00008000u},
    {"clOlive", 0x00008080u},
    {"clNavy", 0x00800000u},
    {"clPurple", 0x00800080u},
    {"clTeal", 0x00808000u},
    {"clGray", 0x00808080u},
    {"clSilver", 0x00C0C0C0u},
    {"clRed", 0x000000FFu},
    {"clLime", 0x0000FF00u},
    {"clYellow", 0x0000FFFFu},
    {"clBlue", 0x00FF0000u},
    {"clFuchsia", 0x00FF00FFu},
    {"clAqua", 0x00FFFF00u},
    {"clWhite", 0x00FFFFFFu},
    {"clMoneyGreen", 0x00C0DCC0u},
    {"clSkyBlue", 0x00F0CAA6u},
    {"clCream", 0x00F0FBFFu},
    {"clMedGray", 0x00A4A0A0u},
    {"clActiveBorder", SystemColour(10)},
    {"clActiveCaption", SystemColour(2)},
    {"clAppWorkSpace", SystemColour(12)},
    {"clBackground", SystemColour(1)},
    {"clBtnFace", SystemColour(15)},
    {"clBtnHighlight", SystemColour(20)},
    {"clBtnShadow", SystemColour(16)},
    {"clBtnText", SystemColour(18)},
    {"clCaptionText", SystemColour(9)},
    {"clDefault", ColourDefaultValue},
    {"clGradientActiveCaption", SystemColour(27)},
    {"clGradientInactiveCaption", SystemColour(28)},
    {"clGrayText", SystemColour(17)},
    {"clHighlight", SystemColour(13)},
    {"clHighlightText", SystemColour(14)},
    {"clHotLight", SystemColour(26)},
    {"clInactiveBorder", SystemColour(11)},
    {"clInactiveCaption", SystemColour(3)},
    {"clInactiveCaptionText", SystemColour(19)},
    {"clInfoBk", SystemColour(24)},
    {"clInfoText", SystemColour(23)},
    {"clMenu", SystemColour(4)},
    {"clMenuBar", SystemColour(30)},
    {"clMenuHighlight", SystemColour(29)},
    {"clMenuText", SystemColour(7)},
    {"clNone", ColourNoneValue},
    {"clScrollBar", SystemColour(0)},
    {"cl3DDkShadow", SystemColour(21)},
    {"cl3DLight", SystemColour(22)},
    {"clWindow", SystemColour(5)},
    {"clWindowFrame", SystemColour(6)},
    {"clWindowText", SystemColour(8)},
}};

// Reads a whole number the way the store has always written them: leading
// blanks, an optional sign, then decimal digits or hexadecimal ones after "$",
// "0x", "0X", "x" or "X", and nothing after the digits. `bits` is 32 or 64:
// decimal numbers must fit that signed width, hexadecimal ones may have at most
// bits/4 significant digits and are taken as the bit pattern they spell.
std::optional<std::int64_t> ParseIntegerText(QStringView text, int bits);

// A colour name (any letter case) or a 32-bit number. Throws
// "'%s' is not a valid integer value" for anything else.
ColourValue ParseColourText(const QString& text);

// The colour's name when it has one, else "$" and eight upper-case hex digits.
QString FormatColourText(ColourValue value);
