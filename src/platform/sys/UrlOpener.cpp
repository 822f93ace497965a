/*
 * The default opener hands each address straight to Qt's desktop services.
 */
#include "platform/sys/UrlOpener.h"

#include <QDesktopServices>

namespace qvn::sys {

std::function<bool(const QUrl &)> UrlOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

} // namespace qvn::sys
