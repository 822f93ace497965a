/*
 * Sets up repeat billing masters and generates the invoices that fall due from them, working on
 * the `Invs`, `idetail` and `Products` tables. Set-up checks the current row (RepeatSetupRefusal),
 * fills the dialog (RepeatDialogOf), checks its answers (CheckRepeatSetup) and only then rewrites
 * the row (PostRepeatSetup). The wizard lists the due masters (FindDueMasters, DueMasterLine,
 * DueMastersStatus), then GenerateRepeatInvoices advances each chosen master, appends its "G"
 * invoice and copies its lines. The next due date is kept as a year-first short date in
 * `IvRNextDue`, written by sortDate and read back with the same pattern.
 */
#include "invoicing/RepeatBilling.h"

#include "invoicing/LineArithmetic.h"
#include "invoicing/TableFields.h"
#include "invoicing/Numbering.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Stamp.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"

#include <algorithm>
#include <array>
#include <vector>

using qvn::Decimal;
using qvn::db::Table;
using qvn::ui::MsgType;

namespace {

const QString kMaster = QStringLiteral("R");

using invoicing_fields::get;
using invoicing_fields::put;

// Year-first text, so that the stored next due dates sort as the dates do; FindDueMasters and
// advanceMaster parse `IvRNextDue` with this same pattern.
QString sortDate(const QDate &date)
{
    return qvn::formatShortDate(date, qvn::ShortDatePattern::YearFirst);
}

// The lines of a document, read before any is written, so that lines appended meanwhile are not met again.
std::vector<qvn::db::Bookmark> linesOf(Table &lines, const QString &ivNum)
{
    // Keys on `DtlInvNum` through the `DtlInvNo` index, then walks on while the trimmed number
    // still matches without regard to case; when no row has the key the list is empty.
    lines.setIndexName(QStringLiteral("DtlInvNo"));
    lines.setKey();
    lines.fieldByName(QStringLiteral("DtlInvNum")).setAsString(ivNum);
    std::vector<qvn::db::Bookmark> marks;
    if (!lines.gotoKey())
        return marks;
    const qvn::db::Field number = lines.fieldByName(QStringLiteral("DtlInvNum"));
    for (; !lines.eof() && number.asString().trimmed().compare(ivNum, Qt::CaseInsensitive) == 0; lines.next()) {
        marks.push_back(lines.bookmark());
    }
    return marks;
}

// Moves the stock of the current line's product by the line's quantity, taken (-1) or returned (+1).
void moveLineStock(Table &products, Table &lines, int sign)
{
    // A line with no product code or no quantity, such as a comment line, moves no stock.
    const QString code = get(lines, "DtlPCode").trimmed();
    const QString quantity = get(lines, "DtlQuan").trimmed();
    if (!code.isEmpty() && !quantity.isEmpty())
        MoveStock(products, code, qvn::toAmount(quantity) * sign);
}

} // namespace

