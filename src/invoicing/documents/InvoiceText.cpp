/*
 * Builds the plain text of an invoice or quote, either as an e-mail body or for the clipboard.
 * readSource gathers the document context's number and mode, the current header row, the customer
 * and the lines, plus the aging buckets when that setting is on. documentSourceOf turns this into
 * the shared document text source with the title, the paid lines, the sales messages and the aging
 * block, and DocumentTextOf lays out the lines. Both entry points depend on the globals DocNumber,
 * DocMode and AgingCustNo, so the clipboard entry sets them from the row before reading.
 */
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

// A line of one space, used as the spacer after the credit title and before the aging block.
const QString kBlankLine = QStringLiteral(" ");

// The invoice's title, what was paid after the grand total, the sales messages and the aging block.
DocumentTextSource documentSourceOf(DocumentTextKind kind, const InvoiceTextSource &s)
{
    const bool email = kind == DocumentTextKind::Email;
    DocumentTextSource d;
    const InvoiceHeader &h = s.header;
    // A negative balance puts the credit title and a spacer above every other title line, for
    // quotes as well as invoices.
    if (qvn::toAmount(h.balance).isNegative())
        d.title << QStringLiteral("C R E D I T") << kBlankLine;
    if (s.mode == QLatin1String(kModeQuote)) {
        d.title << QStringLiteral("Q U O T E");
    } else {
        // The duplicate mark needs both the header's printed flag "Y" and the setting; a quote
        // never gets it.
        if (h.printed == QLatin1String("Y") && FormSettings.printDuplicate)
            d.title << QStringLiteral("** Duplicate **");
        // The e-mail title has a wider gap: caption "Invoice" and number "1001" give "Invoice
        // 1001" in the e-mail and "Invoice 1001" on the clipboard.
        d.title << FormSettings.invoiceCaption.trimmed() + (email ? QStringLiteral("   ") : QStringLiteral(" ")) +
                       s.number;
    }
    d.header = h;
    d.party = s.customer;
    d.details = s.details;
    d.printProductCodes = FormSettings.printProductCodes;
    // The symbol is trimmed and cut to at most three characters, then put directly in front of
    // each amount.
    const QString currency = CurrencySymbol.trimmed().left(3);
    // A paid date whose trimmed text is seven characters or fewer counts as no date. The paid
    // amount and balance lines are added in every case.
    if (h.pdDate.trimmed().size() > 7)
        d.afterGrandTotal << QStringLiteral("Paid Date: ") + h.pdDate.trimmed();
    d.afterGrandTotal << QStringLiteral("Paid Amount: ") + currency + AmountText(h.paid);
    d.afterGrandTotal << QStringLiteral("Balance Due: ") + currency + AmountText(h.balance);
    d.messages = {SalesMsg1, SalesMsg2, SalesMsg3, SalesMsg4};
    // The total is the sum of the four buckets: 100 + 50 + 0 + 25 gives "175.00", and larger sums
    // get group separators, as in "1,234.50". When the document has no lines, readSource leaves
    // aging default-constructed.
    if (FormSettings.customerAging) {
        const std::array<qvn::Decimal, 4> &b = s.aging;
        d.closing << kBlankLine;
        d.closing << QStringLiteral("Total Account Balance: ") + (b[0] + b[1] + b[2] + b[3]).format(u",0.00");
        d.closing << AgingCaption1 + QLatin1Char(' ') + b[0].format(u",0.00");
        d.closing << AgingCaption2 + QLatin1Char(' ') + b[1].format(u",0.00");
        d.closing << AgingCaption3 + QLatin1Char(' ') + b[2].format(u",0.00");
        // The oldest bucket has no caption of its own and is labelled from AgingDays3 as "Over
        // <days>: ".
        d.closing << QStringLiteral("Over ") + AgingDays3.trimmed() + QStringLiteral(": ") + b[3].format(u",0.00");
    }
    return d;
}

// The text is returned even when it is incomplete, after the message has been shown, so callers
// still get its head.
InvoiceText built(InvoiceTextKind kind, const InvoiceTextSource &source)
{
    InvoiceText text = InvoiceTextOf(kind, source);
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
    // The customer is looked up by AgingCustNo from the document context, not by the row's own
    // customer field. The lines are read by DocNumber.
    qvn::db::Database &db = *invs.database();
    source.customer = FindInvoiceCustomer(db, AgingCustNo);
    if (!source.customer.found) {
        qvn::ui::ShowMessage(QString::fromLatin1(kCustomerNotOnFileText));
        return std::nullopt;
    }
    source.details = ReadInvoiceDetails(db, DocNumber);
    // ComputeCustomerAging fills the global AgingBuckets, which are then copied. It is skipped for
    // a document without lines.
    if (!source.details.empty() && FormSettings.customerAging) {
        ComputeCustomerAging();
        source.aging = AgingBuckets;
    }
    return source;
}

} // namespace

InvoiceText InvoiceTextOf(InvoiceTextKind kind, const InvoiceTextSource &source)
{
    return DocumentTextOf(kind, documentSourceOf(kind, source));
}

std::optional<InvoiceText> BuildInvoiceEmailText(qvn::db::Table &invs, bool defaultMailProgram)
{
    const std::optional<InvoiceTextSource> source = readSource(invs);
    // No address of an earlier document may stay behind for a document that has no customer.
    DocEmailAddress = source ? source->customer.email.trimmed().left(50) : QString();
    if (!source)
        return std::nullopt;
    // The check uses the trimmed address cut to 50 characters, so an address made only of spaces
    // counts as blank. The text is built whether or not the note is shown.
    if (!DocEmailMode && defaultMailProgram && DocEmailAddress.isEmpty())
        qvn::ui::ShowMessage(QString::fromLatin1(kBlankEmailAddressText));
    return built(InvoiceTextKind::Email, *source);
}

std::optional<InvoiceText> BuildInvoiceClipboardText(qvn::db::Table &invs)
{
    // This must come before readSource, which reads DocNumber, DocMode and AgingCustNo. The mode
    // is taken from IvTran, so a quote row gives the quote title.
    SetDocumentContext(invs.fieldByName(QStringLiteral("IvNum")).asString(),
                       invs.fieldByName(QStringLiteral("IvTran")).asString(),
                       invs.fieldByName(QStringLiteral("IvCustNo")).asString());
    const std::optional<InvoiceTextSource> source = readSource(invs);
    if (!source)
        return std::nullopt;
    InvoiceText text = built(InvoiceTextKind::Clipboard, *source);
    // An incomplete text is still returned, but the clipboard keeps its earlier contents. The
    // lines are joined with newlines.
    if (text.complete)
        QGuiApplication::clipboard()->setText(text.lines.join(QLatin1Char('\n')));
    return text;
}
