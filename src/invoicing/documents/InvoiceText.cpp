#include "invoicing/documents/InvoiceText.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentFormats.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "platform/core/Conversion.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

const QString kBlankLine = QStringLiteral(" ");

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

class TextBuilder {
public:
    TextBuilder(InvoiceTextKind kind, const InvoiceTextSource &source)
        : email(kind == InvoiceTextKind::Email), s(source), currency(CurrencySymbol.trimmed().left(3))
    {
        const bool rules = FormSettings.textSeparatorLines == QLatin1String("Y");
        rule = email ? QString(40, QLatin1Char('_')) : QString(42, QLatin1Char('-'));
        separator = rules ? rule : kBlankLine;
    }
    InvoiceText build();

private:
    void head();
    void items();
    void totals();
    QString amount(const QString &stored) const { return currency + AmountText(stored); }
    QString amount(const qvn::Decimal &value) const { return currency + value.format(u",0.00"); }

    const bool email;
    const InvoiceTextSource &s;
    const QString currency;
    QString rule;
    QString separator;
    QStringList out;
};

InvoiceText TextBuilder::build()
{
    if (!email)
        out << kBlankLine;
    head();
    if (s.details.empty())
        return {out, false};
    items();
    totals();
    return {out, true};
}

void TextBuilder::head()
{
    const InvoiceHeader &h = s.header;
    if (qvn::toAmount(h.balance).isNegative())
        out << QStringLiteral("C R E D I T") << kBlankLine;
    if (s.mode == QLatin1String(kModeQuote)) {
        out << QStringLiteral("Q U O T E");
    } else {
        if (h.printed == QLatin1String("Y") && FormSettings.printDuplicate)
            out << QStringLiteral("** Duplicate **");
        out << FormSettings.invoiceCaption.trimmed() + (email ? QStringLiteral("   ") : QStringLiteral(" ")) + s.number;
    }
    out << kBlankLine;

    out << CompanyName;
    for (const QString &line : {CompanyAddr1, CompanyAddr2, CompanyAddr3, CompanyAddr4, CompanyPhone})
        if (!blank(line))
            out << line;
    out << separator;

    const InvoiceCustomer &c = s.customer;
    out << c.name << c.address[0];
    for (std::size_t i = 1; i < 4; ++i)
        if (!blank(c.address[i]))
            out << c.address[i];
    out << kBlankLine;
    if (!blank(h.ship[0])) {
        out << FormSettings.shippingCaption.trimmed() << h.ship[0];
        for (std::size_t i = 1; i < 4; ++i)
            if (!blank(h.ship[i]))
                out << h.ship[i];
    }
    out << separator;

    out << QStringLiteral("Date: ") + SortDateInWords(h.sortDate);
    out << QStringLiteral("Number: ") + h.ivNum.trimmed();
    out << QStringLiteral("Account Number: ") + h.custNo.trimmed();
    out << QStringLiteral("Payment Terms: ") + h.terms;
    out << h.notes.trimmed();
    out << (email ? separator : rule);
}

void TextBuilder::items()
{
    const qvn::FormSettingsRecord &f = FormSettings;
    int row = 0;
    for (const InvoiceDetail &d : s.details) {
        ++row;
        const QString code = d.code.trimmed();
        const QString description = d.description.trimmed();
        const QString price = d.unitPrice.trimmed();
        const QString taxed = d.taxed.trimmed();
        const QString extension = d.extension.trimmed();
        if (description.size() < 2)
            continue;
        const QString quantity = TypedDecimalsText(d.quantity.trimmed().left(20), 6).left(20);
        if (email ? !code.isEmpty() : !extension.isEmpty())
            out << QStringLiteral("*** Line Item Number: ") + QString::number(row);
        if (f.printProductCodes && !code.isEmpty())
            out << f.productCodeHeading.trimmed() + QStringLiteral(": ") + code;
        if (!blank(quantity))
            out << f.quantityHeading.trimmed() + QStringLiteral(": ") + quantity;
        if (!price.isEmpty())
            out << f.unitCostHeading.trimmed() + QStringLiteral(": ") + amount(price);
        if (!taxed.isEmpty())
            out << QStringLiteral("Taxable: ") + taxed;
        const QString extensionLine = extension.isEmpty()
                                          ? QString()
                                          : f.extensionHeading.trimmed() + QStringLiteral(": ") + amount(extension);
        const QString captioned = f.descriptionHeading.trimmed() + QStringLiteral(": ") + description;
        if (email) {
            if (!extension.isEmpty())
                out << extensionLine;
            out << (blank(quantity) ? description : captioned);
        } else if (!extension.isEmpty()) {
            out << extensionLine << captioned;
        } else {
            out << description;
        }
        out << kBlankLine;
    }
    out << (email ? separator : rule);
}

