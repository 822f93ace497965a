/*
 * Finds the open invoices older than the first aging limit, works out each customer's interest
 * charge from them, and stores the charges as invoices and prints their report. ScanOpenItems
 * walks `Invs` into items sorted by customer number. ComputeInterestCharges relies on that order
 * to sum each customer's items in one pass. GenerateInterestInvoices writes the charges in one
 * transaction, drawing numbers from the last `icounter` record and reading each customer through
 * ChargedCustomers, which batches key searches over neighbouring customers. RowsPerPage splits the
 * report rows into pages, and DrawInterestReport prints them through ReportPen.
 */
#include "invoicing/Interest.h"

#include "invoicing/LineArithmetic.h"
#include "invoicing/Payments.h"
#include "invoicing/TableFields.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Stamp.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"
#include "shell/common/OpenItems.h"

#include <algorithm>

using qvn::Decimal;
using qvn::db::Table;
using qvn::ui::MsgType;

namespace {

using invoicing_fields::get;
using invoicing_fields::put;

// Adds the current `Invs` record as an item unless its age in days to today falls in category 1.
// The item is paired with a text line that ScanOpenItems sorts on.
void addItem(QList<std::pair<QString, InterestItem>> &lines, Table &invs, const AgingLimits &limits, const QDate &today)
{
    const QDate date = qvn::toDate(get(invs, "IvDate"), qvn::ShortDatePattern::MonthFirst);
    const int category = InterestAgeCategory(int(date.daysTo(today)), limits);
    if (category == 1)
        return;
    // The item keeps the customer number and balance trimmed, while the sort line below pads the
    // untrimmed `IvCustNo`.
    InterestItem item{get(invs, "IvCustNo").trimmed(), category, get(invs, "IvBalDue").trimmed()};
    // Sorted as the text lines of the items: the customer number padded to 8, the category, the balance padded.
    const QString line = PadRight(get(invs, "IvCustNo"), QLatin1Char(' '), 8) + QLatin1Char(' ') +
                         QString::number(category) + QLatin1Char(' ') + PadLeft(item.balance, 12);
    lines.append({line, item});
}

// A key search on the table's current index, which callers set to custno; returns whether a record
// with that number was found.
bool goToCustomer(Table &customers, const QString &custNo)
{
    customers.setKey();
    customers.fieldByName(QStringLiteral("CustNo")).setAsString(custNo);
    return customers.gotoKey();
}

// The customers of a run's charges, read inside the run's transaction: for each number the record a key search in
// the custno index finds. The charges come in customer number order, so customers that stand next to each other in
// the index are read together rather than one round trip each: a read asks for twice the rows of the one before
// when every one of those was a charged customer, and for a single row (what a key search reads) after one that
// was not. Customers far apart thus cost one row each, and no read asks for more rows than charges are left.
class ChargedCustomers {
public:
    // Holds the table's definition, current index number and the width of `CustNo`, which are
    // needed to turn a number into the index key that rows are compared by.
    explicit ChargedCustomers(Table &customers)
        : m_customers(customers), m_def(customers.definition()), m_index(customers.indexNumber()),
          m_width(customers.fieldByName(QStringLiteral("CustNo")).width())
    {
    }

    // The customer with the number, or nullopt when none is on file; `left`: the charges from this one on.
    std::optional<qvn::db::Row> find(const QString &custNo, qsizetype left)
    {
        const QStringList searched{qvn::db::cutToWidth(custNo, m_width)};
        const QStringList key = qvn::db::normalisedSearchKey(m_def, m_index, searched);
        // Only a key outside the stretch held by the last read costs a fetch; otherwise the binary
        // search below answers from the rows already read.
        if (!covers(key))
            read(searched, key, left);
        const auto row = std::lower_bound(
            m_rows.cbegin(), m_rows.cend(), key,
            [&](const qvn::db::Row &r, const QStringList &k) { return qvn::db::compareKeys(keyOf(r), k) < 0; });
        if (row == m_rows.cend() || qvn::db::compareKeys(keyOf(*row), key) != 0)
            return std::nullopt;
        // Counts hits in the current read, so that read can tell whether every row it fetched was
        // a charged customer.
        ++m_used;
        return *row;
    }

private:
    static constexpr int kMostRows = 1024;

    QStringList keyOf(const qvn::db::Row &row) const { return qvn::db::recordKey(m_def, m_index, row); }

