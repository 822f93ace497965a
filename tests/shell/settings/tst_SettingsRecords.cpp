/*
 * Checks that the settings records encode to fixed-size byte layouts, decode back unchanged, and
 * are saved to and loaded from files in a directory. The byte tests show each text field as one
 * length byte followed by its full width of character bytes, so a 60-character field takes 61
 * bytes, while each boolean flag takes one byte. The fill helpers give the fields differing
 * letters, so a field written at the wrong offset shows up in a round trip or a byte check. The
 * file tests then cover truncated, oversized, missing and unreadable files, refusal of text
 * outside Windows-1252, owner-only modes for email records and file names matched without case.
 */
#include "shell/common/Colors.h"
#include "shell/settings/SettingsRecords.h"
#include "support/RecordBytes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace qvn;
using namespace qvn::test;

namespace {

// A text of exactly n characters, different for every field (so overlapping fields would show).
QString fill(int n, char seed)
{
    // Letters start at 'A' + seed and wrap after 'Z', so fill(3, 2) gives "CDE" and fill(2, 25)
    // gives "ZA".
    QString s;
    for (int i = 0; i < n; ++i)
        s += QLatin1Char(char('A' + (seed + i) % 26));
    return s;
}

bool allZero(const QByteArray &b, int offset, int size)
{
    // When the range runs past the end, mid() returns fewer bytes than size, so the comparison
    // fails rather than passes.
    return b.mid(offset, size) == QByteArray(size, '\0');
}

FormSettingsRecord fullForms()
{
    // The flags are set and each text is filled to its field width, so encode has no spare room
    // and any byte a field does not own must stay zero.
    FormSettingsRecord r;
    r.verticalLines = r.horizontalLines = r.boxAroundStatements = r.boxAroundInvoices = true;
    r.customerAging = r.useShading = r.letterheadStyle = r.salesMessage = true;
    r.printProductCodes = r.moveDownTotals = r.printBitmapLogo = true;
    r.packingSlip = r.fileCopy = r.printDuplicate = r.newInvoicePrintFlag = true;
    // Each field takes the next seed, so adjacent fields start on different letters.
    char s = 0;
    r.lineWidths = fill(1, s++);
    r.boxTop = fill(2, s++);
    r.topMargin = fill(2, s++);
    r.leftMargin = fill(2, s++);
    r.logoPath = fill(250, s++);
    r.shadingLineStyle = fill(1, s++);
    r.shadingLineSpacing = fill(2, s++);
    r.moveAddressesRight = fill(10, s++);
    r.dontPrintCompanyAddress = fill(1, s++);
    r.maxLines = fill(2, s++);
    r.invoiceCaption = fill(25, s++);
    r.statementCaption = fill(25, s++);
    r.packingSlipCaption = fill(25, s++);
    r.fileCopyCaption = fill(25, s++);
    r.productCodeHeading = fill(15, s++);
    r.quantityHeading = fill(15, s++);
    r.descriptionHeading = fill(32, s++);
    r.unitCostHeading = fill(15, s++);
    r.extensionHeading = fill(15, s++);
    r.statementNote = fill(80, s++);
    r.shippingCaption = fill(25, s++);
    r.showPrinterDialog = fill(1, s++);
    r.poPrintProductCodes = fill(1, s++);
    r.defaultQuantity = fill(9, s++);
    r.envelopeLineSpacing = fill(3, s++);
    r.envelopeLeftMargin = fill(4, s++);
    r.envelopeTopMargin = fill(4, s++);
    r.envelopeSendAddressLeft = fill(4, s++);
    r.envelopeLandscape = fill(1, s++);
    r.envelopeUseShipTo = fill(1, s++);
    r.newInvoiceToLabelQueue = fill(1, s++);
    r.batchPrintToLabelQueue = fill(1, s++);
    r.invoiceCopies = fill(1, s++);
    r.envelopeReturnAddress = fill(1, s++);
    r.receiptPrinterMode = fill(1, s++);
    r.textSeparatorLines = fill(1, s++);
    return r;
}

POFormSettingsRecord fullPOForms()
{
    POFormSettingsRecord r;
    r.autoReceive = r.printDuplicate = r.newPOToLabelQueue = r.batchPrintToLabelQueue = r.fileDuplicateCopy = true;
    // The seeds start at 3 here and at 5 in fullEmail, so these records begin on other letters
    // than the forms record.
    char s = 3;
    r.newPOPrintFlag = fill(1, s++);
    r.copies = fill(1, s++);
    r.signatureLine1 = fill(78, s++);
    r.signatureLine2 = fill(78, s++);
    r.poCaption = fill(20, s++);
    r.printInvoiceQtyTotal = fill(1, s++);
    r.printPOQtyTotal = fill(1, s++);
    r.skipLineBetweenItems = fill(1, s++);
    return r;
}

EmailSettingsRecord fullEmail()
{
    EmailSettingsRecord r;
    char s = 5;
    r.smtpServer = fill(60, s++);
    r.port = fill(5, s++);
    r.returnAddress = fill(60, s++);
    r.subject = fill(70, s++);
    r.password = fill(60, s++);
    r.userLogin = fill(60, s++);
    r.flag1 = fill(1, s++);
    r.flag2 = fill(1, s++);
    r.flag3 = fill(1, s++);
    r.flag4 = fill(1, s++);
    r.flag5 = fill(1, s++);
    return r;
}

} // namespace

