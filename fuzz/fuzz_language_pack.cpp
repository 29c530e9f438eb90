// Language pack bytes of any kind: no line holds a line end, there are as many
// lines as the bytes have line ends (CR LF, LF or CR, up to the first zero byte,
// plus one for text after the last), valid UTF-8 comes back whole, and line
// numbers outside the pack fail with the known message.
#include "Error.h"
#include "FuzzCheck.h"
#include "LanguagePack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

qsizetype CountLines(QByteArrayView bytes) {
    qsizetype lines = 0;
    bool textAfterLastEnd = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            ++lines;
            textAfterLastEnd = false;
        } else {
            textAfterLastEnd = true;
        }
    }
    return lines + (textAfterLastEnd ? 1 : 0);
}

QString OutOfBounds(const LanguageLines& lines, qsizetype n) {
    try {
        LanguageLine(lines, n);
    } catch (const SumquillError& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView all(data, qsizetype(size));
    const QByteArrayView text = all.first(std::find(all.begin(), all.end(), '\0') - all.begin());
    const LanguageLines lines = ParseLanguagePack(all);

    FUZZ_CHECK(lines.size() == CountLines(text), QString::number(lines.size()));
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'), line);
    if (text.isValidUtf8()) {
        // QString::fromUtf8 drops a leading byte-order mark, which the pack keeps:
        // a letter in front makes it an ordinary character.
        QString whole = QString::fromUtf8("x" + text.toByteArray()).sliced(1);
        whole.remove(u'\r').remove(u'\n');
        FUZZ_CHECK(lines.join(QString()) == whole, whole);
    }
    for (qsizetype n : {qsizetype(-1), lines.size()})
        FUZZ_CHECK(OutOfBounds(lines, n) == QStringLiteral("List index out of bounds (%1)").arg(n),
                   OutOfBounds(lines, n));
    if (!lines.isEmpty())
        FUZZ_CHECK(&LanguageLine(lines, 0) == &lines.first(), lines.first());
    return 0;
}