    // The rows read hold every record from the key of the read up to the last row's key (all of them when the
    // read came back short), so a number in that stretch is found among them or is not on file.
    bool covers(const QStringList &key) const
    {
        if (!m_read || qvn::db::compareKeys(key, m_from) < 0)
            return false;
        return m_complete || (!m_rows.isEmpty() && qvn::db::compareKeys(key, keyOf(m_rows.last())) <= 0);
    }

    void read(const QStringList &searched, const QStringList &key, qsizetype left)
    {
        // For example, with charges for customers A, B and C next to each other in the index: A
        // reads 1 row. B lies past it and that row was used, so the next read asks for 2 and gets
        // B and C. C is then found without a fetch. A miss in between resets the request to 1 row.
        m_limit = (m_read && m_used >= m_rows.size() && !m_rows.isEmpty()) ? std::min(m_limit * 2, kMostRows) : 1;
        qvn::db::FetchRequest request = m_customers.fetchRequest(
            qvn::db::FetchMode::AtOrAfter, int(std::min<qsizetype>(m_limit, std::max<qsizetype>(left, 1))));
        request.key = searched;
        m_rows = qvn::db::DatabaseOf(m_customers).session().fetch(request);
        // A read that returns fewer rows than it asked for reached the end of the index, so any
        // key from m_from on that is not among the rows is not on file.
        m_complete = m_rows.size() < request.limit;
        m_from = key;
        m_used = 0;
        m_read = true;
    }

    Table &m_customers;
    const qvn::db::TableDef &m_def;
    const int m_index;
    const int m_width;
    QList<qvn::db::Row> m_rows;
    QStringList m_from;
    bool m_read = false;
    bool m_complete = false;
    qsizetype m_used = 0;
    int m_limit = 1;
};

} // namespace

// The last of the four tests that holds gives the category, and 1 stands when none holds.
int InterestAgeCategory(int days, const AgingLimits &limits)
{
    const std::array<bool, 4> in = AgingCategories(days, limits);
    int category = 1;
    for (int c = 0; c < 4; ++c)
        if (in[std::size_t(c)])
            category = c + 1;
    return category;
}

QList<InterestItem> ScanOpenItems(qvn::db::Database &db, const AgingLimits &limits, const QDate &today)
{
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
    QList<std::pair<QString, InterestItem>> lines;
    Table invs(&db, QStringLiteral("Invs"));
    invs.open();
    WalkOpenItems(invs, [&] { addItem(lines, invs, limits, today); });
    // The stable sort keeps the walk's order among equal lines; the result has each customer's
    // items next to each other, which ComputeInterestCharges depends on.
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<InterestItem> items;
    for (const auto &[line, item] : lines)
        items << item;
    return items;
}

std::optional<Notice> FlatRateRefusal(const QString &text)
{
    // Each enumerator returns inside the switch; the return after it only covers a value outside
    // the enum.
    switch (AmountFaultOf(text)) {
    case AmountFault::None: return std::nullopt;
    case AmountFault::Negative:
        return Notice{QStringLiteral("You should not enter a negative number in the flat rate box."),
                      QStringLiteral("Flat Rate Amount"), MsgType::Warning};
    case AmountFault::NotNumeric:
        return Notice{QStringLiteral("The flat rate must be a numeric value."),
                      QStringLiteral("Invalid Flat Rate Amount"), MsgType::Warning};
    }
    return std::nullopt;
}

std::optional<Notice> FlatFeeRefusal(const InterestOptions &options)
{
    if (!options.flat)
        return std::nullopt;
    if (std::optional<Notice> refusal = FlatRateRefusal(options.flatFee))
        return refusal;
    // Runs only once the text reads as a non-negative amount, so an empty or zero fee is refused
    // here with a note instead of as unreadable.
    if (PaidBoxAmount(options.flatFee).isZero())
        return Notice{QStringLiteral("No flat rate is specified."), QStringLiteral("Flat Rate Fee")};
    return std::nullopt;
}