void TextBuilder::totals()
{
    const InvoiceHeader &h = s.header;
    out << QStringLiteral("Total: ") + amount(h.net);
    if (!blank(TaxCaption) || !qvn::toAmount(h.tax).isZero()) {
        const QString rate = h.taxRate.trimmed();
        out << (rate.isEmpty() ? QString() : rate + QStringLiteral("% ")) + TaxCaption + QLatin1Char(' ') +
                   amount(h.tax);
    }
    out << QStringLiteral("Grand Total: ") + amount(h.total);
    if (h.pdDate.trimmed().size() > 7)
        out << QStringLiteral("Paid Date: ") + h.pdDate.trimmed();
    out << QStringLiteral("Paid Amount: ") + amount(h.paid);
    out << QStringLiteral("Balance Due: ") + amount(h.balance);

    const InvoiceCustomer &c = s.customer;
    const QString notes = email ? c.notes.left(245) : c.notes.trimmed().left(245);
    if (c.printNotes && notes.trimmed().size() > 1) {
        if (FormSettings.textSeparatorLines == QLatin1String("Y"))
            out << rule;
        out << (QStringLiteral("Notes: ") + notes).left(252);
    }
    if (FormSettings.salesMessage) {
        out << separator;
        if (!blank(SalesMsg1))
            out << QStringList{SalesMsg1.trimmed(), SalesMsg2.trimmed(), SalesMsg3.trimmed(), SalesMsg4.trimmed()}.join(
                QLatin1Char(' '));
    }
    if (FormSettings.customerAging) {
        const std::array<qvn::Decimal, 4> &b = s.aging;
        out << kBlankLine;
        out << QStringLiteral("Total Account Balance: ") + (b[0] + b[1] + b[2] + b[3]).format(u",0.00");
        out << AgingCaption1 + QLatin1Char(' ') + b[0].format(u",0.00");
        out << AgingCaption2 + QLatin1Char(' ') + b[1].format(u",0.00");
        out << AgingCaption3 + QLatin1Char(' ') + b[2].format(u",0.00");
        out << QStringLiteral("Over ") + AgingDays3.trimmed() + QStringLiteral(": ") + b[3].format(u",0.00");
    }
}

InvoiceText built(InvoiceTextKind kind, const InvoiceTextSource &source)
{
    InvoiceText text = TextBuilder(kind, source).build();
    if (!text.complete)
        qvn::ui::ShowMessage(QString::fromLatin1(kNoDetailLinesText));
    return text;
}

// Reads what the text is built from; nullopt after the message when the customer is not on file.
std::optional<InvoiceTextSource> readSource(qvn::db::Table &invs)
{
    InvoiceTextSource source;
    source.number = DocNumber;
    source.mode = DocMode;
    source.header = InvoiceHeaderOf(invs);
    qvn::db::Database &db = *invs.database();
    source.customer = FindInvoiceCustomer(db, AgingCustNo);
    if (!source.customer.found) {
        qvn::ui::ShowMessage(QString::fromLatin1(kCustomerNotOnFileText));
        return std::nullopt;
    }
    source.details = ReadInvoiceDetails(db, DocNumber);
    if (!source.details.empty() && FormSettings.customerAging) {
        ComputeCustomerAging();
        source.aging = AgingBuckets;
    }
    return source;
}

} // namespace

InvoiceText InvoiceTextOf(InvoiceTextKind kind, const InvoiceTextSource &source)
{
    return TextBuilder(kind, source).build();
}

qvn::print::CanvasFont InvoiceTextFont(InvoiceTextKind kind)
{
    qvn::print::CanvasFont font;
    font.name = kind == InvoiceTextKind::Email ? QStringLiteral("Arial") : QStringLiteral("Courier New");
    font.size = 10;
    return font;
}

std::optional<InvoiceText> BuildInvoiceEmailText(qvn::db::Table &invs, bool defaultMailProgram)
{
    const std::optional<InvoiceTextSource> source = readSource(invs);
    // No address of an earlier document may stay behind for a document that has no customer.
    DocEmailAddress = source ? source->customer.email.trimmed().left(50) : QString();
    if (!source)
        return std::nullopt;
    if (!DocEmailMode && defaultMailProgram && DocEmailAddress.isEmpty())
        qvn::ui::ShowMessage(QString::fromLatin1(kBlankEmailAddressText));
    return built(InvoiceTextKind::Email, *source);
}

std::optional<InvoiceText> BuildInvoiceClipboardText(qvn::db::Table &invs)
{
    SetDocumentContext(invs.fieldByName(QStringLiteral("IvNum")).asString(),
                       invs.fieldByName(QStringLiteral("IvTran")).asString(),
                       invs.fieldByName(QStringLiteral("IvCustNo")).asString());
    const std::optional<InvoiceTextSource> source = readSource(invs);
    if (!source)
        return std::nullopt;
    InvoiceText text = built(InvoiceTextKind::Clipboard, *source);
    if (text.complete)
        QGuiApplication::clipboard()->setText(text.lines.join(QLatin1Char('\n')));
    return text;
}
