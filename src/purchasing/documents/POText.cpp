/*
 * Builds the purchase order of the current context as plain text, for an e-mail body or for the
 * clipboard. Both paths load the order through readOrder, which always uses the order mode and
 * gives up with one message when the header or the vendor is missing. POTextSourceOf maps the
 * order onto a DocumentTextSource, and built renders it and reports an incomplete result. The
 * e-mail path also leaves the vendor's address in POEmailAddress. The clipboard path first sets
 * the context from the selected PORec row.
 */
#include "purchasing/documents/POText.h"

#include "documents/DocumentFormats.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/settings/FormsOptions.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

const QString kBlankLine = QStringLiteral(" ");

// The order of the context with its vendor; nullopt after the message when either is not on file.
std::optional<PODocument> readOrder(qvn::db::Database &db)
{
    // The order mode is passed instead of PODocMode, so a context left in file-copy mode still
    // yields the order's text. A missing header and a missing vendor both end in the same "Vendor
    // not found." message.
    std::optional<PODocument> doc = LoadPODocument(db, PODocNumber, QString::fromLatin1(kPOModeOrder), PODocVendNo);
    if (!doc || !doc->vendor.found) {
        qvn::ui::ShowMessage(QString::fromLatin1(kPOVendorNotOnFileText));
        return std::nullopt;
    }
    return doc;
}

DocumentText built(const PODocument &doc, DocumentTextKind kind)
{
    DocumentText text = DocumentTextOf(kind, POTextSourceOf(doc));
    if (!text.complete)
        qvn::ui::ShowMessage(QString::fromLatin1(kNoPODetailLinesText));
    return text;
}

} // namespace

DocumentTextSource POTextSourceOf(const PODocument &doc)
{
    DocumentTextSource s;
    // The duplicate line comes first in the title, above the caption and number.
    if (doc.printedBefore && POFormSettings.printDuplicate)
        s.title << QStringLiteral("** Duplicate **");
    s.title << POFormSettings.poCaption.trimmed() + QLatin1Char(' ') + doc.number;
    s.header = doc.header;
    s.party = doc.vendor;
    s.details = doc.lines;
    s.printProductCodes = FormSettings.poPrintProductCodes == QLatin1String("Y");
    // Same threshold as the printed page: at least 8 characters after trimming; a shorter date
    // adds nothing after the grand total.
    if (doc.receivedDate.trimmed().size() > 7)
        s.afterGrandTotal << kBlankLine
                          << QStringLiteral("Date Received: ") + SortDateInWords(doc.receivedDate.trimmed());
    s.messages = {POMessage1, POMessage2, POMessage3, POMessage4};
    // A blank line separates the messages from the two signature lines, which are added even when
    // empty.
    s.closing << kBlankLine << doc.sig1 << doc.sig2;
    return s;
}

std::optional<DocumentText> BuildPOEmailText(qvn::db::Database &db, bool defaultMailProgram)
{
    const std::optional<PODocument> doc = readOrder(db);
    // No address of an earlier order may stay behind for an order that has no vendor.
    POEmailAddress = doc ? doc->vendor.email.trimmed().left(50) : QString();
    if (!doc)
        return std::nullopt;
    // The blank-address note appears only outside a batch e-mail run, only with the default mail
    // program, and only for an empty address.
    if (!POEmailMode && defaultMailProgram && POEmailAddress.isEmpty())
        qvn::ui::ShowMessage(QString::fromLatin1(kBlankVendorEmailText));
    return built(*doc, DocumentTextKind::Email);
}

std::optional<DocumentText> BuildPOClipboardText(qvn::db::Table &orders)
{
    // The context is overwritten from the table's current row, so after this call the page and
    // e-mail builders also refer to this order.
    SetPOContext(orders.fieldByName(QStringLiteral("IvNum")).asString(),
                 orders.fieldByName(QStringLiteral("IvCustNo")).asString(), QString::fromLatin1(kPOModeOrder));
    const std::optional<PODocument> doc = readOrder(*orders.database());
    if (!doc)
        return std::nullopt;
    DocumentText text = built(*doc, DocumentTextKind::Clipboard);
    // Only a complete text reaches the clipboard, its lines joined with "\n"; an order without
    // lines leaves the clipboard unchanged.
    if (text.complete)
        QGuiApplication::clipboard()->setText(text.lines.join(QLatin1Char('\n')));
    return text;
}