InterestScan ComputeInterestCharges(qvn::db::Database &db, const QList<InterestItem> &items,
                                    const InterestOptions &options)
{
    const Decimal rate = qvn::toAmount(options.rate);
    const Decimal minimum = qvn::toAmount(options.minimum.trimmed());
    const Decimal flat = options.flat ? PaidBoxAmount(options.flatFee) : Decimal();
    Table customers(&db, QStringLiteral("Customer"));
    customers.setIndexName(QStringLiteral("custno"));
    customers.open();
    InterestScan scan;
    // The inner loop advances i over one customer's consecutive items. A customer whose items were
    // not adjacent would be summed, and could be charged, once per run of items.
    for (qsizetype i = 0; i < items.size();) {
        const QString custNo = items[i].custNo;
        Decimal sum;
        // Only items whose category is above the chosen limit count: with over = 1, categories 2
        // to 4 count.
        for (; i < items.size() && items[i].custNo == custNo; ++i)
            if (items[i].category > options.over)
                sum += FieldAmount(items[i].balance);
        if (sum <= Decimal())
            continue;
        // The minimum is weighed against the charge as worked out; only a charge that passes is rounded to cents, so
        // 0.096 against a minimum of .10 charges nothing.
        const Decimal exact = options.flat ? flat : (rate * sum).divided(100, 12);
        if (exact < minimum)
            continue;
        const Decimal charge = exact.rounded(2);
        // A customer not on file is listed in missing and left out of the charges and both totals.
        if (!goToCustomer(customers, custNo)) {
            scan.missing << custNo;
            continue;
        }
        scan.charges << InterestCharge{custNo, get(customers, "CustName"), sum, charge};
        scan.totalSum += sum;
        scan.totalCharge += charge;
    }
    return scan;
}

std::optional<Notice> MissingCustomersNotice(const QStringList &missing)
{
    if (missing.isEmpty())
        return std::nullopt;
    return Notice{QStringLiteral("These customer numbers have overdue items but are not on file, so no interest was "
                                 "calculated for them: ") +
                      missing.join(QStringLiteral(", ")) + QLatin1Char('.'),
                  QStringLiteral("Interest Wizard"), MsgType::Warning};
}

