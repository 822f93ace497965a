/*
 * Builds in memory the bytes of each default settings file the program ships, and can write them
 * all into a folder. Each file's contents come from encoding a record filled with the shipped
 * values, so a change to one of the default functions changes that shipped file. The window
 * position file is an ini text built the same way. WriteShippedDefaults walks the list from
 * ShippedDefaultFiles and writes each file with an atomic replace, stopping at the first failure.
 */
#include "shell/start/ShippedDefaults.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/IniFile.h"
#include "platform/ui/WindowPosition.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/SettingsRecords.h"

using namespace qvn;

namespace {

// This is the one font record shared by the plain font files: Arial, size 10, black, style 0.
FontRecord arial10()
{
    FontRecord r;
    r.name = QStringLiteral("Arial");
    r.size = 10;
    r.color = kColorBlack;
    r.style = 0;
    return r;
}

// Many options are stored as text, such as "Y"/"N" flags and numbers in strings, because the
// record's fields are typed that way; only the first group are bools.
FormSettingsRecord defaultFormSettings()
{
    FormSettingsRecord f;
    f.verticalLines = true;
    f.horizontalLines = false;
    f.lineWidths = QStringLiteral("1");
    f.boxAroundStatements = true;
    f.boxAroundInvoices = true;
    f.customerAging = true;
    f.useShading = false;
    f.letterheadStyle = false;
    f.salesMessage = true;
    f.printProductCodes = true;
    f.moveDownTotals = false;
    f.boxTop = QStringLiteral("10");
    f.topMargin = QStringLiteral("0");
    f.leftMargin = QStringLiteral("0");
    f.printBitmapLogo = false;
    f.shadingLineStyle = QStringLiteral("D");
    f.shadingLineSpacing = QStringLiteral("8");
    f.moveAddressesRight = QStringLiteral("0");
    f.dontPrintCompanyAddress = QStringLiteral("N");
    f.maxLines = QStringLiteral("10");
    f.invoiceCaption = QStringLiteral("INVOICE");
    f.statementCaption = QStringLiteral("STATEMENT");
    f.packingSlipCaption = QStringLiteral("PACKING SLIP");
    f.fileCopyCaption = QStringLiteral("FILE COPY");
    f.productCodeHeading = QStringLiteral("Product Code");
    f.quantityHeading = QStringLiteral("Quantity");
    f.descriptionHeading = QStringLiteral("Description");
    f.unitCostHeading = QStringLiteral("Unit Cost");
    f.extensionHeading = QStringLiteral("Extension");
    f.shippingCaption = QStringLiteral("Ship To:");
    f.showPrinterDialog = QStringLiteral("N");
    f.poPrintProductCodes = QStringLiteral("Y");
    f.defaultQuantity = QStringLiteral("1");
    f.envelopeLineSpacing = QStringLiteral("100");
    f.envelopeLeftMargin = QStringLiteral("100");
    f.envelopeTopMargin = QStringLiteral("1300");
    f.envelopeSendAddressLeft = QStringLiteral("1400");
    f.envelopeLandscape = QStringLiteral("L");
    f.envelopeUseShipTo = QStringLiteral("N");
    f.newInvoiceToLabelQueue = QStringLiteral("N");
    f.batchPrintToLabelQueue = QStringLiteral("N");
    f.invoiceCopies = QStringLiteral("0");
    f.envelopeReturnAddress = QStringLiteral("Y");
    f.receiptPrinterMode = QStringLiteral("N");
    return f;
}

POFormSettingsRecord defaultPOFormSettings()
{
    POFormSettingsRecord p;
    p.newPOPrintFlag = QStringLiteral("N");
    p.copies = QStringLiteral("0");
    p.poCaption = QStringLiteral("PURCHASE ORDER");
    p.printInvoiceQtyTotal = QStringLiteral("N");
    p.printPOQtyTotal = QStringLiteral("N");
    p.skipLineBetweenItems = QStringLiteral("N");
    return p;
}

EmailSettingsRecord defaultSmtpSettings()
{
    // The SMTP dialog starts with port 25 and everything else empty; its writer keeps a single blank subject.
    EmailSettingsRecord e;
    e.port = QStringLiteral("25");
    e.subject = QStringLiteral(" ");
    return e;
}

EmailSettingsRecord defaultStatementPrintSettings()
{
    EmailSettingsRecord e;
    e.flag2 = QStringLiteral("N"); // "Bypass customers with an email address"
    return e;
}

// Each window position section gets top 10, left 10 and its default width and height; the ini is
// built in memory and only its bytes are returned, so nothing is written here.
QByteArray defaultWindowPositions()
{
    IniFile ini;
    for (const QString &section : windowPositionSections()) {
        const QSize size = defaultWindowSize(section);
        ini.writeInteger(section, QStringLiteral("Top"), 10);
        ini.writeInteger(section, QStringLiteral("Left"), 10);
        ini.writeInteger(section, QStringLiteral("Width"), size.width());
        ini.writeInteger(section, QStringLiteral("Height"), size.height());
    }
    return ini.toBytes();
}

} // namespace

QList<ShippedFile> ShippedDefaultFiles()
{
    // The font record is encoded once and shared, so all ten plain font files hold the same bytes.
    const QByteArray font = arial10().encode();
    // invpohead.fnt and shadepfont.fnt use their own layouts, a header record and a colour-only
    // record, instead of the font record.
    return {
        {QStringLiteral("forms1.fnt"), defaultFormSettings().encode()},
        {QStringLiteral("POforms1.fnt"), defaultPOFormSettings().encode()},
        {QStringLiteral("agfont.fnt"), font},
        {QStringLiteral("capfont.fnt"), font},
        {QStringLiteral("compfont.fnt"), font},
        {QStringLiteral("custfont.fnt"), font},
        {QStringLiteral("edfont.fnt"), font},
        {QStringLiteral("invpohead.fnt"), HeaderRecord(kColorBtnFace, kDefaultBorderIntensity).encode()},
        {QStringLiteral("envpfont.fnt"), font},
        {QStringLiteral("rptfont.fnt"), font},
        {QStringLiteral("shadepfont.fnt"), ColorOnlyRecord(kColorBlack).encode()},
        {QStringLiteral("smgfont.fnt"), font},
        {QStringLiteral("formfont.fnt"), font},
        {QStringLiteral("mgrfont.fnt"), font},
        {QStringLiteral("SetEm.qvs"), defaultSmtpSettings().encode()},
        {QStringLiteral("SetBSP.qvs"), defaultStatementPrintSettings().encode()},
        {QStringLiteral("QVNStock.INI"), defaultWindowPositions()},
    };
}

bool WriteShippedDefaults(const QString &folder, QString *error)
{
    for (const ShippedFile &f : ShippedDefaultFiles()) {
        // SetEm.qvs holds the SMTP password, so it alone is written owner-only; the name is
        // compared without regard to case.
        const FileAccess access = f.name.compare(QLatin1String("SetEm.qvs"), Qt::CaseInsensitive) == 0
                                      ? FileAccess::OwnerOnly
                                      : FileAccess::Default;
        // Files written before a failure stay in the folder, and the loop stops at the first
        // error, leaving writeFileAtomically's text in *error.
        if (!writeFileAtomically(folder + QLatin1Char('/') + f.name, f.contents, access, error))
            return false;
    }
    return true;
}