class TestSettingsRecords : public QObject {
    Q_OBJECT
private slots:
    void sizes();
    void fullRecordsRoundTrip();
    void zeroRecordsAreDefaults();
    void userOptsBytes();
    void fontBytes();
    void formsBytes();
    void poFormsBytes();
    void emailBytes();
    void textsAreCutToTheirFields();
    void decodeIgnoresReservedBytes();
    void saveAndLoad();
    void textWindows1252CannotHoldIsRefused();
    void loadTruncatedAndOversized();
    void missingFileKeepsPreset();
    void emailFilesAreOwnerOnly();
    void fileNamesWithoutCase();
};

void TestSettingsRecords::sizes()
{
    // Each size is the sum of its fields: for UserOptsRecord, 61 + 6 + 2 = 69, from texts of 60, 5
    // and 1 characters plus one length byte each.
    QCOMPARE(UserOptsRecord{}.encode().size(), 69);
    QCOMPARE(FontRecord{}.encode().size(), 48);
    QCOMPARE(FormSettingsRecord{}.encode().size(), 770);
    QCOMPARE(POFormSettingsRecord{}.encode().size(), 194);
    QCOMPARE(EmailSettingsRecord{}.encode().size(), 331);
    // A fully filled forms record still encodes to 770 bytes, so long texts never widen the
    // record.
    QCOMPARE(fullForms().encode().size(), 770);
}

void TestSettingsRecords::fullRecordsRoundTrip()
{
    const UserOptsRecord u{fill(60, 1), fill(5, 2), QStringLiteral("T")};
    QCOMPARE(UserOptsRecord::decode(u.encode()), u);
    // -12 and the high byte of 0xFF00000F check that size keeps its sign and that colour keeps all
    // four of its bytes.
    const FontRecord f{fill(32, 4), -12, 0xFF00000Fu, 0x0F};
    QCOMPARE(FontRecord::decode(f.encode()), f);
    QCOMPARE(FormSettingsRecord::decode(fullForms().encode()), fullForms());
    QCOMPARE(POFormSettingsRecord::decode(fullPOForms().encode()), fullPOForms());
    QCOMPARE(EmailSettingsRecord::decode(fullEmail().encode()), fullEmail());

    // Full records leave exactly the bytes no field owns at zero.
    const QByteArray forms = fullForms().encode();
    QCOMPARE(forms.mid(0, 6), QByteArray("\x01\x01\x01"
                                         "A\x01\x01",
                                         6)); // flags and text[1] packed, no gaps
    // Byte 495 follows extensionHeading (479 + 16) and runs up to statementNote at 506, so these
    // 11 bytes belong to no field; the same holds for 662 to 763 and for the last two bytes.
    QVERIFY(allZero(forms, 495, 11));
    QVERIFY(allZero(forms, 662, 102));
    QVERIFY(allZero(forms, 768, 2));
    const QByteArray font = f.encode();
    // The name takes 33 bytes, and three padding bytes follow before size at 36. Style occupies
    // bytes 44 to 47, but only its low byte carries a value.
    QVERIFY(allZero(font, 33, 3));
    QVERIFY(allZero(font, 45, 3));
}