// Steps one month at a time, wrapping December to January of the next year: 30 November and 3
// months give a month of 2 in the next year. A count of zero or less leaves the date as it is, and
// a day past the target month's end is cut to its last day.
QDate IncMonths(int count, const QDate &date)
{
    int year = date.year();
    int month = date.month();
    for (int i = 0; i < count; ++i) {
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return QDate(year, month, std::min(date.day(), DaysInMonth(year, month)));
}

QDate NextDueDate(const QDate &due, const QString &unit, int count)
{
    // Any unit other than "M" counts days.
    return unit == QLatin1String("M") ? IncMonths(count, due) : due.addDays(count);
}

QString GeneratedNumber(const QString &master, int count)
{
    // "ABCDE" and 12 give "ABCDEG12", eight characters.
    return master + QLatin1Char('G') + QString::number(count);
}

// ---- set-up ---------------------------------------------------------------------------------------------------

std::optional<Notice> RepeatSetupRefusal(Table &invs)
{
    // The checks run in order: payments on an invoice first, then the type, then the number's
    // length; the first that fails is the one reported.
    const QString tran = get(invs, "IvTran");
    if (tran == QLatin1String("I") && !FieldAmount(get(invs, "IvPaid")).isZero())
        return Notice{QStringLiteral("This invoice has payment activity. To create a repeat billing, the invoice must "
                                     "not have any payments."),
                      QStringLiteral("Payment Acivity")};
    if (tran != QLatin1String("I") && tran != kMaster)
        return Notice{QStringLiteral("This record must be Type Code \"I\" or \"R\" in order to change repeat billing "
                                     "information."),
                      QStringLiteral("Transaction Type")};
    if (get(invs, "IvNum").trimmed().size() > kMaxMasterNumber)
        return Notice{QStringLiteral("The invoice number is too long. A repeat billing invoice number must be 5 or "
                                     "less characters. Please change the invoice number and try again."),
                      QStringLiteral("Repeat Billing Setup")};
    return std::nullopt;
}

RepeatDialogFill RepeatDialogOf(Table &invs, const QString &dateOrder)
{
    RepeatDialogFill f;
    f.invoiceNumber = QStringLiteral("Invoice Number: ") + get(invs, "IvNum");
    const QString mm = get(invs, "IvMM"), dd = get(invs, "IvDD"), yy = get(invs, "IvYY");
    // The date is rebuilt from the `IvMM`, `IvDD` and `IvYY` fields: day first when the date order
    // is "D", else month first.
    f.invoiceDate = dateOrder == QLatin1String("D") ? dd + QLatin1Char('/') + mm + QLatin1Char('/') + yy
                                                    : mm + QLatin1Char('/') + dd + QLatin1Char('/') + yy;
    f.customer = QStringLiteral("Short Name: ") + get(invs, "IvSName") + QStringLiteral("      Customer#: ") +
                 get(invs, "IvCustNo");
    f.period = get(invs, "IvRepeatDys").trimmed();
    // A blank period shows as "0".
    if (f.period.isEmpty())
        f.period = QStringLiteral("0");
    if (get(invs, "IvTran") == kMaster) {
        f.master = true;
        // A master's next due date is stored year-first and is turned into display order here.
        f.nextDue = SortDateToDisplayDate(get(invs, "IvRNextDue"));
        f.months = get(invs, "Ivrtype") == QLatin1String("M");
    } else {
        const QString date = get(invs, "IvDate");
        // An invoice starts from its own date with a period of 1; `IvDate` is read month first and
        // swapped for a day-first order. `months` keeps its default of true.
        f.nextDue = dateOrder == QLatin1String("D") ? SwapDayMonth(date) : date;
        f.period = QStringLiteral("1");
    }
    return f;
}

std::optional<RepeatRefusal> CheckRepeatSetup(const RepeatSetup &setup)
{
    const QString caption = QStringLiteral("Number of Days/Months");
    const Notice missing{QStringLiteral("You must enter the number of days/months in order to generate invoices."),
                         caption};
    const QString period = setup.period.trimmed();
    if (period.isEmpty())
        return RepeatRefusal{missing};
    int count = 0;
    // The wizard advances a master by whole periods: a fraction or a count past the box's three digits is no
    // period it could use.
    if (!IsValidNumberAsIs(period) || !IsInteger(period, &count) || count > 999)
        return RepeatRefusal{{QStringLiteral("You must enter a valid NUMBER of days/months."), caption}};
    // A count of zero passes when `checked` is false; when it is true the count must be at least
    // 1.
    if (setup.checked && count < 1)
        return RepeatRefusal{missing};
    // Besides being a valid date, the text must be at least 10 characters long, so a short form
    // such as a two-digit year is refused.
    if (!IsValidDate(setup.nextDue) || setup.nextDue.trimmed().size() < 10)
        return RepeatRefusal{{QStringLiteral("You must enter a valid date."), QStringLiteral("Start Date")},
                             RepeatFocus::NextDue};
    return std::nullopt;
}

void PostRepeatSetup(const InvoiceTables &tables, const RepeatSetup &setup, const QString &dateOrder)
{
    Table &invs = *tables.invs;
    Table &lines = *tables.lines;
    Table &products = *tables.products;
    const bool wasInvoice = get(invs, "IvTran") == QLatin1String("I");
    const QString ivNum = get(invs, "IvNum").trimmed();
    const qvn::ShortDatePattern order = dateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst
                                                                        : qvn::ShortDatePattern::MonthFirst;
    // The short date format is set to the date order before the next due text is parsed with that
    // same order.
    qvn::setShortDateFormat(order);
    const QDate nextDue = qvn::toDate(setup.nextDue.trimmed(), order);
    const OpenForPosting open(products);
    qvn::db::InTransaction({&invs, &lines, &products}, [&] {
        put(invs, "IvTran", kMaster);
        put(invs, "IvRepeatDys", setup.period.trimmed());
        put(invs, "Ivrtype", setup.months ? QStringLiteral("M") : QStringLiteral("D"));
        // A master that already has a count of generated invoices keeps it; only a blank count
        // starts at "0".
        if (get(invs, "IvRCreated").trimmed().isEmpty())
            put(invs, "IvRCreated", QStringLiteral("0"));
        // A master carries no balance, so its balance due is cleared.
        put(invs, "IvBalDue", QStringLiteral("0.00"));
        put(invs, "IvRNextDue", sortDate(nextDue));
        invs.post();
        // A row that was a master already has master lines and its stock returned, so only its
        // header is rewritten.
        if (!wasInvoice)
            return;
        // The bookmarks are taken before any line is edited, and each line is then visited by its
        // bookmark.
        const std::vector<qvn::db::Bookmark> marks = linesOf(lines, ivNum);
        for (const qvn::db::Bookmark &mark : marks) {
            lines.gotoBookmark(mark);
            lines.edit();
            put(lines, "DtlType", kMaster);
            lines.post();
            // The stock is returned only after the line has been posted as a master line.
            moveLineStock(products, lines, +1);
        }
    });
}

// ---- the wizard -----------------------------------------------------------------------------------------------

QList<DueMaster> FindDueMasters(qvn::db::Database &db, const QDate &through)
{
    Table invs(&db, QStringLiteral("Invs"));
    // The `itran` index groups the rows by type; gotoNearest lands on the first "R" row and the
    // loop stops at the first row of another type.
    invs.setIndexName(QStringLiteral("itran"));
    invs.open();
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvTran")).setAsString(kMaster);
    invs.gotoNearest();
    QList<DueMaster> due;
    for (; !invs.eof() && get(invs, "IvTran") == kMaster; invs.next()) {
        const QDate next = qvn::toDate(get(invs, "IvRNextDue").trimmed(), qvn::ShortDatePattern::YearFirst);
        // Masters due after through are passed over, so the list holds those due on or before it.
        if (next > through)
            continue;
        DueMaster m;
        m.number = get(invs, "IvNum").trimmed();
        m.shortName = get(invs, "IvSName");
        m.total = FieldAmount(get(invs, "IvTot"));
        m.due = next;
        m.custNo = get(invs, "IvCustNo");
        m.created = get(invs, "IvRCreated");
        due << m;
    }
    return due;
}

QString DueMasterLine(const DueMaster &m, const QString &dateOrder)
{
    const QString due = qvn::formatShortDate(
        m.due, dateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst : qvn::ShortDatePattern::MonthFirst);
    const QChar blank(QLatin1Char(' '));
    // Number 9, short name 10, total 12 right-aligned, then the due date, customer number 9 and
    // created count 5 right-aligned, each separated by one space.
    const QStringList pieces{PadRight(m.number, blank, 9),      PadRight(m.shortName, blank, 10),
                             PadLeft(ShownAmount(m.total), 12), due,
                             PadRight(m.custNo, blank, 9),      PadLeft(m.created, 5)};
    return pieces.join(blank);
}

QString DueMastersStatus(const QList<DueMaster> &masters)
{
    Decimal total;
    // The total is the sum of the listed masters' totals; an empty list gives 0 invoices and a
    // zero total.
    for (const DueMaster &m : masters)
        total += m.total;
    return QStringLiteral("There are %1 invoices selected totaling %2.").arg(masters.size()).arg(ShownAmount(total));
}

namespace {

// What is taken from the master after it has been advanced, so the generated row can be filled
// after `invs` has moved to the appended record.
struct MasterFields {
    QString number, created, total, key, custNo, shortName, net, tax, taxRate, terms;
    std::array<QString, 4> ship;
};

// Goes to the master of that number and advances it by one period; what the generated invoice copies of it.
MasterFields advanceMaster(Table &invs, const QString &number, RepeatRunResult &result)
{
    // The key lookup relies on the caller having set the `ino` index. Rows that share the number
    // but are not masters are stepped past until a master is met or the number changes.
    invs.setKey();
    invs.fieldByName(QStringLiteral("IvNum")).setAsString(number);
    bool found = invs.gotoKey();
    while (found && get(invs, "IvTran") != kMaster) {
        invs.next();
        found = !invs.eof() && get(invs, "IvNum").trimmed().compare(number, Qt::CaseInsensitive) == 0;
    }
    if (!found)
        throw qvn::db::DbError(qvn::db::DbError::Kind::NotFound,
                               QStringLiteral("The repeat billing master %1 is no longer on file.").arg(number),
                               invs.tableName());
    invs.edit();
    // The new due date counts from the old due date, not from today: a monthly master due 31
    // January with a period of 1 becomes due on the last day of February.
    const QDate next = qvn::toDate(get(invs, "IvRNextDue").trimmed(), qvn::ShortDatePattern::YearFirst);
    const int period = qvn::toInteger(get(invs, "IvRepeatDys"));
    const QString unit = get(invs, "Ivrtype");
    put(invs, "IvRNextDue", sortDate(NextDueDate(next, unit, period)));
    // Each advanced master counts as monthly or daily by its unit; the counts land in the caller's
    // copy of the result.
    ++(unit == QLatin1String("M") ? result.monthly : result.daily);
    // The count goes up before the fields are read, so m.created holds the new count: a master
    // generated for the first time gives its invoice the number suffix "G1".
    put(invs, "IvRCreated", QString::number(qvn::toInteger(get(invs, "IvRCreated")) + 1));
    MasterFields m;
    m.number = get(invs, "IvNum").trimmed();
    m.created = get(invs, "IvRCreated").trimmed();
    m.total = get(invs, "IvTot");
    m.key = get(invs, "IvSKey");
    m.custNo = get(invs, "IvCustNo");
    m.shortName = get(invs, "IvSName");
    m.net = get(invs, "IvNet");
    m.tax = get(invs, "IvTax");
    m.taxRate = get(invs, "IvTaxRt");
    m.terms = get(invs, "IvTerms");
    for (int i = 0; i < 4; ++i)
        m.ship[std::size_t(i)] = get(invs, QStringLiteral("IvShip%1").arg(i + 1).toLatin1().constData());
    invs.post();
    return m;
}

void appendGeneratedInvoice(Table &invs, const MasterFields &m, const QString &ivNum, const RepeatRun &run,
                            const DocumentDate &date, const PostingContext &context)
{
    // The generated invoice is a new row of type "G" that is unpaid and unprinted, with its
    // balance due equal to the master's total and the run's comment as both its notes and its
    // statement note.
    invs.append();
    put(invs, "IvNum", ivNum);
    put(invs, "IvBalDue", m.total);
    put(invs, "IvTran", QStringLiteral("G"));
    put(invs, "iulogin", context.loginId);
    invoicing_fields::putDocumentDate(invs, date);
    put(invs, "IvNotes", run.comment);
    put(invs, "IvStmtNote", run.comment);
    put(invs, "IvPrinted", QStringLiteral("N"));
    put(invs, "IvPostFlg", QStringLiteral(" "));
    put(invs, "IvSKey", m.key);
    put(invs, "IvCustNo", m.custNo);
    put(invs, "IvSName", m.shortName);
    put(invs, "IvNet", m.net);
    put(invs, "IvTax", m.tax);
    put(invs, "IvTot", m.total);
    put(invs, "IvTaxRt", m.taxRate);
    put(invs, "IvTerms", m.terms);
    put(invs, "IvPaid", QStringLiteral("0.00"));
    put(invs, "IvPdDate", QStringLiteral(" "));
    for (int i = 0; i < 4; ++i)
        put(invs, QStringLiteral("IvShip%1").arg(i + 1).toLatin1().constData(), m.ship[std::size_t(i)]);
    // The age in days counts from the invoice date to today, so an invoice dated after today gets
    // a negative age.
    put(invs, "iagedays", QString::number(date.date.daysTo(context.today)));
    invs.post();
}

void copyLines(Table &lines, Table &products, const QString &master, const QString &ivNum, const QString &sortDt)
{
    static const char *const copied[] = {"DtlQuan",   "DtlPCode",  "DtlCustNo", "DtlSName", "DtlDesc",
                                         "DtlUnitPr", "DtlExtend", "DtlTaxed",  "DtlPCost"};
    const std::vector<qvn::db::Bookmark> marks = linesOf(lines, master);
    for (const qvn::db::Bookmark &mark : marks) {
        lines.gotoBookmark(mark);
        QStringList values;
        for (const char *field : copied)
            values << get(lines, field);
        // The last two characters of the master line's number are kept and put after the new
        // invoice number: master line "A1203" under invoice "A12G1" becomes "A12G103".
        const QString lineNo = get(lines, "Dtllineno").trimmed().right(2);
        // The values are read before append, because append moves the table onto the new, blank
        // row.
        lines.append();
        put(lines, "DtlDate", sortDt);
        put(lines, "DtlInvNum", ivNum);
        put(lines, "DtlType", QStringLiteral("G"));
        for (int i = 0; i < int(std::size(copied)); ++i)
            put(lines, copied[i], values[i]);
        put(lines, "Dtllineno", ivNum + lineNo);
        lines.post();
        // Each copied line takes its stock again once it has been posted.
        moveLineStock(products, lines, -1);
    }
}

} // namespace

RepeatRunResult GenerateRepeatInvoices(qvn::db::Database &db, const QStringList &masters, const RepeatRun &run,
                                       const PostingContext &context, const std::function<void(int done)> &progress)
{
    const DocumentDate date = DocumentDateFrom(run.invoiceDate, context.dateOrder);
    Table invs(&db, QStringLiteral("Invs"));
    Table lines(&db, QStringLiteral("idetail"));
    Table products(&db, QStringLiteral("Products"));
    // advanceMaster finds the masters by number through this index.
    invs.setIndexName(QStringLiteral("ino"));
    invs.open();
    lines.open();
    products.open();
    RepeatRunResult result;
    for (const QString &number : masters) {
        // The counts are kept in a copy and adopted only once the master's transaction has
        // returned, so the result holds only the masters that went through.
        RepeatRunResult counted = result;
        qvn::db::InTransaction({&invs, &lines, &products}, [&] {
            const MasterFields m = advanceMaster(invs, number.trimmed(), counted);
            // The count just raised by advanceMaster becomes the suffix of the new invoice number.
            const QString ivNum = GeneratedNumber(m.number, qvn::toInteger(m.created));
            appendGeneratedInvoice(invs, m, ivNum, run, date, context);
            copyLines(lines, products, m.number, ivNum, date.sortDate);
        });
        result = counted;
        ++result.generated;
        if (progress)
            progress(result.generated);
    }

    // The last run's invoice date is stamped only after the loop, so it is stored only when every
    // master has gone through.
    Table global(&db, QStringLiteral("Global"));
    global.open();
    qvn::db::stampCurrentRecord(global, {QStringLiteral("DcLReoccrD")}, {run.invoiceDate});
    return result;
}
