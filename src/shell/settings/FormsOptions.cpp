/*
 * Holds the two forms settings globals and the steps that fill them. LoadFormsSettings resets each
 * global to a default record, reads each file into a local record, and copies it only when the
 * whole record was read. CompleteFormsSettings fills blanks in the dialog's records.
 * SaveFormsSettings writes each file and copies a record into its global only after its own write
 * succeeded.
 */
#include "shell/settings/FormsOptions.h"

#include "platform/core/Blanks.h"

using qvn::FormSettingsRecord;
using qvn::POFormSettingsRecord;

FormSettingsRecord FormSettings;
POFormSettingsRecord POFormSettings;

namespace {

// Wraps qvn::trimmedBlanks so callers get a QString back.
QString trimmed(const QString &text)
{
    return qvn::trimmedBlanks(text).toString();
}

// Replaces the text only when it is empty after trimming; a non-blank text is left exactly as
// typed, e.g. " 12" stays " 12".
void defaultWhenBlank(QString *text, const char *value)
{
    if (trimmed(*text).isEmpty())
        *text = QString::fromLatin1(value);
}

// Builds the first message of a failed write: the file's full path from qvn::settingsFilePath and
// the reason given by the save.
QString fileError(const QString &ulsFolder, const char *fileName, const QString &why)
{
    return QStringLiteral("Cannot write \"%1\": %2").arg(qvn::settingsFilePath(ulsFolder, fileName), why);
}

} // namespace

QList<FormsMessage> LoadFormsSettings(const QString &ulsFolder)
{
    QList<FormsMessage> messages;

    // The global is reset before the read so that any failure below leaves a default record rather
    // than the previous contents.
    FormSettings = FormSettingsRecord{};
    FormSettingsRecord forms;
    const qvn::RecordFileResult f = qvn::loadSettingsRecord(ulsFolder, qvn::kFormsFile, &forms);
    if (!f.exists)
        messages << FormsMessage{QString::fromLatin1(kFormsNotFoundText)};
    else if (!f.ok || f.truncated()) // a record read only in part is not trusted in part
        messages << FormsMessage{QString::fromLatin1(kFormsReadErrorText)};
    else
        FormSettings = forms;

    POFormSettings = POFormSettingsRecord{};
    POFormSettingsRecord po;
    // Unlike the fixed texts for forms1, the PO messages name the file's path and, for a short
    // file, its byte count against the record's size.
    const QString poPath = qvn::settingsFilePath(ulsFolder, qvn::kPOFormsFile);
    const qvn::RecordFileResult p = qvn::loadSettingsRecord(ulsFolder, qvn::kPOFormsFile, &po);
    if (!p.exists)
        messages << FormsMessage{QString::fromLatin1(kPOFormsNotFoundText)};
    else if (!p.ok)
        messages << FormsMessage{QStringLiteral("The PO forms settings file \"%1\" cannot be read: %2. The purchase "
                                                "order settings stay empty until the forms options are saved.")
                                     .arg(poPath, p.error)};
    else if (p.truncated())
        messages << FormsMessage{QStringLiteral("The PO forms settings file \"%1\" holds %2 of its %3 bytes. The "
                                                "purchase order settings stay empty until the forms options are "
                                                "saved.")
                                     .arg(poPath)
                                     .arg(p.fileSize)
                                     .arg(p.recordSize)};
    else
        POFormSettings = po;
    return messages;
}

void CompleteFormsSettings(FormsRecords *records, const FormSettingsRecord &current)
{
    FormSettingsRecord &f = records->forms;
    // Defaults apply only to values that are blank after trimming; e.g. a Box Top of "  " becomes
    // "10", while " 12" is kept untrimmed.
    defaultWhenBlank(&f.lineWidths, "1");
    defaultWhenBlank(&f.boxTop, "10");
    defaultWhenBlank(&f.maxLines, "10");
    defaultWhenBlank(&f.shadingLineSpacing, "8");
    defaultWhenBlank(&f.invoiceCopies, "0");
    defaultWhenBlank(&f.envelopeLineSpacing, "100");
    defaultWhenBlank(&f.envelopeLeftMargin, "100");
    defaultWhenBlank(&f.envelopeTopMargin, "1300");
    defaultWhenBlank(&f.envelopeSendAddressLeft, "1400");
    f.logoPath = trimmed(f.logoPath);
    // Shading spacing is trimmed after its default check, so " 8 " is saved as "8".
    f.shadingLineSpacing = trimmed(f.shadingLineSpacing);
    // Trimmed first and then defaulted, so an all-blank value ends as "0".
    f.moveAddressesRight = trimmed(f.moveAddressesRight);
    defaultWhenBlank(&f.moveAddressesRight, "0");
    // No box edits this switch, so whatever the typed records hold for it is replaced by the value
    // in force.
    f.textSeparatorLines = current.textSeparatorLines;
}

FormsSaveResult SaveFormsSettings(const QString &ulsFolder, const FormsRecords &records)
{
    FormsSaveResult result;

    // The two files are written independently: a failed forms file does not stop the PO file from
    // being tried.
    const qvn::RecordFileResult f = qvn::saveSettingsRecord(ulsFolder, qvn::kFormsFile, records.forms);
    result.formsSaved = f.ok;
    if (f.ok) {
        FormSettings = records.forms;
    } else {
        // A failed forms write gives two plain messages: the path with its reason, then the fixed
        // code-2 text.
        result.messages << FormsMessage{fileError(ulsFolder, qvn::kFormsFile, f.error)}
                        << FormsMessage{QString::fromLatin1(kFormsWriteErrorText)};
    }

    const qvn::RecordFileResult p = qvn::saveSettingsRecord(ulsFolder, qvn::kPOFormsFile, records.po);
    result.poSaved = p.ok;
    // A failed PO write gives a single message, and that one is flagged as an error.
    if (p.ok)
        POFormSettings = records.po;
    else
        result.messages << FormsMessage{fileError(ulsFolder, qvn::kPOFormsFile, p.error), true};
    return result;
}
