#pragma once
// Which rows of `Invs` are a customer's open items, as every total built on them counts them (the aging pass,
// statements, the interest wizard, the label wizard's aging load, the Accounts Receivable Report).
//
// Two walks find them: the rows by paid date (index "ipaid") while that date is empty or short, leaving out quotes
// and repeat masters; then the deposits on account (index "itran" from "D") not yet used up, whatever their paid
// date says. A deposit whose paid date is empty is met by both walks: the first one counts it, the second passes
// it over, so no total counts it twice.

#include <QString>

#include <functional>

namespace qvn::db {
class Table;
}

// The walk by paid date goes on while the paid date is empty or short (a paid row holds a whole sort date).
bool NeverPaid(const QString &paidDate);
// A row the walk by paid date takes.
bool IsUnpaidOpenItem(const QString &tran, const QString &number);
// A row of the deposit walk that counts: not used up, and not already taken by the walk by paid date.
bool IsOpenDeposit(const QString &number, const QString &postFlag, const QString &paidDate);

// Both walks over an open `Invs` handle (its wanted fields hold IvNum, IvTran, IvPdDate and IvPostFlg), take
// called on each open item once, with the handle on it. The handle is left on index "itran".
void WalkOpenItems(qvn::db::Table &invs, const std::function<void()> &take);
