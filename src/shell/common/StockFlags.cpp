#include "shell/common/StockFlags.h"

bool ReadsAsTrue(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't';
}

QString StockFlagFrom(const QString &noStock, const QString &noDeplete)
{
    if (ReadsAsTrue(noDeplete))
        return QStringLiteral("Z");
    if (ReadsAsTrue(noStock))
        return QStringLiteral("Y");
    return QStringLiteral("S");
}

bool StockMoves(const QString &noStock, const QString &noDeplete)
{
    return !ReadsAsTrue(noStock) && !ReadsAsTrue(noDeplete);
}