QStringList GenerateInterestInvoices(qvn::db::Database &db, const QList<InterestCharge> &charges,
                                     const InterestRun &run, const PostingContext &context)
{
    // The age is the number of days from the invoice date to today; it is negative for an invoice
    // dated after today.
    const DocumentDate date = DocumentDateFrom(run.invoiceDate, context.dateOrder);
    const QString age = QString::number(date.date.daysTo(context.today));
    const QString user = context.userId.trimmed();
    Table invs(&db, QStringLiteral("Invs"));
    Table lines(&db, QStringLiteral("idetail"));
    Table customers(&db, QStringLiteral("Customer"));
    Table counter(&db, QStringLiteral("icounter"));
    Table global(&db, QStringLiteral("Global"));
    customers.setIndexName(QStringLiteral("custno"));
    // The customers table is opened but left out of the transaction, because the run only reads
    // it.
    for (Table *t : {&invs, &lines, &customers, &counter, &global})
        t->open();
    QStringList numbers;
    qvn::db::InTransaction({&invs, &lines, &counter, &global}, [&] {
        counter.last();
        // Throwing inside InTransaction stores nothing from the run.
        if (counter.isEmpty())
            throw qvn::db::DbError(qvn::db::DbError::Kind::NotFound, QStringLiteral("The counter table is empty"),
                                   counter.tableName());
        Decimal n = qvn::toAmount(get(counter, "nxtnum").trimmed());
        ChargedCustomers charged(customers);
        for (qsizetype at = 0; at < charges.size(); ++at) {
            const InterestCharge &c = charges[at];
            // n is raised before each use, so the first invoice takes the stored number plus one.
            // For example, with nxtnum 1041 and user "ab", two charges get `IvNum` "ab1042I" and
            // "ab1043I", and their lines get "AB1042I01" and "AB1043I01".
            n += 1;
            // left is the number of charges from this one to the end, so ChargedCustomers never
            // fetches more rows than there are customers still to find.
            const std::optional<qvn::db::Row> customer = charged.find(c.custNo, charges.size() - at);
            // A customer deleted since the scan aborts the whole run, including invoices already
            // appended in this loop.
            if (!customer)
                throw qvn::db::DbError(qvn::db::DbError::Kind::NotFound,
                                       QStringLiteral("The customer %1 is no longer on file. No interest invoice was "
                                                      "created.")
                                           .arg(c.custNo),
                                       customers.tableName());
            // Reads a field of the fetched row by the field's position in the customers table; the
            // table's own current record is never moved.
            auto field = [&](const QString &name) { return customer->value(customers.fieldByName(name).position()); };
            const QString number = n.toShortest();
            const QString ivNum = user + number + QLatin1Char('I');
            const QString custNo = field(QStringLiteral("CustNo")).trimmed().left(8);
            const QString shortName = field(QStringLiteral("CShortName")).trimmed().left(10);
            const QString charge = StoredAmount(c.charge);
            invs.append();
            put(invs, "IvNum", ivNum);
            put(invs, "IvTran", QStringLiteral("I"));
            put(invs, "IvType", QStringLiteral("P"));
            put(invs, "iulogin", context.loginId);
            invoicing_fields::putDocumentDate(invs, date);
            put(invs, "IvNotes", run.comment);
            put(invs, "IvTerms", run.terms);
            put(invs, "IvStmtNote", run.statementNote);
            put(invs, "IvCustNo", custNo);
            put(invs, "IvSName", shortName);
            put(invs, "IvSKey", QStringLiteral("Interest"));
            for (const char *field : {"IvNet", "IvTot", "IvBalDue"})
                put(invs, field, charge);
            for (const char *field : {"IvTax", "IvPaid", "IvTaxRt"})
                put(invs, field, QStringLiteral("0.00"));
            put(invs, "IvCompNum", QStringLiteral("0"));
            put(invs, "iagedays", age);
            put(invs, "IvPdDate", QStringLiteral(" "));
            for (int i = 0; i < 4; ++i)
                put(invs, QStringLiteral("IvShip%1").arg(i + 1).toLatin1().constData(),
                    field(QStringLiteral("CustShp%1").arg(i + 1)));
            if (run.markPrinted)
                put(invs, "IvPrinted", QStringLiteral("Y"));
            invs.post();

            lines.append();
            put(lines, "DtlInvNum", ivNum);
            put(lines, "Dtllineno", user.toUpper() + number + QStringLiteral("I01"));
            put(lines, "DtlDate", date.sortDate);
            put(lines, "DtlType", QStringLiteral("P"));
            put(lines, "DtlCustNo", custNo);
            put(lines, "DtlSName", shortName);
            put(lines, "DtlPCode", QStringLiteral("Interest"));
            put(lines, "DtlQuan", QStringLiteral("1"));
            put(lines, "DtlDesc", QStringLiteral("Interest Charges"));
            put(lines, "DtlUnitPr", charge);
            put(lines, "DtlExtend", charge);
            put(lines, "DtlTaxed", QStringLiteral("N"));
            put(lines, "DtlPCost", QStringLiteral("0"));
            put(lines, "DtlCoNum", QStringLiteral("0"));
            lines.post();
            numbers << number + QLatin1Char('I');
        }
        // The last number used goes into a new counter record, which the next run reads with
        // last(); a run without charges adds no record.
        if (!charges.isEmpty()) {
            counter.append();
            put(counter, "nxtnum", n.toShortest());
            counter.post();
        }
        // The run's settings are stamped on the first `Global` record even when there were no
        // charges.
        global.first();
        qvn::db::stampCurrentRecord(
            global,
            {QStringLiteral("TCIntrAge"), QStringLiteral("TCIntMRate"), QStringLiteral("TCMinIntCg"),
             QStringLiteral("TCMrkIvPrn"), QStringLiteral("TCDfIntTrm"), QStringLiteral("TCLstIntRun")},
            {QString::number(run.options.over * 3), run.options.rate.trimmed(), run.options.minimum.trimmed(),
             run.markPrinted ? QStringLiteral("Y") : QStringLiteral("N"), run.terms, date.ivDate});
    });
    return numbers;
}

// ---- the report -----------------------------------------------------------------------------------------------

QString InterestCreatedLine(const QString &invoiceDate, const InterestOptions &options)
{
    if (options.flat)
        return QStringLiteral("Created Invoices Dated: ") + invoiceDate +
               QStringLiteral(" and charged a flat rate of ") + options.flatFee + QStringLiteral(" as fee.");
    return QStringLiteral("Created Invoices Dated: ") + invoiceDate + QStringLiteral(" and charged ") + options.rate +
           QStringLiteral(" percent interest.");
}

// A row goes on the current page when it is the page's first or when it ends at or above limit.
// For example, with first 100, step 20, height 17 and limit 160, rows start at 100, 120 and 140
// (the last ends at 157), and the fourth would end at 177, so pages take 3 rows each.
QList<int> RowsPerPage(int rows, int first, int step, int height, int limit)
{
    QList<int> pages;
    int onPage = 0;
    int y = first;
    for (int r = 0; r < rows; ++r) {
        if (onPage > 0 && y + height > limit) {
            pages << onPage;
            onPage = 0;
            y = first;
        }
        ++onPage;
        y += step;
    }
    // With no rows the result is one page of zero rows, so the report still prints its heading.
    if (onPage > 0 || pages.isEmpty())
        pages << onPage;
    return pages;
}

