#pragma once
// "mailto:" links for the desktop's mail program: the recipient, the subject and a plain-text body, every part
// percent-encoded (UTF-8), so that no character of a document can end a part early or add a header of its own.
// One habit of the program is kept: the first "&" of the subject and the first "&" of the body are written "and".

#include <QString>
#include <QStringList>
#include <QUrl>

namespace qvn::mail {

// "mailto:" + address + "?subject=" + subject + "&body=" + the lines, each trimmed and ended by CR LF. The address
// is trimmed and cut to 50 characters; one holding a control character is left out (the link has no recipient).
QUrl mailtoUrl(const QString &address, const QString &subject, const QStringList &bodyLines);

// Hands the link to the desktop's URL handler (qvn::sys::UrlOpener); true when the desktop took it.
bool openMailto(const QUrl &link);

} // namespace qvn::mail
