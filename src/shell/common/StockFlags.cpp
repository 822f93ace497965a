/*
 * Turns a product's two flag texts into one stock flag and a moves-stock answer, both through one
 * true-reading test.
 */
#include "shell/common/StockFlags.h"

#include "platform/core/FlagText.h"

bool ReadsAsTrue(const QString &text)
{
    return qvn::readsAsTrue(text);
}

QString StockFlagFrom(const QString &noStock, const QString &noDeplete)
{
    // Tested before noStock, so "Z" wins when both flags read as true.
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
