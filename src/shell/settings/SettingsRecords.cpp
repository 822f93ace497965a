/*
 * Turns the settings records into the exact bytes of their files and back. User options and fonts
 * read and write each field at a fixed offset by hand. The form, purchase-order form and e-mail
 * records each list their fields once in a table, which one generic decoder and one generic
 * encoder walk in both directions. Every encode starts from a zeroed buffer of the record's Size,
 * so bytes no field owns stay zero. A text of N characters takes N+1 bytes, so each next field
 * starts chars+1 bytes later.
 */
#include "shell/settings/SettingsRecords.h"

#include "platform/files/FileLookup.h"
#include "platform/files/RecordFields.h"
#include "platform/files/Windows1252.h"

#include <QFileInfo>

namespace qvn {

using namespace qvn::rec;

QString settingsFilePath(const QString &folder, const QString &fileName)
{
    // Delegates to the case-insensitive lookup, so a file spelled "USEROPTS.QVS" on disk is still
    // the one read and replaced.
    return resolveFileNoCase(folder, fileName);
}

// ---------------------------------------------------------------------------------------------------------------

UserOptsRecord UserOptsRecord::decode(const QByteArray &b)
{
    UserOptsRecord r;
    // server is 60 characters at 0, so it ends at byte 60 and loginId can start at 61; its 5
    // characters end at 66 and the marker starts at 67, ending at the record's last byte, 68.
    r.server = readShortString(b, 0, 60);
    r.loginId = readShortString(b, 61, 5);
    r.marker = readShortString(b, 67, 1);
    return r;
}

QByteArray UserOptsRecord::encode(QString *) const
{
    // Written at every login after the server took it: a refusal here would stop a login that worked, for a
    // remembered name the login box shows again next time; so a character the file cannot hold stays a '?'.
    QByteArray b(Size, '\0');
    writeShortString(b, 0, 60, server);
    writeShortString(b, 61, 5, loginId);
    writeShortString(b, 67, 1, marker);
    return b;
}

// ---------------------------------------------------------------------------------------------------------------

FontRecord FontRecord::decode(const QByteArray &b)
{
    FontRecord r;
    r.name = readShortString(b, 0, 32);
    // The name of 32 characters ends at byte 32, so the size is read at 36, after the three zero
    // bytes.
    r.size = readInt32(b, 36);
    r.color = readUInt32(b, 40);
    r.style = readUInt8(b, 44);
    return r;
}

QByteArray FontRecord::encode(QString *unholdable) const
{
    QByteArray b(Size, '\0');
    writeShortString(b, 0, 32, name, unholdable);
    writeInt32(b, 36, size);
    writeUInt32(b, 40, color);
    writeUInt8(b, 44, style);
    return b;
}

// ---------------------------------------------------------------------------------------------------------------
// One table of fields per record keeps the offsets in one place for both directions.

namespace {

template <class R>
struct Field {
    // Byte offset of the field within the record.
    int offset;
    int chars;        // text[chars]; 0 for a flag
    // Exactly one of the two member pointers is set; text() and flag() below each set one and
    // leave the other null.
    QString R::*text; // set for a text field
    bool R::*flag;    // set for a flag field
};

template <class R>
constexpr Field<R> text(int offset, int chars, QString R::*m)
{
    return {offset, chars, m, nullptr};
}

template <class R>
constexpr Field<R> flag(int offset, bool R::*m)
{
    return {offset, 0, nullptr, m};
}

template <class R, std::size_t N>
R decodeFields(const QByteArray &b, const Field<R> (&fields)[N])
{
    R r;
    for (const Field<R> &f : fields) {
        // A set text pointer picks the text reading; any other entry is taken as a flag.
        if (f.text)
            r.*(f.text) = readShortString(b, f.offset, f.chars);
        else
            r.*(f.flag) = readFlag(b, f.offset);
    }
    return r;
}

template <class R, std::size_t N>
QByteArray encodeFields(const R &r, const Field<R> (&fields)[N], QString *unholdable)
{
    // The buffer starts zeroed at the record's full Size, so the gaps between table entries are
    // written as zero.
    QByteArray b(R::Size, '\0');
    for (const Field<R> &f : fields) {
        if (f.text)
            writeShortString(b, f.offset, f.chars, r.*(f.text), unholdable);
        else
            writeFlag(b, f.offset, r.*(f.flag));
    }
    return b;
}

using F = FormSettingsRecord;
const Field<F> kFormFields[] = {
    flag<F>(0, &F::verticalLines),
    flag<F>(1, &F::horizontalLines),
    text<F>(2, 1, &F::lineWidths),
    flag<F>(4, &F::boxAroundStatements),
    flag<F>(5, &F::boxAroundInvoices),
    flag<F>(6, &F::customerAging),
    flag<F>(7, &F::useShading),
    flag<F>(8, &F::letterheadStyle),
    flag<F>(9, &F::salesMessage),
    flag<F>(10, &F::printProductCodes),
    flag<F>(11, &F::moveDownTotals),
    text<F>(12, 2, &F::boxTop),
    text<F>(15, 2, &F::topMargin),
    text<F>(18, 2, &F::leftMargin),
    flag<F>(21, &F::printBitmapLogo),
    text<F>(22, 250, &F::logoPath),
    text<F>(273, 1, &F::shadingLineStyle),
    text<F>(275, 2, &F::shadingLineSpacing),
    text<F>(278, 10, &F::moveAddressesRight),
    text<F>(289, 1, &F::dontPrintCompanyAddress),
    text<F>(291, 2, &F::maxLines),
    text<F>(294, 25, &F::invoiceCaption),
    text<F>(320, 25, &F::statementCaption),
    text<F>(346, 25, &F::packingSlipCaption),
    text<F>(372, 25, &F::fileCopyCaption),
    text<F>(398, 15, &F::productCodeHeading),
    text<F>(414, 15, &F::quantityHeading),
    text<F>(430, 32, &F::descriptionHeading),
    text<F>(463, 15, &F::unitCostHeading),
    text<F>(479, 15, &F::extensionHeading),
    text<F>(506, 80, &F::statementNote),
    text<F>(587, 25, &F::shippingCaption),
    text<F>(613, 1, &F::showPrinterDialog),
    text<F>(615, 1, &F::poPrintProductCodes),
    text<F>(617, 9, &F::defaultQuantity),
    text<F>(627, 3, &F::envelopeLineSpacing),
    text<F>(631, 4, &F::envelopeLeftMargin),
    text<F>(636, 4, &F::envelopeTopMargin),
    text<F>(641, 4, &F::envelopeSendAddressLeft),
    text<F>(646, 1, &F::envelopeLandscape),
    text<F>(648, 1, &F::envelopeUseShipTo),
    text<F>(650, 1, &F::newInvoiceToLabelQueue),
    text<F>(652, 1, &F::batchPrintToLabelQueue),
    text<F>(654, 1, &F::invoiceCopies),
    text<F>(656, 1, &F::envelopeReturnAddress),
    flag<F>(658, &F::packingSlip),
    flag<F>(659, &F::fileCopy),
    flag<F>(660, &F::printDuplicate),
    flag<F>(661, &F::newInvoicePrintFlag),
    text<F>(764, 1, &F::receiptPrinterMode),
    text<F>(766, 1, &F::textSeparatorLines),
};

using P = POFormSettingsRecord;
const Field<P> kPOFormFields[] = {
    flag<P>(0, &P::autoReceive),
    text<P>(1, 1, &P::newPOPrintFlag),
    flag<P>(3, &P::printDuplicate),
    flag<P>(4, &P::newPOToLabelQueue),
    flag<P>(5, &P::batchPrintToLabelQueue),
    flag<P>(6, &P::fileDuplicateCopy),
    text<P>(7, 1, &P::copies),
    text<P>(9, 78, &P::signatureLine1),
    text<P>(88, 78, &P::signatureLine2),
    text<P>(167, 20, &P::poCaption),
    text<P>(188, 1, &P::printInvoiceQtyTotal),
    text<P>(190, 1, &P::printPOQtyTotal),
    text<P>(192, 1, &P::skipLineBetweenItems),
};

using E = EmailSettingsRecord;
const Field<E> kEmailFields[] = {
    text<E>(0, 60, &E::smtpServer), text<E>(61, 5, &E::port),       text<E>(67, 60, &E::returnAddress),
    text<E>(128, 70, &E::subject),  text<E>(199, 60, &E::password), text<E>(260, 60, &E::userLogin),
    text<E>(321, 1, &E::flag1),     text<E>(323, 1, &E::flag2),     text<E>(325, 1, &E::flag3),
    text<E>(327, 1, &E::flag4),     text<E>(329, 1, &E::flag5),
};

} // namespace

FormSettingsRecord FormSettingsRecord::decode(const QByteArray &bytes)
{
    return decodeFields(bytes, kFormFields);
}

QByteArray FormSettingsRecord::encode(QString *unholdable) const
{
    return encodeFields(*this, kFormFields, unholdable);
}

POFormSettingsRecord POFormSettingsRecord::decode(const QByteArray &bytes)
{
    return decodeFields(bytes, kPOFormFields);
}

QByteArray POFormSettingsRecord::encode(QString *unholdable) const
{
    return encodeFields(*this, kPOFormFields, unholdable);
}

EmailSettingsRecord EmailSettingsRecord::decode(const QByteArray &bytes)
{
    return decodeFields(bytes, kEmailFields);
}

QByteArray EmailSettingsRecord::encode(QString *unholdable) const
{
    return encodeFields(*this, kEmailFields, unholdable);
}

RecordFileResult refusedSettingsRecord(const QString &path, int recordSize, const QString &unholdable)
{
    RecordFileResult r;
    // exists reports whether a file is already there, so the caller can tell that an existing file
    // was left as it was.
    r.exists = QFileInfo::exists(path);
    r.recordSize = recordSize;
    r.error = QStringLiteral("\"%1\" holds \"%2\", a character this settings file cannot keep (it keeps the "
                             "characters of Windows-1252 only). Nothing was saved.")
                  .arg(unholdable, firstNotInWindows1252(unholdable));
    return r;
}

} // namespace qvn