void TestSettingsRecords::zeroRecordsAreDefaults()
{
    // An all-zero buffer of the right size must decode to a default-constructed record, and the
    // last two checks show the reverse, with defaults encoding to all zeros.
    QCOMPARE(UserOptsRecord::decode(QByteArray(69, '\0')), UserOptsRecord{});
    QCOMPARE(FontRecord::decode(QByteArray(48, '\0')), FontRecord{});
    QCOMPARE(FormSettingsRecord::decode(QByteArray(770, '\0')), FormSettingsRecord{});
    QCOMPARE(POFormSettingsRecord::decode(QByteArray(194, '\0')), POFormSettingsRecord{});
    QCOMPARE(EmailSettingsRecord::decode(QByteArray(331, '\0')), EmailSettingsRecord{});
    QCOMPARE(FormSettingsRecord{}.encode(), QByteArray(770, '\0'));
    QCOMPARE(EmailSettingsRecord{}.encode(), QByteArray(331, '\0'));
}

void TestSettingsRecords::userOptsBytes()
{
    UserOptsRecord u;
    u.server = QStringLiteral("NWSTK@192.168.1.5");
    u.loginId = QStringLiteral("ADMIN");
    u.marker = QString::fromLatin1(kUserOptsMarker);
    // shortText pads each text to its field width after the length byte, so the three pieces are
    // 61, 6 and 2 bytes.
    const QByteArray expected = shortText("NWSTK@192.168.1.5", 60) + shortText("ADMIN", 5) + shortText("T", 1);
    QCOMPARE(expected.size(), 69);
    QCOMPARE(u.encode(), expected);
}

void TestSettingsRecords::fontBytes()
{
    FontRecord f;
    f.name = QStringLiteral("Times New Roman");
    f.size = 10;
    f.color = 0x00FF0000u; // blue
    f.style = FontBold | FontItalic;
    // After the 33-byte name and three padding bytes come size, colour and style, each as four
    // little-endian bytes, so 10 is written as 0a 00 00 00.
    QByteArray expected = shortText("Times New Roman", 32);
    expected += QByteArray(3, '\0');
    expected += QByteArray("\x0a\x00\x00\x00", 4);
    expected += QByteArray("\x00\x00\xff\x00", 4);
    // FontBold | FontItalic encodes as 3 in the style field.
    expected += QByteArray("\x03\x00\x00\x00", 4);
    QCOMPARE(expected.size(), 48);
    QCOMPARE(f.encode(), expected);

    // The header-colour file: intensity in the size field, a system colour, empty name.
    FontRecord head;
    // 50 lands in the size field as 0x32. The name stays empty, so bytes 0 to 35 are all zero.
    head.size = 50;
    head.color = kColorBtnFace;
    const QByteArray h = head.encode();
    QCOMPARE(h.mid(36, 8), QByteArray("\x32\x00\x00\x00\x0f\x00\x00\xff", 8));
    QVERIFY(allZero(h, 0, 36));
}

