#pragma once
// Handing an address (a web page, a "mailto:" link) to the desktop: whatever program the desktop has for it
// takes over. Tests replace the opener, so that nothing leaves the machine and the address can be looked at.

#include <QUrl>

#include <functional>

namespace qvn::sys {

// The desktop's URL handler by default; returns whether the desktop took the address.
extern std::function<bool(const QUrl &)> UrlOpener;

} // namespace qvn::sys
