/*
 * Fills form letters with customer and company data and prints one letter for each customer in the
 * label queue. The kKeywords table drives two things: the sorted reference list and the order of
 * MergeValuesFor's output. MergeValuesFor turns a LetterCustomer (read from the customer table),
 * that customer's aging and a LetterCompany (copied from globals) into keyword values.
 * ReplaceMergeKeywords puts those values into a document in one forward scan. RunLetterMerge
 * repeats the lookup, aging, cloning, replacing and printing row by row.
 */
#include "labels/LetterMerge.h"

#include "masterdata/Party.h"
#include "platform/db/Table.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

using qvn::db::Table;

namespace {

// One row of the keyword table; the description is the text the reference list shows after " - ".
struct KeywordEntry {
    const char *keyword;
    const char *description; // nullptr: not in the reference list
};

// The replacement table's order.
constexpr KeywordEntry kKeywords[] = {
    {"TLCSTNO", "Customer Number"},
    {"TLCSTNAME", "Customer Name"},
    {"TLCSTBAL", "Customer Balance"},
    {"TLCSTLPMT", "Customers Last Payment Date"},
    {"TLCSTLSTINV", "Customers Last Invoice Number"},
    {"TLCSTTYPE", "Customer Type"},
    {"TLCSTCREDIT", "Customer Credit Limit"},
    {"TLCSTTERMS", "Customer Payment Terms"},
    {"TLCSTADD1", "Customer Address Line 1"},
    {"TLCSTADD2", "Customer Address Line 2"},
    {"TLCSTADD3", "Customer Address Line 3"},
    {"TLCSTADD4", "Customer Address Line 4"},
    {"TLCSTPHN1", "Customer Billing Address Phone Number"},
    {"TLCSTSHP1", "Customer Shipping Address Line 1"},
    {"TLCSTSHP2", "Customer Shipping Address Line 2"},
    {"TLCSTSHP3", "Customer Shipping Address Line 3"},
    {"TLCSTSHP4", "Customer Shipping Address Line 4"},
    {"TLCSTPHN2", "Customer Shipping Phone Number"},
    {"TLCSTACUR", "Customer Aging Amount (Category 1)"},
    {"TLCSTA3060", "Customer Aging Amount (Category 2)"},
    {"TLCSTA6090", "Customer Aging Amount (Category 3)"},
    {"TLCSTAOV90", "Customer Aging Amount (Category 4)"},
    {"TLCSTNOTES", "Customer Notes"},
    {"TLCSTSNAME", "Customer Short Name"},
    {"TLCSTMLIST", "Customer Mailing List Sort Code"},
    {"TLCMPNAME", "Default Company Name"},
    {"TLCMPADD1", "Default Company Address Line 1"},
    {"TLCMPADD2", "Default Company Address Line 2"},
    {"TLCMPADD3", "Default Company Address Line 3"},
    {"TLCMPADD4", "Default Company Address Line 4"},
    {"TLCMPADD5", nullptr},
};

// The keywords whose values come from the customer's aging; IsBalanceKeyword compares whole and
// case-sensitively, so "TLCSTBALX" is not one.
const char *const kBalanceKeywords[] = {"TLCSTBAL", "TLCSTACUR", "TLCSTA3060", "TLCSTA6090", "TLCSTAOV90"};

// Candidates for a keyword: a whole word of letters and digits starting "TLC". Whole words as the find of the
// editor counts them: a letter, digit or underscore on either side makes it part of a longer word.
const QRegularExpression &keywordPattern()
{
    // Built once on first use and shared by every search. Only capitals and digits may follow TLC,
    // so "TLCstno" never matches. The \b at each end stops a match inside "XTLCSTNO" or
    // "TLCSTNO_2".
    static const QRegularExpression re(QStringLiteral("\\bTLC[A-Z0-9]+\\b"));
    return re;
}

QString get(Table &t, const char *name)
{
    // Returns the stored text untrimmed; trimming happens later, in MergeValuesFor.
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

QString amount(const qvn::Decimal &d)
{
    return d.format(u",0.00");
}

QString inDateOrder(const QString &monthFirst, const QString &dateOrder)
{
    // Only the exact text "M" keeps the stored month-first date; any other order, blank included,
    // goes through SwapDayMonth.
    return dateOrder == QLatin1String("M") ? monthFirst : SwapDayMonth(monthFirst);
}

} // namespace

QStringList MergeKeywordEntries()
{
    // TLCMPADD5 has no description, so the list has one entry fewer than the table; sorting puts
    // the TLCMP entries before the TLCST ones.
    QStringList out;
    for (const KeywordEntry &k : kKeywords)
        if (k.description)
            out << QString::fromLatin1(k.keyword) + QStringLiteral(" - ") + QString::fromLatin1(k.description);
    out.sort();
    return out;
}

bool IsBalanceKeyword(const QString &keyword)
{
    for (const char *k : kBalanceKeywords)
        if (keyword == QLatin1String(k))
            return true;
    return false;
}

LetterCustomer LetterCustomerOf(Table &t)
{
    // Reads the record the table stands on; RunLetterMerge calls it only after gotoKey has found
    // the customer.
    LetterCustomer c;
    c.custNo = get(t, "CustNo");
    c.name = get(t, "CustName");
    c.type = get(t, "CType");
    c.creditLimit = get(t, "CCreditL");
    c.terms = get(t, "CPayTerms");
    c.phone1 = get(t, "CustPh1");
    c.phone2 = get(t, "CustPh2");
    c.notes = get(t, "CNotes");
    c.shortName = get(t, "CShortName");
    c.sortCode = get(t, "MLSC");
    // The address and shipping lines come from fields numbered 1 to 4 and are held at indices 0 to
    // 3.
    for (int i = 0; i < 4; ++i) {
        c.address[i] = t.fieldByName(QStringLiteral("CustAdd%1").arg(i + 1)).asString();
        c.shipping[i] = t.fieldByName(QStringLiteral("CustShp%1").arg(i + 1)).asString();
    }
    return c;
}

LetterCompany LetterCompanyFromGlobals()
{
    // Copies the globals as they are at this call; later changes to the globals do not reach the
    // returned value.
    LetterCompany c;
    c.currencySymbol = CurrencySymbol;
    c.name = CompanyName;
    c.phone = CompanyPhone;
    c.dateOrder = DateOrder;
    c.address[0] = CompanyAddr1;
    c.address[1] = CompanyAddr2;
    c.address[2] = CompanyAddr3;
    c.address[3] = CompanyAddr4;
    return c;
}

QList<MergeValue> MergeValuesFor(const LetterCustomer &c, const CustomerAging &aging, const LetterCompany &company)
{
    // The balance is the trimmed currency symbol written straight before the amount, with no
    // space: a symbol " $ " and amount text "1,234.50" give "$1,234.50".
    const QHash<QString, QString> values = {
        {QStringLiteral("TLCSTNO"), c.custNo},
        {QStringLiteral("TLCSTNAME"), c.name},
        {QStringLiteral("TLCSTBAL"), company.currencySymbol.trimmed() + amount(aging.balance())},
        {QStringLiteral("TLCSTLPMT"), inDateOrder(aging.lastPaymentDate, company.dateOrder)},
        {QStringLiteral("TLCSTLSTINV"), inDateOrder(aging.lastInvoiceDate, company.dateOrder)},
        {QStringLiteral("TLCSTTYPE"), c.type},
        {QStringLiteral("TLCSTCREDIT"), c.creditLimit},
        {QStringLiteral("TLCSTTERMS"), c.terms},
        {QStringLiteral("TLCSTADD1"), c.address[0]},
        {QStringLiteral("TLCSTADD2"), c.address[1]},
        {QStringLiteral("TLCSTADD3"), c.address[2]},
        {QStringLiteral("TLCSTADD4"), c.address[3]},
        {QStringLiteral("TLCSTPHN1"), c.phone1},
        {QStringLiteral("TLCSTSHP1"), c.shipping[0]},
        {QStringLiteral("TLCSTSHP2"), c.shipping[1]},
        {QStringLiteral("TLCSTSHP3"), c.shipping[2]},
        {QStringLiteral("TLCSTSHP4"), c.shipping[3]},
        {QStringLiteral("TLCSTPHN2"), c.phone2},
        {QStringLiteral("TLCSTACUR"), amount(aging.buckets[0])},
        {QStringLiteral("TLCSTA3060"), amount(aging.buckets[1])},
        {QStringLiteral("TLCSTA6090"), amount(aging.buckets[2])},
        {QStringLiteral("TLCSTAOV90"), amount(aging.buckets[3])},
        {QStringLiteral("TLCSTNOTES"), c.notes},
        {QStringLiteral("TLCSTSNAME"), c.shortName},
        {QStringLiteral("TLCSTMLIST"), c.sortCode},
        {QStringLiteral("TLCMPNAME"), company.name},
        {QStringLiteral("TLCMPADD1"), company.address[0]},
        {QStringLiteral("TLCMPADD2"), company.address[1]},
        {QStringLiteral("TLCMPADD3"), company.address[2]},
        {QStringLiteral("TLCMPADD4"), company.address[3]},
        {QStringLiteral("TLCMPADD5"), company.phone},
    };
    QList<MergeValue> out;
    // The output follows kKeywords, not the hash. A keyword missing from the hash would come out
    // empty. Every value is trimmed here, after the balance was built.
    for (const KeywordEntry &k : kKeywords) {
        const QString keyword = QString::fromLatin1(k.keyword);
        out << MergeValue{keyword, values.value(keyword).trimmed()};
    }
    return out;
}

int ReplaceMergeKeywords(QTextDocument &document, const QList<MergeValue> &values)
{
    // CRLF becomes a single newline before insertion. If values holds a keyword twice, the later
    // value wins because insert replaces the earlier one.
    QHash<QString, QString> byKeyword;
    for (const MergeValue &v : values) {
        QString text = v.value;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        byKeyword.insert(v.keyword, text);
    }
    int replaced = 0;
    QTextCursor found(&document);
    QTextCursor edit(&document);
    // All the replacements fall between this beginEditBlock and the endEditBlock after the loop.
    edit.beginEditBlock();
    int from = 0;
    for (;;) {
        found = document.find(keywordPattern(), from, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            break;
        // A TLC word that is not a keyword, such as "TLCXYZ", is left as it is, and the search
        // moves past its end.
        const auto value = byKeyword.constFind(found.selectedText());
        if (value == byKeyword.constEnd()) {
            from = found.selectionEnd();
            continue;
        }
        // The keyword's own format: that of its first character.
        QTextCursor first(&document);
        // charFormat gives the format of the character before the cursor, so one past the start
        // reads the keyword's first character.
        first.setPosition(found.selectionStart() + 1);
        const QTextCharFormat format = first.charFormat();
        found.insertText(*value, format);
        // After insertText the cursor stands at the end of the inserted value, so the search
        // resumes after it. A customer named "TLCMPNAME & Sons" is therefore not merged again, and
        // an empty value leaves nothing to find again.
        from = found.position();
        ++replaced;
    }
    edit.endEditBlock();
    return replaced;
}

int ReplaceMergeKeyword(QTextDocument &document, const QString &keyword, const QString &value)
{
    // The value goes in a one-entry list, so the same one-pass rules apply, CRLF handling
    // included.
    return ReplaceMergeKeywords(document, {MergeValue{keyword, value}});
}

bool LetterUsesBalances(const QTextDocument &document)
{
    // Stops at the first balance keyword; each other TLC word is stepped over from its end.
    for (QTextCursor c = document.find(keywordPattern(), 0, QTextDocument::FindCaseSensitively); !c.isNull();
         c = document.find(keywordPattern(), c.selectionEnd(), QTextDocument::FindCaseSensitively))
        if (IsBalanceKeyword(c.selectedText()))
            return true;
    return false;
}

LetterRunResult RunLetterMerge(qvn::db::Database &db, const QList<LabelRow> &rows, const QTextDocument &letter,
                               const QString &title, const LetterCompany &company, const AgingLimits &limits,
                               const QDate &today, const LetterPrintJob &printJob,
                               const std::function<void(int row, int count)> &progress)
{
    LetterRunResult result;
    // Customers are looked up through the number index, keyed on CustNo.
    Table customer(&db, CustomerParty().tableName);
    customer.open();
    customer.setIndexName(CustomerParty().numberIndex);
    const int count = int(rows.size());
    for (int i = 0; i < count; ++i) {
        const LabelRow &row = rows.at(i);
        // The number is the caption, trimmed and cut to kPartyNumberWidth characters. Only rows of
        // kind "C" with a non-empty number are looked up; every other row counts as skipped.
        const QString number = row.caption.trimmed().left(kPartyNumberWidth);
        bool onFile = false;
        if (row.kind == QLatin1String("C") && !number.isEmpty()) {
            customer.setKey();
            customer.fieldByName(QStringLiteral("CustNo")).setAsString(number);
            // gotoKey needs an exact match, so a number that is not on file skips the row instead
            // of landing on a neighbouring customer.
            onFile = customer.gotoKey();
        }
        if (!onFile) {
            ++result.skipped;
        } else {
            const LetterCustomer who = LetterCustomerOf(customer);
            // Aging is computed only for customers that were found, using the company's date
            // order.
            const CustomerAging aging = AgeCustomer(db, number, limits, company.dateOrder, today);
            // Each customer gets a fresh clone, so the template letter keeps its keywords. The
            // clone lives until the end of this branch.
            std::unique_ptr<QTextDocument> merged(letter.clone());
            ReplaceMergeKeywords(*merged, MergeValuesFor(who, aging, company));
            printJob([&](qvn::print::Canvas &canvas) { DrawLetter(canvas, *merged, title); });
            ++result.printed;
        }
        // Progress is reported for every row, skipped ones included, with the row counted from 1.
        if (progress)
            progress(i + 1, count);
    }
    return result;
}

QString LetterRunStatus(const LetterRunResult &result)
{
    // A run with nothing skipped gives no status text, however many letters were printed.
    if (result.skipped == 0)
        return QString();
    return QStringLiteral("%1 letter(s) printed. %2 row(s) of the label queue were skipped: only customers on "
                          "file get a letter.")
        .arg(result.printed)
        .arg(result.skipped);
}
