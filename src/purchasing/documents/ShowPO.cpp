/*
 * Supplies the quick view of a purchase order with its content. loadContent takes the header of
 * the manager's current PORec row and sets PODocVendNo from it. It then passes the header, the
 * received date and the current PODocNumber to LoadPOPreview. LoadPOPreview reads the vendor and
 * the detail lines and cuts each text to its display width. PODocNumber must already name the row
 * being shown.
 */
#include "purchasing/documents/ShowPO.h"

#include "documents/DocumentFormats.h"
#include "platform/db/Table.h"
#include "purchasing/PurchaseOrders.h"
#include "purchasing/documents/PODocument.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

qvn::ui::FormInstance<TShowPO> ShowPO;

DocumentPreview LoadPOPreview(qvn::db::Database &db, const DocumentHeader &header, const QString &receivedDate,
                              const QString &number)
{
    DocumentPreview p;
    p.header = header;
    const DocumentParty vendor = FindPOVendor(db, header.custNo);
    p.partyName = vendor.name;
    p.address = vendor.address;
    p.ship = header.ship;
    // The date, number and account texts are cut to 30 characters, the terms to 35 and the notes
    // to 80.
    p.dateText = (QStringLiteral("Date: ") + SortDateInWords(header.sortDate.trimmed())).left(30);
    p.numberText = (QStringLiteral("Number: ") + number.trimmed()).left(30);
    p.accountText = (QStringLiteral("Account Number: ") + header.custNo.trimmed()).left(30);
    p.terms = header.terms.left(35);
    p.notes = header.notes.left(80);
    // The lines are loaded separately by number; if that header is not found, the preview keeps
    // the header it was given and shows no lines.
    const std::optional<PODocument> doc = LoadPODocument(db, number, QString::fromLatin1(kPOModeOrder), header.custNo);
    if (doc)
        p.details = doc->lines;
    p.printProductCodes = FormSettings.poPrintProductCodes == QLatin1String("Y");
    p.quantityTotal = POFormSettings.printPOQtyTotal == QLatin1String("Y");
    // More than 7 characters, the same threshold as the page and text builders, puts the received
    // date beside the grand total.
    if (receivedDate.trimmed().size() > 7)
        p.besideGrandTotal = QStringLiteral("Date Received: ") + SortDateInWords(receivedDate.trimmed());
    return p;
}

TShowPO::TShowPO(QWidget *parent) : TDocumentView({"ShowPO", "VPOShape1", "POPrinMode", "View Invoice"}, parent) {}

DocumentViewContent TShowPO::loadContent()
{
    qvn::db::Table &orders = *DataModule1->POTbl;
    const DocumentHeader header = DocumentHeaderOf(orders);
    // The vendor number is trimmed and cut to 8 characters, matching SetPOContext, before the
    // preview reads it.
    PODocVendNo = header.custNo.trimmed().left(8);
    const QString received = orders.fieldByName(QStringLiteral("PORecDt")).asString();
    return {LoadPOPreview(*DataModule1->ThisDB, header, received, PODocNumber),
            QStringLiteral("Quick View Purchase Order: ") + PODocNumber};
}
