// Counter text of any bytes, as ParseIntegerText reads it for the lifetime
// counters (64 bits) and for colours (32 bits): the two widths agree, every
// number read is written back in decimal as the same number, and plain decimal
// text reads as the C++ library reads it.
#include "ColourText.h"
#include "FuzzCheck.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// The text without its leading blanks, when it is nothing but an optional sign
// and decimal digits; empty otherwise.
std::string PlainDecimal(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    std::string plain;
    for (qsizetype k = i; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        const bool sign = k == i && (c == u'+' || c == u'-');
        if (!sign && (c < u'0' || c > u'9'))
            return {};
        if (c != u'+')
            plain += char(c);
    }
    return plain == "-" ? std::string() : plain;
}

void CheckWidth(const QString& text, int bits) {
    const auto value = ParseIntegerText(text, bits);
    const std::string plain = PlainDecimal(text);
    if (!plain.empty()) {
        std::int64_t expected = 0;
        const auto [end, error] =
            std::from_chars(plain.data(), plain.data() + plain.size(), expected);
        const bool fits = error == std::errc() && end == plain.data() + plain.size() &&
                          (bits == 64 || (expected >= std::numeric_limits<std::int32_t>::min() &&
                                          expected <= std::numeric_limits<std::int32_t>::max()));
        FUZZ_CHECK(value.has_value() == fits, text);
        FUZZ_CHECK(!fits || *value == expected, text);
    }
    if (!value)
        return;
    // Written back as the counter update writes it.
    const QString decimal = QString::number(*value);
    FUZZ_CHECK(ParseIntegerText(decimal, bits) == value, decimal);
    if (bits == 64 && *value < std::numeric_limits<std::int64_t>::max())
        FUZZ_CHECK(ParseIntegerText(QString::number(*value + 1), 64) == *value + 1, decimal);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckWidth(text, 32);
    CheckWidth(text, 64);
    const auto narrow = ParseIntegerText(text, 32);
    const auto wide = ParseIntegerText(text, 64);
    // Whatever 32 bits read, 64 bits read too, with the same low 32 bits.
    FUZZ_CHECK(!narrow || (wide && std::uint32_t(*wide) == std::uint32_t(*narrow)), text);
    return 0;
}
