#pragma once
// The per-workstation settings records and their files: "useropts.qvs" (69 bytes), the font and colour files
// (48 bytes), "forms1.qvs" (770 bytes), "POforms1.qvs" (194 bytes) and the e-mail settings files (331 bytes).
// Every file holds exactly one record and nothing else; texts are short texts in Windows-1252, numbers
// little-endian, and bytes no field owns are zero.

#include "platform/files/AtomicFile.h"
#include "platform/files/RecordFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qvn {

// ---------------------------------------------------------------------------------------------------------------
// "useropts.qvs" in the start folder: the last server and login.
struct UserOptsRecord {
    static constexpr int Size = 69;
    static constexpr FileAccess Access = FileAccess::Default;

    QString server;  // 0: text[60], server name, "@", address
    QString loginId; // 61: text[5]
    QString marker;  // 67: text[1], "T" whenever the login writes the file; never read

    static UserOptsRecord decode(const QByteArray &bytes);
    // unholdable: see writeShortString (RecordFields.h).
    QByteArray encode(QString *unholdable = nullptr) const;
    friend bool operator==(const UserOptsRecord &, const UserOptsRecord &) = default;
};

inline constexpr char kUserOptsFile[] = "useropts.qvs";
inline constexpr char kUserOptsMarker[] = "T";

// ---------------------------------------------------------------------------------------------------------------
// Font and colour record, used by the twelve font files of the "uls" folder and by "RptFont.qvs".
struct FontRecord {
    static constexpr int Size = 48;
    static constexpr FileAccess Access = FileAccess::Default;

    QString name;            // 0: text[32]; 33..35 zero
    std::int32_t size = 0;   // 36: points (in "invpohead.qvs": the border intensity in percent)
    std::uint32_t color = 0; // 40: 0x00BBGGRR, or a system colour 0xFF0000nn
    std::uint8_t style = 0;  // 44: FontStyle bits; 45..47 zero

    static FontRecord decode(const QByteArray &bytes);
    QByteArray encode(QString *unholdable = nullptr) const;
    friend bool operator==(const FontRecord &, const FontRecord &) = default;
};

enum FontStyle : std::uint8_t { FontBold = 0x01, FontItalic = 0x02, FontUnderline = 0x04, FontStrikeOut = 0x08 };

inline constexpr char kFormFontFile[] = "formfont.qvs";     // BodyFont
inline constexpr char kCapFontFile[] = "capfont.qvs";       // CaptionFont
inline constexpr char kCompFontFile[] = "compfont.qvs";     // CompanyFont
inline constexpr char kCustFontFile[] = "custfont.qvs";     // CustomerFont
inline constexpr char kEdFontFile[] = "edfont.qvs";         // ManagerFont (the manager windows, not the editors)
inline constexpr char kMgrFontFile[] = "mgrfont.qvs";       // EditorFont (the editors, not the managers)
inline constexpr char kAgFontFile[] = "agfont.qvs";         // AgingFont
inline constexpr char kSmgFontFile[] = "smgfont.qvs";       // SalesMsgFont
inline constexpr char kEnvpFontFile[] = "envpfont.qvs";     // EnvelopeFont
inline constexpr char kBoxpFontFile[] = "boxpfont.qvs";     // BoxColorRec (colour only)
inline constexpr char kShadepFontFile[] = "shadepfont.qvs"; // ShadeColorRec (colour only)
inline constexpr char kInvPoHeadFile[] = "invpohead.qvs";   // HeaderColor (colour), BorderIntensity (size)
inline constexpr char kRptFontFile[] = "RptFont.qvs";       // the report viewer's font

// ---------------------------------------------------------------------------------------------------------------
// "forms1.qvs" and the global FormSettings. Numbers are texts as typed in masked boxes; "Y"/"N" fields are
// text[1]; flags are one byte.
struct FormSettingsRecord {
    static constexpr int Size = 770;
    static constexpr FileAccess Access = FileAccess::Default;