void TestSettingsRecords::formsBytes()
{
    FormSettingsRecord r;
    r.verticalLines = true;
    r.lineWidths = QStringLiteral("1");
    r.boxTop = QStringLiteral("10");
    r.logoPath = QStringLiteral("/home/me/logo.bmp");
    r.shadingLineStyle = QStringLiteral("D");
    r.moveAddressesRight = QStringLiteral("0");
    r.maxLines = QStringLiteral("10");
    r.extensionHeading = QStringLiteral("Extension");
    r.statementNote = QStringLiteral("Thank you");
    r.envelopeTopMargin = QStringLiteral("1300");
    r.envelopeLandscape = QStringLiteral("L");
    r.packingSlip = true;
    r.newInvoicePrintFlag = true;
    r.receiptPrinterMode = QStringLiteral("N");
    r.textSeparatorLines = QStringLiteral("Y");
    const QByteArray b = r.encode();
    // verticalLines is the first byte, and horizontalLines, left false, is the second.
    QCOMPARE(b.at(0), '\x01');
    QCOMPARE(b.at(1), '\x00');
    QCOMPARE(b.mid(2, 2), shortText("1", 1));
    QCOMPARE(b.mid(12, 3), shortText("10", 2));
    // logoPath starts at 22 and takes 251 bytes, so shadingLineStyle starts at 273.
    QCOMPARE(b.mid(22, 251), shortText("/home/me/logo.bmp", 250));
    QCOMPARE(b.mid(273, 2), shortText("D", 1));
    QCOMPARE(b.mid(278, 11), shortText("0", 10));
    QCOMPARE(b.mid(291, 3), shortText("10", 2));
    QCOMPARE(b.mid(479, 16), shortText("Extension", 15));
    QCOMPARE(b.mid(506, 81), shortText("Thank you", 80));
    QCOMPARE(b.mid(636, 5), shortText("1300", 4));
    QCOMPARE(b.mid(646, 2), shortText("L", 1));
    // Of the four flags at 658, only packingSlip and newInvoicePrintFlag are set here, which gives
    // the ones at both ends.
    QCOMPARE(b.mid(658, 4), QByteArray("\x01\x00\x00\x01", 4));
    // receiptPrinterMode and textSeparatorLines are one-character texts at 764 and 766, and the
    // final two bytes are reserved and stay zero.
    QCOMPARE(b.mid(764, 6), QByteArray("\x01N\x01Y\x00\x00", 6));
}

void TestSettingsRecords::poFormsBytes()
{
    POFormSettingsRecord r;
    r.autoReceive = true;
    r.newPOPrintFlag = QStringLiteral("Y");
    r.fileDuplicateCopy = true;
    r.copies = QStringLiteral("2");
    r.signatureLine2 = QStringLiteral("Authorised by");
    r.poCaption = QStringLiteral("PURCHASE ORDER");
    r.skipLineBetweenItems = QStringLiteral("N");
    const QByteArray b = r.encode();
    // The bytes read as follows: autoReceive, then newPOPrintFlag as length 1 and 'Y', three flags
    // left false, fileDuplicateCopy, and copies as length 1 and '2'.
    QCOMPARE(b.left(9), QByteArray("\x01\x01Y\x00\x00\x00\x01\x01"
                                   "2",
                                   9));
    // The empty signatureLine1 fills 79 zero bytes, its length byte included.
    QVERIFY(allZero(b, 9, 79));
    QCOMPARE(b.mid(88, 79), shortText("Authorised by", 78));
    QCOMPARE(b.mid(167, 21), shortText("PURCHASE ORDER", 20));
    // printInvoiceQtyTotal and printPOQtyTotal are empty two-byte texts, followed by
    // skipLineBetweenItems as length 1 and 'N', which ends at byte 193.
    QCOMPARE(b.mid(188, 6), QByteArray("\x00\x00\x00\x00\x01N", 6));
}

void TestSettingsRecords::emailBytes()
{
    EmailSettingsRecord r;
    r.smtpServer = QStringLiteral("smtp.example.com");
    r.port = QStringLiteral("25");
    r.returnAddress = QStringLiteral("me@example.com");
    r.subject = QStringLiteral(" ");
    r.password = QStringLiteral("pw");
    r.userLogin = QStringLiteral("me");
    r.flag2 = QStringLiteral("Y");
    r.flag5 = QStringLiteral("N");
    const QByteArray b = r.encode();
    QCOMPARE(b.left(61), shortText("smtp.example.com", 60));
    QCOMPARE(b.mid(61, 6), shortText("25", 5));
    QCOMPARE(b.mid(67, 61), shortText("me@example.com", 60));
    // A single space is stored as a text of length 1, not dropped as empty.
    QCOMPARE(b.mid(128, 71), shortText(" ", 70));
    QCOMPARE(b.mid(199, 61), shortText("pw", 60));
    QCOMPARE(b.mid(260, 61), shortText("me", 60));
    // The five flag texts take two bytes each from 321 on, and flag2 and flag5 carry their letter
    // after a length byte of 1.
    QCOMPARE(b.mid(321, 10), QByteArray("\x00\x00\x01Y\x00\x00\x00\x00\x01N", 10));
}

