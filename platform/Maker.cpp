/*
 * Turns each of the maker's build-time details, held as UTF-16 string constants from
 * BuildSettings.h, into a QString on every call.
 */
#include "Maker.h"

#include "BuildSettings.h"

namespace Maker {
QString Name() {
    return QString::fromUtf16(SUMQUILL_MAKER_NAME);
}
QString Host() {
    return QString::fromUtf16(SUMQUILL_MAKER_HOST);
}
QString WebAddress() {
    return QString::fromUtf16(SUMQUILL_MAKER_WEB);
}
QString MailAddress() {
    return QString::fromUtf16(SUMQUILL_MAKER_MAIL);
}
QString LegalNotice() {
    return QString::fromUtf16(SUMQUILL_MAKER_NOTICE);
}
} // namespace Maker
