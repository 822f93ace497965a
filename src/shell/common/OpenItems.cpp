/*
 * Decides which Invs rows are a customer's open items and walks two indexes, calling take on each.
 * The row rules are separate functions that can be asked on their own; WalkOpenItems combines them
 * and leaves the handle on index "itran".
 */
#include "shell/common/OpenItems.h"

#include "platform/db/Table.h"

namespace {

QString get(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

} // namespace

bool NeverPaid(const QString &paidDate)
{
    // A trimmed paid date of 0 to 4 characters counts as never paid; a 10-character date does not.
    return paidDate.trimmed().size() <= 4;
}

bool IsUnpaidOpenItem(const QString &tran, const QString &number)
{
    return tran != QLatin1String("Q") && tran != QLatin1String("R") && !number.trimmed().isEmpty();
}

bool IsOpenDeposit(const QString &number, const QString &postFlag, const QString &paidDate)
{
    // The !NeverPaid test skips deposits the walk by paid date has already taken.
    return !number.trimmed().isEmpty() && postFlag.trimmed() != QLatin1String("P") && !NeverPaid(paidDate);
}

void WalkOpenItems(qvn::db::Table &invs, const std::function<void()> &take)
{
    invs.setIndexName(QStringLiteral("ipaid"));
    // The loop ends at the first row with a long paid date, so it relies on "ipaid" putting every
    // short paid date before the full ones.
    for (invs.first(); !invs.eof() && NeverPaid(get(invs, "IvPdDate")); invs.next())
        if (IsUnpaidOpenItem(get(invs, "IvTran"), get(invs, "IvNum")))
            take();
    invs.setIndexName(QStringLiteral("itran"));
    // setKey, the key field and gotoNearest place the handle on the first row whose IvTran is at
    // or after "D"; the loop then stops at the first row that is not "D".
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvTran")).setAsString(QStringLiteral("D"));
    invs.gotoNearest();
    for (; !invs.eof() && get(invs, "IvTran") == QLatin1String("D"); invs.next())
        if (IsOpenDeposit(get(invs, "IvNum"), get(invs, "IvPostFlg"), get(invs, "IvPdDate")))
            take();
}