void TestSettingsRecords::textsAreCutToTheirFields()
{
    POFormSettingsRecord po;
    po.poCaption = QStringLiteral("A PURCHASE ORDER CAPTION TOO LONG");
    // The 33-character caption keeps only its first 20 characters, the width of the field.
    QCOMPARE(POFormSettingsRecord::decode(po.encode()).poCaption, QStringLiteral("A PURCHASE ORDER CAP"));
    UserOptsRecord u;
    u.loginId = QStringLiteral("ADMINISTRATOR");
    u.server = QStringLiteral("S@\u4e2d\u00e9");
    const UserOptsRecord back = UserOptsRecord::decode(u.encode());
    // ADMINISTRATOR is cut to the five characters of loginId.
    QCOMPARE(back.loginId, QStringLiteral("ADMIN"));
    // encode writes the CJK character, which Windows-1252 cannot hold, as '?', while é survives;
    // saveSettingsRecord refuses such a text instead.
    QCOMPARE(back.server, QStringLiteral("S@?\u00e9"));
}

void TestSettingsRecords::decodeIgnoresReservedBytes()
{
    QByteArray b = fullForms().encode();
    // The reserved ranges are filled with non-zero bytes that decode must not read into any field.
    b.replace(495, 11, QByteArray(11, '\x7f'));
    b.replace(662, 102, QByteArray(102, '\x7f'));
    b[0] = '\x02'; // any non-zero flag byte reads as true
    b[2] = '\x09'; // a length byte larger than text[1] is clamped
    const FormSettingsRecord r = FormSettingsRecord::decode(b);
    QVERIFY(r.verticalLines);
    // With the length clamped to 1, lineWidths still reads its one character.
    QCOMPARE(r.lineWidths, fullForms().lineWidths);
    QCOMPARE(r.extensionHeading, fullForms().extensionHeading);
    QCOMPARE(r.statementNote, fullForms().statementNote);
    // Written again, the reserved bytes are zero.
    QVERIFY(allZero(r.encode(), 495, 11));
    QVERIFY(allZero(r.encode(), 662, 102));
}

void TestSettingsRecords::saveAndLoad()
{
    QTemporaryDir dir;
    QVERIFY(saveSettingsRecord(dir.path(), kFormsFile, fullForms()).ok);
    QVERIFY(saveSettingsRecord(dir.path(), kPOFormsFile, fullPOForms()).ok);
    const FontRecord f{QStringLiteral("Arial"), 12, 0x000000FFu, FontUnderline};
    QVERIFY(saveSettingsRecord(dir.path(), kCapFontFile, f).ok);
    QCOMPARE(readAll(dir.filePath("forms1.qvs")).size(), 770);
    QCOMPARE(readAll(dir.filePath("POforms1.qvs")).size(), 194);
    QCOMPARE(readAll(dir.filePath("capfont.qvs")).size(), 48);

    FormSettingsRecord forms;
    // complete() is expected for a file of exactly the record's size, as opposed to truncated() or
    // oversized().
    RecordFileResult r = loadSettingsRecord(dir.path(), kFormsFile, &forms);
    QVERIFY(r.complete());
    QCOMPARE(forms, fullForms());
    POFormSettingsRecord po;
    QVERIFY(loadSettingsRecord(dir.path(), kPOFormsFile, &po).complete());
    QCOMPARE(po, fullPOForms());
    FontRecord font;
    QVERIFY(loadSettingsRecord(dir.path(), kCapFontFile, &font).complete());
    QCOMPARE(font, f);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary files left
}