    bool verticalLines = false;       // 0   "Vertical Lines"
    bool horizontalLines = false;     // 1   "Horizontal Lines"
    QString lineWidths;               // 2   text[1]  "Line Widths:"
    bool boxAroundStatements = false; // 4   "Box around statements"
    bool boxAroundInvoices = false;   // 5   "Box around invoices"
    bool customerAging = false;       // 6   "Customer Aging"
    bool useShading = false;          // 7   "Use Shading"
    bool letterheadStyle = false;     // 8   "Letterhead Style"
    bool salesMessage = false;        // 9   "Sales Message"
    bool printProductCodes = false;   // 10  "Print Product Codes on Invoices"
    bool moveDownTotals = false;      // 11  "Move down totals for blank lines"
    QString boxTop;                   // 12  text[2]  "Box Top:"
    QString topMargin;                // 15  text[2]  "Top Margin:"
    QString leftMargin;               // 18  text[2]  "Left Margin:"
    bool printBitmapLogo = false;     // 21  "Print bitmap logo"
    QString logoPath;                 // 22  text[250] path of the logo bitmap
    QString shadingLineStyle;         // 273 text[1]  "D" dots, "L" solid
    QString shadingLineSpacing;       // 275 text[2]  shading "Line Spacing:"
    QString moveAddressesRight;       // 278 text[10] "Move Addresses to Right an Additional:"
    QString dontPrintCompanyAddress;  // 289 text[1]  "Don't Print Company Name and Address"
    QString maxLines;                 // 291 text[2]  "Max Lines:"
    QString invoiceCaption;           // 294 text[25] "Invoices:"
    QString statementCaption;         // 320 text[25] "Statements:"
    QString packingSlipCaption;       // 346 text[25] "Packing Slip:"
    QString fileCopyCaption;          // 372 text[25] "File/Remittance Copy:"
    QString productCodeHeading;       // 398 text[15] "Product Code:"
    QString quantityHeading;          // 414 text[15] "Quantity:"
    QString descriptionHeading;       // 430 text[32] "Description:"
    QString unitCostHeading;          // 463 text[15] "Unit Cost:"
    QString extensionHeading;         // 479 text[15] "Extention:"
                                      // 495 11 bytes zero
    QString statementNote;            // 506 text[80] "Statement Note:"
    QString shippingCaption;          // 587 text[25] "Shipping Caption:"
    QString showPrinterDialog;        // 613 text[1]  "Show Printer Selection Dialog before printing"
    QString poPrintProductCodes;      // 615 text[1]  "Print Product Codes on PO's"
    QString defaultQuantity;          // 617 text[9]  "Default Invoice/PO Quantity:"
    QString envelopeLineSpacing;      // 627 text[3]  envelope "Line Spacing:"
    QString envelopeLeftMargin;       // 631 text[4]  envelope "Left Margin:"
    QString envelopeTopMargin;        // 636 text[4]  envelope "Top Margin:"
    QString envelopeSendAddressLeft;  // 641 text[4]  "Send Address Left: "
    QString envelopeLandscape;        // 646 text[1]  "L" landscape, "P" portrait
    QString envelopeUseShipTo;        // 648 text[1]  "S" ship-to, "N" billing
    QString newInvoiceToLabelQueue;   // 650 text[1]  "On new invoices, copy customer to label queue"
    QString batchPrintToLabelQueue;   // 652 text[1]  "On batch print, copy customer to label queue"
    QString invoiceCopies;            // 654 text[1]  "Print with each invoice:" "Number copies:"
    QString envelopeReturnAddress;    // 656 text[1]  "Print Company Return Address"
    bool packingSlip = false;         // 658 "Packing Slip" with each invoice
    bool fileCopy = false;            // 659 "File/Remittance Copy" with each invoice
    bool printDuplicate = false;      // 660 "Print "Duplicate" on reprinted invoices"
    bool newInvoicePrintFlag = false; // 661 "Set new invoice default print flag ON"
                                      // 662 102 bytes zero
    QString receiptPrinterMode;       // 764 text[1]  "Receipt Printer Mode (receipt printer required)"
    QString textSeparatorLines;       // 766 text[1]  "Y": plain-text forms put a separator line for a blank one
                                      // 768 2 bytes zero

    static FormSettingsRecord decode(const QByteArray &bytes);
    QByteArray encode(QString *unholdable = nullptr) const;
    friend bool operator==(const FormSettingsRecord &, const FormSettingsRecord &) = default;
};

// "POforms1.qvs" and the global POFormSettings.
struct POFormSettingsRecord {
    static constexpr int Size = 194;
    static constexpr FileAccess Access = FileAccess::Default;

    bool autoReceive = false;            // 0   "Auto-Receive PO's"
    QString newPOPrintFlag;              // 1   text[1]  "Set new PO default print flag ON"
    bool printDuplicate = false;         // 3   "Print "Duplicate" on reprinted PO's"
    bool newPOToLabelQueue = false;      // 4   "On new PO's, copy vendor to label queue"
    bool batchPrintToLabelQueue = false; // 5   "On PO batch print, copy vendor to label queue"
    bool fileDuplicateCopy = false;      // 6   "Print with each PO:" "File/Duplicate Copy"
    QString copies;                      // 7   text[1]  "Number copies:"
    QString signatureLine1;              // 9   text[78] "Purchase Order Signature Lines/Comments:" line 1
    QString signatureLine2;              // 88  text[78] line 2
    QString poCaption;                   // 167 text[20] "PO:"
    QString printInvoiceQtyTotal;        // 188 text[1]  "Print invoice quantity total on invoices"
    QString printPOQtyTotal;             // 190 text[1]  "Print PO quantity total on PO's"
    QString skipLineBetweenItems;        // 192 text[1]  "Skip a line between line items"

