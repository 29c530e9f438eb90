/*
 * Turns colour text from the settings store into a 32-bit colour value and back. Parsing tries the
 * ColourNames table first, folding only the case of A to Z, then falls back to ParseIntegerText at
 * 32 bits. That function skips blanks, takes a sign and a radix prefix, and checks the range digit
 * by digit. Formatting looks the value up in the same table, else writes it as hexadecimal after
 * "$".
 */
#include "ColourText.h"

#include "Error.h"

namespace {

// Only ASCII A to Z shift down to lower case; every other character, accented letters included,
// passes through unchanged.
char16_t AsciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Colour names match whatever the letter case of A to Z, and nothing else folds.
bool SameNameIgnoringCase(QStringView text, const char* name) {
    qsizetype i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= text.size() || AsciiLower(text[i].unicode()) != AsciiLower(char16_t(name[i])))
            return false;
    }
    // The whole text must be used up, so "clRedX" does not match "clRed".
    return i == text.size();
}

int DigitValue(QChar c, int base) {
    const char16_t u = AsciiLower(c.unicode());
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    // A letter beyond the base, such as 'a' in a decimal number, gives -1 like any other
    // non-digit.
    return value < base ? value : -1;
}

// Where the digits start, and whether they are hexadecimal.
qsizetype SkipRadixPrefix(QStringView text, qsizetype i, bool& hex) {
    const auto at = [&](qsizetype k) { return k < text.size() ? text[k].unicode() : u'\0'; };
    hex = true;
    // "$", "x" and "X" are one-character prefixes; "0x" needs its zero, so a lone "0" stays
    // decimal.
    if (at(i) == u'$' || at(i) == u'x' || at(i) == u'X')
        return i + 1;
    if (at(i) == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X'))
        return i + 2;
    hex = false;
    return i;
}

} // namespace

std::optional<std::int64_t> ParseIntegerText(QStringView text, int bits) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    i = SkipRadixPrefix(text, i, hex);
    // Empty text, or text that is only blanks, a sign or a prefix, has no digits and is rejected.
    if (i >= text.size())
        return std::nullopt;

    const std::uint64_t signBit = std::uint64_t{1} << (bits - 1);
    // A negative decimal may reach the sign bit itself: at 32 bits "-2147483648" is accepted, but
    // "2147483648" is not.
    const std::uint64_t decimalLimit = negative ? signBit : signBit - 1;
    std::uint64_t magnitude = 0;
    int significantHexDigits = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], hex ? 16 : 10);
        if (digit < 0)
            return std::nullopt;
        if (hex) {
            // Leading zeros are not counted, so at 32 bits "$000000000FF" passes, while nine
            // significant digits fail.
            if (magnitude != 0 || digit != 0)
                ++significantHexDigits;
            if (significantHexDigits > bits / 4)
                return std::nullopt;
            magnitude = magnitude * 16 + std::uint64_t(digit);
        } else {
            // Checked before multiplying, so the value never wraps: with a limit of 2147483647, a
            // magnitude of 214748364 and a digit of 8, (2147483647-8)/10 is 214748363, and the
            // number is rejected.
            if (magnitude > (decimalLimit - std::uint64_t(digit)) / 10)
                return std::nullopt;
            magnitude = magnitude * 10 + std::uint64_t(digit);
        }
    }

    // Two's complement in the given width, then widened with its sign.
    std::uint64_t pattern = negative ? std::uint64_t{0} - magnitude : magnitude;
    if (bits == 32)
        return std::int64_t(std::int32_t(std::uint32_t(pattern)));
    return std::int64_t(pattern);
}

ColourValue ParseColourText(const QString& text) {
    for (const ColourName& entry : ColourNames) {
        if (SameNameIgnoringCase(text, entry.name))
            return entry.value;
    }
    // A negative number keeps its bit pattern: "-1" becomes 0xFFFFFFFF.
    if (const auto number = ParseIntegerText(text, 32))
        return ColourValue(std::uint32_t(*number));
    throw SumquillError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

QString FormatColourText(ColourValue value) {
    for (const ColourName& entry : ColourNames) {
        if (entry.value == value)
            return QString::fromLatin1(entry.name);
    }
    // A value with no name, such as 0x00123456, is written as "$00123456".
    return QStringLiteral("$%1").arg(value, 8, 16, QChar(u'0')).toUpper();
}
