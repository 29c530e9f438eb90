// Colour text of any bytes: it parses, or fails with the known message; what
// parses formats to a text that parses to the same colour and formats the same.
#include "ColourText.h"
#include "Error.h"
#include "FuzzCheck.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

namespace {

bool IsColourName(const QString& text) {
    for (const ColourName& entry : ColourNames) {
        if (text == QLatin1String(entry.name))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    ColourValue value = 0;
    try {
        value = ParseColourText(text);
    } catch (const SumquillError& error) {
        FUZZ_CHECK(error.message() == QStringLiteral("'%1' is not a valid integer value").arg(text),
                   error.message());
        return 0;
    }
    const QString formatted = FormatColourText(value);
    static const QRegularExpression hexForm(QStringLiteral("^\\$[0-9A-F]{8}$"));
    FUZZ_CHECK(IsColourName(formatted) || hexForm.match(formatted).hasMatch(), formatted);
    FUZZ_CHECK(ParseColourText(formatted) == value, formatted);
    FUZZ_CHECK(FormatColourText(ParseColourText(formatted)) == formatted, formatted);
    // A name in another letter case is the same colour.
    FUZZ_CHECK(ParseColourText(formatted.toUpper()) == value, formatted);
    return 0;
}