    static POFormSettingsRecord decode(const QByteArray &bytes);
    QByteArray encode(QString *unholdable = nullptr) const;
    friend bool operator==(const POFormSettingsRecord &, const POFormSettingsRecord &) = default;
};

inline constexpr char kFormsFile[] = "forms1.qvs";
inline constexpr char kPOFormsFile[] = "POforms1.qvs";
inline constexpr char kFormsDefaultFile[] = "forms1.fnt";
inline constexpr char kPOFormsDefaultFile[] = "POforms1.fnt";
inline constexpr char kFormsBackupFile[] = "forms1.bak";
inline constexpr char kPOFormsBackupFile[] = "POforms1.bak";

// ---------------------------------------------------------------------------------------------------------------
// E-mail settings record: SMTP settings and the remembered options of the e-mail and batch dialogs. It can hold
// the SMTP password, so its files are always written readable by the owner only.
struct EmailSettingsRecord {
    static constexpr int Size = 331;
    static constexpr FileAccess Access = FileAccess::OwnerOnly;

    QString smtpServer;    // 0   text[60]
    QString port;          // 61  text[5]
    QString returnAddress; // 67  text[60] return (sender) e-mail address
    QString subject;       // 128 text[70]
    QString password;      // 199 text[60]
    QString userLogin;     // 260 text[60]
    QString flag1;         // 321 text[1]
    QString flag2;         // 323 text[1]
    QString flag3;         // 325 text[1]
    QString flag4;         // 327 text[1]
    QString flag5;         // 329 text[1]

    static EmailSettingsRecord decode(const QByteArray &bytes);
    QByteArray encode(QString *unholdable = nullptr) const;
    friend bool operator==(const EmailSettingsRecord &, const EmailSettingsRecord &) = default;
};

inline constexpr char kSetEMFile[] = "SetEM.qvs";         // SMTP settings (shipped default spelled "SetEm.qvs")
inline constexpr char kSetOpsEMFile[] = "SetOpsEM.qvs";   // e-mail of one invoice
inline constexpr char kPOemOPFile[] = "POemOP.qvs";       // e-mail of one purchase order
inline constexpr char kSetBInvFile[] = "SetBInv.qvs";     // batch e-mail of invoices
inline constexpr char kSetBPOFile[] = "SetBPO.qvs";       // batch e-mail of purchase orders
inline constexpr char kSetBStmntFile[] = "SetBStmnt.qvs"; // batch e-mail of statements
inline constexpr char kSetBSPFile[] = "SetBSP.qvs";       // batch print of statements

// ---------------------------------------------------------------------------------------------------------------
// Reading and writing a record file of the folder, the file found without regard to the case of its name.
//
// Load: when the file could be read, *out becomes its record (a short file's missing bytes read as zero, bytes
// after the record are ignored; the result tells truncated() and oversized()); when the file is missing or cannot
// be read, *out is left as it was and the result says so (exists, ok, error).
// Save: the whole record goes to a temporary file in the folder, renamed over the existing file (whatever the
// case of its name) or, for a new file, to folder/fileName as spelled. A record with a text holding a character
// Windows-1252 cannot hold is refused whole (ok false, error naming the text), never written with '?'.
template <class Record>
RecordFileResult loadSettingsRecord(const QString &folder, const QString &fileName, Record *out);
template <class Record>
RecordFileResult saveSettingsRecord(const QString &folder, const QString &fileName, const Record &record);

// The path of a settings file of the folder (the existing spelling, or fileName as given for a new file).
QString settingsFilePath(const QString &folder, const QString &fileName);

template <class Record>
RecordFileResult loadSettingsRecord(const QString &folder, const QString &fileName, Record *out)
{
    QByteArray bytes;
    const RecordFileResult r = readRecordFile(settingsFilePath(folder, fileName), Record::Size, &bytes);
    if (r.ok && out)
        *out = Record::decode(bytes);
    return r;
}

// The refusal of a record with a text the file cannot hold: nothing is written, and error names the text.
RecordFileResult refusedSettingsRecord(const QString &path, int recordSize, const QString &unholdable);

template <class Record>
RecordFileResult saveSettingsRecord(const QString &folder, const QString &fileName, const Record &record)
{
    QString unholdable;
    const QByteArray bytes = record.encode(&unholdable);
    if (!unholdable.isEmpty())
        return refusedSettingsRecord(settingsFilePath(folder, fileName), Record::Size, unholdable);
    return writeRecordFile(settingsFilePath(folder, fileName), bytes, Record::Access);
}

} // namespace qvn
