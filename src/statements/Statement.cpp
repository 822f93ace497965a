/*
 * Builds one customer's statement from the Invs table, and for a batch run builds the list of open
 * items. MakeStatement seeks the customer's first document through the custn index and walks
 * forward while the customer number still matches. For each document it ages the balance into the
 * buckets and collects the row, then sorts the rows and puts the headings row before them and the
 * totals row after. LoadStatementOf supplies the company's aging limits and today's date, and
 * copies the result into StmtSheet and the Stmt globals, which the renderers read.
 * ScanStatementOpenItems and ChooseStatementCustomers form a second path: they write fixed-width
 * lines, sort them as text, read them back and keep each customer once.
 */
#include "statements/Statement.h"

#include "platform/core/Blanks.h"
#include "platform/core/Conversion.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/OpenItems.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>

// Replaced whole by each LoadStatementOf that completes, so it holds the last customer loaded
// until the next load.
StatementSheet StmtSheet;
bool StmtUnpaidOnly = false;
bool StmtBatchMode = false;
QString StmtAging1;
QString StmtAging2;
QString StmtAging3;
QString StmtAging4;
QString StmtCustNotes;
QString StmtNotesFlag;

namespace {

QString field(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

QString amountText(const qvn::Decimal &value)
{
    return value.format(u",0.00");
}

// Days from the sort date "yyyy/mm/dd" to today; read through its display form as every date of the program is.
// A date of digits in their places is read from them, to the same day and with the same short date format set.
int ageInDays(const QString &sortDate, const QDate &today)
{
    const QStringView t = qvn::trimmedBlanks(sortDate);
    // Reads n digits starting at from; any non-digit makes that part -1, which the positive checks
    // below reject, since QDate accepts negative years.
    auto number = [&t](qsizetype from, qsizetype n) {
        int v = 0;
        for (qsizetype i = from; i < from + n; ++i) {
            if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
                return -1;
            v = v * 10 + (t[i].unicode() - u'0');
        }
        return v;
    };
    // Only the digit positions are read and the separators at 4 and 7 are not checked. Example:
    // "2024/03/07" with today 2024/03/17 gives 10.
    if (t.size() == 10) {
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        if (date.isValid() && number(0, 4) > 0 && number(5, 2) > 0 && number(8, 2) > 0) {
            qvn::setShortDateFormat(DateOrder == QLatin1String("M") ? qvn::ShortDatePattern::MonthFirst
                                                                    : qvn::ShortDatePattern::DayFirst);
            return int(date.daysTo(today));
        }
    }
    // Any other text, or a date that fails the checks above, goes to the display form and back, so
    // it is read the way the rest of the program reads dates.
    const QString display = SortDateToDisplayDate(sortDate);
    const QDate date = qvn::toDate(display, DateOrder == QLatin1String("M") ? qvn::ShortDatePattern::MonthFirst
                                                                            : qvn::ShortDatePattern::DayFirst);
    return int(date.daysTo(today));
}

StatementRow headings()
{
    StatementRow row;
    for (int c = 0; c < kStatementColumns; ++c)
        row[std::size_t(c)] = QString::fromLatin1(kStatementHeadings[c]);
    return row;
}

} // namespace

StatementCustomer StatementCustomerOf(qvn::db::Table &customer)
{
    StatementCustomer c;
    c.custNo = field(customer, "CustNo");
    c.name = field(customer, "CustName");
    for (int i = 0; i < 4; ++i)
        c.address[std::size_t(i)] = customer.fieldByName(QStringLiteral("CustAdd%1").arg(i + 1)).asString();
    c.notes = field(customer, "CNotes");
    c.notesFlag = field(customer, "CE2");
    c.sortCode = field(customer, "MLSC");
    c.type = field(customer, "CType");
    c.email = field(customer, "CEmailAdd");
    return c;
}

QString TransactionCaption(const QString &tran)
{
    // Matched on the whole string exactly, so any other letter, or one with padding, gets an empty
    // caption.
    static const QList<QPair<QString, QString>> captions = {{"I", "Invoice"},
                                                            {"X", "Partial Payment Made"},
                                                            {"Z", "Partial Payment Invoice"},
                                                            {"D", "Deposit on Account"},
                                                            {"T", "Deposit Offset Applied"},
                                                            {"G", "Repeat Billing"},
                                                            {"R", "Repeat Master"}};
    for (const auto &[letter, caption] : captions)
        if (letter == tran)
            return caption;
    return QString();
}

QString OpenItemCategory(int age, const AgingLimits &limits)
{
    const std::array<bool, 4> in = AgingCategories(age, limits);
    // The first bucket that holds wins, so overlapping limits go to the lowest category; an age
    // that no bucket takes falls to "1".
    for (int i = 0; i < 4; ++i)
        if (in[std::size_t(i)])
            return QString::number(i + 1);
    return QStringLiteral("1");
}

const QStringList &StatementDocumentFields()
{
    static const QStringList fields = {QStringLiteral("IvCustNo"), QStringLiteral("IvTran"),
                                       QStringLiteral("IvBalDue"), QStringLiteral("IvSortDt"),
                                       QStringLiteral("IvTot"),    QStringLiteral("IvPaid"),
                                       QStringLiteral("IvStmtNote"), QStringLiteral("IvNum")};
    return fields;
}

LoadedStatement MakeStatement(qvn::db::Database &db, const StatementCustomer &customer, bool unpaidOnly,
                              const AgingLimits &limits, const QDate &today)
{
    qvn::db::Table invs(&db, QStringLiteral("Invs"));
    return MakeStatement(invs, customer, unpaidOnly, limits, today);
}

LoadedStatement MakeStatement(qvn::db::Table &invs, const StatementCustomer &customer, bool unpaidOnly,
                              const AgingLimits &limits, const QDate &today)
{
    LoadedStatement out;
    StatementSheet &s = out.sheet;
    s.labels = {customer.name, customer.address[0], customer.address[1], customer.address[2], customer.address[3]};
    s.custNo = customer.custNo;
    // The search key is trimmed and cut to 8 characters, and the loop compares each row's trimmed
    // number against this same key.
    const QString custNo = customer.custNo.trimmed().left(8);

    std::array<qvn::Decimal, 4> buckets;
    qvn::Decimal total, paid, balance;
    QList<StatementRow> rows;
    // The index, the field list and the open come before the Field handles below are fetched from
    // the table.
    invs.setIndexName(QStringLiteral("custn"));
    invs.setFieldsWanted(StatementDocumentFields());
    if (!invs.isOpen())
        invs.open();
    const qvn::db::Field custField = invs.fieldByName(QStringLiteral("IvCustNo"));
    const qvn::db::Field tranField = invs.fieldByName(QStringLiteral("IvTran"));
    const qvn::db::Field balanceField = invs.fieldByName(QStringLiteral("IvBalDue"));
    const qvn::db::Field sortDateField = invs.fieldByName(QStringLiteral("IvSortDt"));
    const qvn::db::Field totalField = invs.fieldByName(QStringLiteral("IvTot"));
    const qvn::db::Field paidField = invs.fieldByName(QStringLiteral("IvPaid"));
    const qvn::db::Field noteField = invs.fieldByName(QStringLiteral("IvStmtNote"));
    const qvn::db::Field numberField = invs.fieldByName(QStringLiteral("IvNum"));
    // gotoNearest lands on the first record at or after the key; the loop stops at the first row
    // of another customer, or at the end of the table.
    invs.setKey();
    custField.setAsString(custNo);
    invs.gotoNearest();
    bool first = true;
    for (; !invs.eof(); invs.next()) {
        const QString rowCust = custField.asString().trimmed();
        // Only the first row is matched without regard to case; every later row must equal the key
        // exactly.
        if (first ? rowCust.compare(custNo, Qt::CaseInsensitive) != 0 : rowCust != custNo)
            break;
        first = false;
        const QString tran = tranField.asString();
        // Quotes are neither aged nor listed.
        if (tran == QLatin1String("Q"))
            continue;
        const qvn::Decimal due = qvn::toAmount(balanceField.asString());
        const QString sortDate = sortDateField.asString();
        // Aging comes before the unpaid filter, so a repeat master with a balance counts in the
        // buckets even when it is not listed; the balance is added to every bucket that
        // AgingCategories marks.
        if (!due.isZero()) {
            const std::array<bool, 4> in = AgingCategories(ageInDays(sortDate, today), limits);
            for (std::size_t i = 0; i < 4; ++i)
                if (in[i])
                    buckets[i] += due;
        }
        // With unpaidOnly, repeat masters and documents with no balance leave both the rows and
        // the totals.
        if (unpaidOnly && (tran == QLatin1String("R") || due.isZero()))
            continue;
        const qvn::Decimal tot = qvn::toAmount(totalField.asString());
        qvn::Decimal rowPaid = qvn::toAmount(paidField.asString());
        // A partial-payment invoice shows what was paid on it; the total adds what the cell shows, so that the
        // paid total always equals its column.
        if (unpaidOnly && tran == QLatin1String("Z"))
            rowPaid = tot - due;
        const QString note = noteField.asString().trimmed();
        // The columns are sort date, number, note or caption, total, paid, balance and type
        // letter.
        rows.append({sortDate, numberField.asString(), note.isEmpty() ? TransactionCaption(tran) : note,
                     amountText(tot), amountText(rowPaid), amountText(due), tran});
        total += tot;
        paid += rowPaid;
        balance += due;
    }

    // Sorted as the rows' joined texts, so by date first, ties by invoice number; each row's text made once.
    QList<std::pair<QString, qsizetype>> order;
    order.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        order.append({QStringList(rows[i].begin(), rows[i].end()).join(QLatin1Char('\n')), i});
    // The number compares as text: two rows with the same date and numbers "10" and "9" come out
    // "10" first; rows with the same text keep their reading order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    s.grid.reserve(rows.size() + 2);
    s.grid.append(headings());
    for (const auto &[text, i] : std::as_const(order))
        s.grid.append(std::move(rows[i]));
    // Only columns 2 to 5 carry text; the date, number and type cells stay empty.
    StatementRow totals;
    totals[2] = QString::fromLatin1(kAccountTotalsText);
    totals[3] = amountText(total);
    totals[4] = amountText(paid);
    totals[5] = amountText(balance);
    s.grid.append(totals);
    // Counts the listed document rows only, not the headings row or the totals row.
    s.status = QStringLiteral("There are ") + QString::number(rows.size()) + QStringLiteral(" records selected.");
    for (std::size_t i = 0; i < 4; ++i)
        out.aging[i] = amountText(buckets[i]);
    return out;
}

AgingLimits CompanyAgingLimits()
{
    // AgingDays1 to AgingDays3 in that order; text that is not a whole number raises from
    // toInteger.
    return {qvn::toInteger(AgingDays1.trimmed()), qvn::toInteger(AgingDays2.trimmed()),
            qvn::toInteger(AgingDays3.trimmed())};
}

void LoadStatement()
{
    LoadStatementOf(StatementCustomerOf(*DataModule1->CustTbl));
}

void LoadStatementOf(const StatementCustomer &customer, qvn::db::Table *invs)
{
    // Restore puts the cursor back on every exit, including a ConversionError raised by
    // MakeStatement.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    // The label is queued before the statement is made, so a customer whose documents fail to
    // convert is still queued.
    if (FormSettings.batchPrintToLabelQueue == QLatin1String("Y") && StmtBatchMode && LabelList)
        LabelList->append({customer.custNo, customer.name, customer.sortCode, customer.type, QStringLiteral("C")});
    // These are set before MakeStatement runs: if it raises, they hold the new customer while
    // StmtSheet and the aging globals keep the previous one.
    StmtNotesFlag = customer.notesFlag;
    StmtCustNotes = customer.notes;
    const AgingLimits limits = CompanyAgingLimits();
    const QDate today = QDate::currentDate();
    const LoadedStatement loaded = invs ? MakeStatement(*invs, customer, StmtUnpaidOnly, limits, today)
                                        : MakeStatement(*DataModule1->ThisDB, customer, StmtUnpaidOnly, limits, today);
    StmtSheet = loaded.sheet;
    // A formatted amount longer than 14 characters loses its rightmost characters.
    StmtAging1 = loaded.aging[0].left(14);
    StmtAging2 = loaded.aging[1].left(14);
    StmtAging3 = loaded.aging[2].left(14);
    StmtAging4 = loaded.aging[3].left(14);
}

QList<OpenItem> ScanStatementOpenItems(qvn::db::Database &db, const AgingLimits &limits, const QDate &today)
{
    QStringList lines;
    qvn::db::Table invs(&db, QStringLiteral("Invs"));
    // The walks' fields and the item's, no more: an open item is a few of a document's many fields.
    invs.setFieldsWanted({QStringLiteral("IvNum"), QStringLiteral("IvTran"), QStringLiteral("IvPdDate"),
                          QStringLiteral("IvPostFlg"), QStringLiteral("IvDate"), QStringLiteral("IvCustNo"),
                          QStringLiteral("IvBalDue")});
    invs.open();
    const qvn::db::Field date = invs.fieldByName(QStringLiteral("IvDate"));
    const qvn::db::Field cust = invs.fieldByName(QStringLiteral("IvCustNo"));
    const qvn::db::Field balance = invs.fieldByName(QStringLiteral("IvBalDue"));
    WalkOpenItems(invs, [&] {
        // The document date is always read month first here, whatever DateOrder says, unlike the
        // statement's own aging.
        const QDate itemDate = qvn::toDate(date.asString().trimmed(), qvn::ShortDatePattern::MonthFirst);
        const QString category = OpenItemCategory(int(itemDate.daysTo(today)), limits);
        // The line has a fixed layout: the number in positions 0 to 7, the category at 9, the
        // balance right-aligned in 11 to 22. Sorting the whole line as text therefore orders by
        // customer, then category, then balance text; for example "C001    " + " 2 " + "
        // 150.00".
        lines << PadRight(cust.asString(), QLatin1Char(' '), 8) + QLatin1Char(' ') + category + QLatin1Char(' ') +
                     PadLeft(balance.asString(), 12);
    });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QList<OpenItem> items;
    items.reserve(lines.size());
    for (const QString &line : std::as_const(lines))
        items.append({line.left(8).trimmed(), line.mid(9, 1), line.mid(11, 12).trimmed()});
    return items;
}

QStringList ChooseStatementCustomers(const QList<OpenItem> &items, int minimumCategory)
{
    QStringList chosen;
    for (const OpenItem &item : items) {
        // Compares only with the last customer chosen, which relies on the sort grouping each
        // customer's lines together; a customer whose early items fall short is still taken at its
        // first item that qualifies.
        if (!chosen.isEmpty() && chosen.last() == item.custNo)
            continue;
        // Example: items C1 "1", C1 "3", C2 "2" give ["C1"] with minimumCategory 3 and ["C1",
        // "C2"] with 1.
        if (minimumCategory <= 1 || item.category.toInt() >= minimumCategory)
            chosen << item.custNo;
    }
    return chosen;
}
