#pragma once

#include <QString>

// The maker's details, set at build time (see the top CMakeLists.txt).
namespace Maker {
QString Name();
QString Host();        // the web address as a host name, as the link labels show it
QString WebAddress();  // the full web address, scheme included
QString MailAddress(); // without "mailto:"
QString LegalNotice();
} // namespace Maker