namespace {

struct ReportPen {
    qvn::print::Canvas &canvas;
    const InterestReport &report;
    int x0, y0, h;
    QString date;
    QList<int> columns; // the x where each column starts
    int numberWidth;    // 10 "X": amounts are right-aligned within it

    // The page's top and the header row; the y of the first row below them.
    int top()
    {
        // Every page starts with the same heading block, so the first row's y it returns is the
        // same on every page.
        int y = y0;
        canvas.textOut(x0, y, report.company);
        y += h;
        canvas.textOut(x0, y, QStringLiteral("Interest Charges Report"));
        canvas.textOut(canvas.pageWidth() - 500, y, QStringLiteral("Page %1").arg(canvas.pageNumber()));
        y += h;
        canvas.textOut(x0, y, QStringLiteral("Date: ") + date);
        y += h;
        canvas.textOut(x0, y, report.createdLine);
        y += h;
        rule(y + h / 2);
        y += h;
        row(report.grid.value(0), y);
        rule(y + h + 1);
        return y + h + 3;
    }

    void rule(int y) { canvas.line(x0, y, canvas.pageWidth() - x0, y); }

    void row(const QStringList &cells, int y)
    {
        for (int c = 0; c < cells.size() && c < columns.size(); ++c) {
            const QString text = cells[c].trimmed().left(20);
            // Cells from the third column on that hold a decimal point are taken as amounts. They
            // are cut to 20 characters and right-aligned to end numberWidth past their column's
            // start.
            if (c >= 2 && text.contains(QLatin1Char('.')))
                canvas.textOut(columns[c] + numberWidth - canvas.textWidth(text), y, text);
            else
                canvas.textOut(columns[c], y, cells[c]);
        }
    }
};

} // namespace

void DrawInterestReport(qvn::print::Canvas &canvas, const InterestReport &report, const qvn::print::CanvasFont &font,
                        int x0, int y0, const QDateTime &now)
{
    canvas.beginDoc(QStringLiteral("Interest Charges"));
    canvas.setFont(font);
    canvas.setPenWidth(3);
    // The height of a sample mixing tall letters and letters that go below the line serves as the
    // line height.
    const int h = canvas.textHeight(QStringLiteral("MXjpy"));
    // The columns and numberWidth start empty and are filled below from the font's text widths.
    ReportPen pen{canvas, report, x0, y0, h, qvn::formatDateTime(now, u"dddd, mmmm d, yyyy, hh:mm AM/PM"), {}, 0};
    const int wide = canvas.textWidth(QString(33, QLatin1Char('X')));
    const int narrow = canvas.textWidth(QString(11, QLatin1Char('X')));
    pen.numberWidth = canvas.textWidth(QString(10, QLatin1Char('X')));
    int columns = 0;
    for (const QStringList &cells : report.grid)
        columns = std::max(columns, int(cells.size()));
    for (int c = 0; c < columns; ++c)
        pen.columns << (c == 0 ? x0 : x0 + wide + (c - 1) * narrow);

    // The body counts every grid row after the header: one per customer, then the totals row.
    const int body = int(report.grid.size()) - 1;
    const int limit = canvas.pageHeight() - 200;
    int first = pen.top();
    // The rows stand h + 3 apart, the same step as the drawing loop below, so the split matches
    // what is drawn.
    const QList<int> pages = RowsPerPage(body, first, h + 3, h, limit);
    int r = 1;
    for (int p = 0; p < pages.size(); ++p) {
        if (p > 0) {
            canvas.textOut(x0, canvas.pageHeight() - 100,
                           QStringLiteral("Continued on page %1 ...").arg(canvas.pageNumber() + 1));
            canvas.newPage();
            first = pen.top();
        }
        int y = first;
        for (int i = 0; i < pages[p]; ++i, ++r, y += h + 3) {
            // The totals row stands under a rule of its own.
            if (r == body)
                pen.rule(y - 2);
            pen.row(report.grid[r], y);
        }
    }
    // The count printed leaves out the totals row.
    const int customers = std::max(0, body - 1);
    canvas.textOut(x0, canvas.pageHeight() - 100,
                   QStringLiteral("Report Complete. %1 records printed.").arg(customers));
    canvas.endDoc();
}
