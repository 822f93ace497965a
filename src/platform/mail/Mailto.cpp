/*
 * Builds a mailto URL from an address, a subject and body lines, trimming each part, writing the
 * first "&" of subject and body as "and", and percent-encoding the whole; openMailto hands the URL
 * to the desktop through UrlOpener.
 */
#include "platform/mail/Mailto.h"

#include "platform/core/Blanks.h"
#include "platform/sys/UrlOpener.h"

namespace qvn::mail {

namespace {

void firstAmpersandAsAnd(QString *text)
{
    const qsizetype at = text->indexOf(QLatin1Char('&'));
    if (at >= 0)
        text->replace(at, 1, QStringLiteral("and"));
}

bool holdsControl(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

} // namespace

QUrl mailtoUrl(const QString &address, const QString &subject, const QStringList &bodyLines)
{
    QString to = qvn::trimmedText(address).left(50);
    if (holdsControl(to))
        to.clear();

    QString title = qvn::trimmedText(subject);
    firstAmpersandAsAnd(&title);

    QStringList lines;
    bool ampersandDone = false;
    for (const QString &line : bodyLines) {
        QString l = qvn::trimmedText(line);
        // Only the first body line holding "&" is changed, and only its first "&"; later ones stay
        // and are encoded as %26.
        if (!ampersandDone && l.contains(QLatin1Char('&'))) {
            firstAmpersandAsAnd(&l);
            ampersandDone = true;
        }
        lines << l;
    }

    // An address keeps the characters RFC 6068 lets it carry as they are.
    QByteArray link = "mailto:" + QUrl::toPercentEncoding(to, "@!$'()*+,;:") +
                      "?subject=" + QUrl::toPercentEncoding(title) + "&body=";
    // Every line, the last one included, is followed by an encoded CR LF.
    for (const QString &l : lines)
        link += QUrl::toPercentEncoding(l) + "%0D%0A";
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

bool openMailto(const QUrl &link)
{
    // False both when no opener is set and when the opener refuses the link.
    return qvn::sys::UrlOpener && qvn::sys::UrlOpener(link);
}

} // namespace qvn::mail