// A settings file keeps Windows-1252: a text with a character beyond it is refused whole, naming the text, and
// the file on disk stays as it was.
void TestSettingsRecords::textWindows1252CannotHoldIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(saveSettingsRecord(dir.path(), kFormsFile, fullForms()).ok);
    const QByteArray before = readAll(dir.filePath("forms1.qvs"));
    FormSettingsRecord forms = fullForms();
    forms.statementNote = QStringLiteral("Thank you, Łódź €");
    const RecordFileResult r = saveSettingsRecord(dir.path(), kFormsFile, forms);
    QVERIFY(!r.ok);
    // The message quotes the whole text and names Ł, which comes before ź, the other character
    // Windows-1252 lacks; ó and € are not named.
    QVERIFY2(r.error.contains(QStringLiteral("\"Thank you, Łódź €\" holds \"Ł\"")), qPrintable(r.error));
    // The refused save leaves the earlier file unchanged, byte for byte.
    QCOMPARE(readAll(dir.filePath("forms1.qvs")), before);
    // What Windows-1252 holds is kept as it always was, the euro sign and accents included.
    forms.statementNote = QStringLiteral("Merci, Zoë € ?");
    QVERIFY(saveSettingsRecord(dir.path(), kFormsFile, forms).ok);
    FormSettingsRecord back;
    QVERIFY(loadSettingsRecord(dir.path(), kFormsFile, &back).complete());
    QCOMPARE(back.statementNote, forms.statementNote);
}

void TestSettingsRecords::loadTruncatedAndOversized()
{
    QTemporaryDir dir;
    const QByteArray full = fullForms().encode();
    // Cut inside the caption fields: what lies wholly before the cut reads, everything after is empty or false.
    writeAll(dir.filePath("forms1.qvs"), full.left(330));
    FormSettingsRecord r;
    RecordFileResult res = loadSettingsRecord(dir.path(), kFormsFile, &r);
    QVERIFY(res.ok);
    QVERIFY(res.truncated());
    // fileSize reports the bytes actually present, 330 of 770.
    QCOMPARE(res.fileSize, qint64(330));
    QCOMPARE(r.logoPath, fullForms().logoPath);
    QCOMPARE(r.invoiceCaption, fullForms().invoiceCaption);
    // statementCaption's characters start at byte 321 after its length byte, so a cut at 330
    // leaves 330 - 321 = 9 of its 25.
    QCOMPARE(r.statementCaption, fullForms().statementCaption.left(330 - 321)); // nine characters made it
    // packingSlipCaption and the flags and texts near the end lie wholly past the cut, so they
    // come back empty or false.
    QVERIFY(r.packingSlipCaption.isEmpty());
    QVERIFY(!r.packingSlip);
    QVERIFY(r.receiptPrinterMode.isEmpty());

    // Extra bytes after the 770 leave the fields as they are and are reported through oversized().
    writeAll(dir.filePath("forms1.qvs"), full + QByteArray("trailing bytes"));
    FormSettingsRecord big;
    res = loadSettingsRecord(dir.path(), kFormsFile, &big);
    QVERIFY(res.ok);
    QVERIFY(res.oversized());
    QCOMPARE(big, fullForms());

    // An empty file exists, so unlike a missing one it resets the record: the preset x, y, z is
    // replaced by defaults.
    writeAll(dir.filePath("useropts.qvs"), QByteArray());
    UserOptsRecord u{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    QVERIFY(loadSettingsRecord(dir.path(), kUserOptsFile, &u).truncated());
    QCOMPARE(u, UserOptsRecord{});
}

void TestSettingsRecords::missingFileKeepsPreset()
{
    QTemporaryDir dir;
    FontRecord body{QStringLiteral("Arial"), 10, 0, 0};
    // A missing file sets both exists and ok to false and leaves the caller's preset untouched.
    const RecordFileResult r = loadSettingsRecord(dir.path(), kFormFontFile, &body);
    QVERIFY(!r.exists);
    QVERIFY(!r.ok);
    QCOMPARE(body, (FontRecord{QStringLiteral("Arial"), 10, 0, 0}));
    // An unreadable one too; the caller decides what to do about it.
    QVERIFY(QDir().mkpath(dir.filePath("forms1.qvs")));
    FormSettingsRecord forms = fullForms();
    const RecordFileResult bad = loadSettingsRecord(dir.path(), kFormsFile, &forms);
    QVERIFY(bad.exists);
    QVERIFY(!bad.ok);
    QCOMPARE(forms, fullForms());
}

void TestSettingsRecords::emailFilesAreOwnerOnly()
{
    QTemporaryDir dir;
    // The shipped default may be readable by everybody; once it is saved with a password it is not.
    writeAll(dir.filePath("SetEM.qvs"), QByteArray(331, '\0'));
    // ReadOwner, WriteOwner, ReadGroup and ReadOther together make mode 0644, so the later 0600
    // shows that the save tightened an existing file.
    QVERIFY(QFile::setPermissions(dir.filePath("SetEM.qvs"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    EmailSettingsRecord smtp;
    smtp.smtpServer = QStringLiteral("smtp.example.com");
    smtp.password = QStringLiteral("secret");
    QVERIFY(saveSettingsRecord(dir.path(), kSetEMFile, smtp).ok);
    QCOMPARE(modeOf(dir.filePath("SetEM.qvs")), mode_t(0600));
    // SetBInv gets 0600 even with an empty record, so the mode follows the file kind rather than
    // whether a password is set.
    QVERIFY(saveSettingsRecord(dir.path(), kSetBInvFile, EmailSettingsRecord{}).ok);
    QCOMPARE(modeOf(dir.filePath("SetBInv.qvs")), mode_t(0600));
    // Records without a secret follow the ordinary permissions.
    const mode_t oldMask = ::umask(022);
    QVERIFY(saveSettingsRecord(dir.path(), kFormsFile, FormSettingsRecord{}).ok);
    ::umask(oldMask);
    QCOMPARE(modeOf(dir.filePath("forms1.qvs")), mode_t(0644));
    EmailSettingsRecord back;
    // Tightening the mode must not change the contents: the record loads back whole and equal.
    QVERIFY(loadSettingsRecord(dir.path(), kSetEMFile, &back).complete());
    QCOMPARE(back, smtp);
}

void TestSettingsRecords::fileNamesWithoutCase()
{
    QTemporaryDir dir;
    // The shipped default is spelled "SetEm.qvs"; the SMTP dialog asks for "SetEM.qvs".
    EmailSettingsRecord shipped;
    shipped.port = QStringLiteral("25");
    // The file is written with the shipped spelling, so the load below succeeds only if the name
    // is matched without regard to case.
    writeAll(dir.filePath("SetEm.qvs"), shipped.encode());
    EmailSettingsRecord got;
    QVERIFY(loadSettingsRecord(dir.path(), kSetEMFile, &got).complete());
    QCOMPARE(got.port, QStringLiteral("25"));
    got.smtpServer = QStringLiteral("mail.example.com");
    QVERIFY(saveSettingsRecord(dir.path(), kSetEMFile, got).ok);
    // Saving reuses the existing SetEm.qvs instead of creating a second file spelled SetEM.qvs.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"SetEm.qvs"});
    // settingsFilePath resolves to the spelling already on disk.
    QCOMPARE(settingsFilePath(dir.path(), kSetEMFile), dir.filePath("SetEm.qvs"));
    // A new file takes the writer's spelling.
    QVERIFY(saveSettingsRecord(dir.path(), kSetBSPFile, EmailSettingsRecord{}).ok);
    // With no existing file, the name is spelled as kSetBSPFile gives it.
    QVERIFY(QFile::exists(dir.filePath("SetBSP.qvs")));
}

QTEST_GUILESS_MAIN(TestSettingsRecords)
#include "tst_SettingsRecords.moc"
