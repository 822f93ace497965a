/*
 * Converts between the e-mail option dialogs' choices and the settings records that remember them,
 * and reads and writes those records in the "uls" folder. Each load function calls the local load
 * helper and then a converter from record to choice. Each save function builds a record from the
 * choice and passes it to the local save helper. The two helpers turn a failed settings-record
 * call into std::runtime_error, with the file's full path and the error text in the message.
 */
#include "documents/EmailOptions.h"

#include "documents/DocumentMail.h"
#include "platform/core/Blanks.h"
#include "shell/common/StartFolder.h"

#include <stdexcept>

namespace {

QString yesNo(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Blanks are trimmed first, so "Y " still counts as yes; anything else, including an empty flag,
// counts as no.
bool isYes(const QString &flag)
{
    return qvn::trimmedBlanks(flag) == QLatin1String("Y");
}

// A file that does not exist returns false without raising, so the caller falls back to its
// defaults. A file that exists but cannot be read raises.
template <class Record>
bool load(const QString &fileName, Record *record)
{
    const qvn::RecordFileResult r = qvn::loadSettingsRecord(UlsFolder(), fileName, record);
    if (r.exists && !r.ok)
        throw std::runtime_error(QStringLiteral("Cannot read \"%1\": %2")
                                     .arg(qvn::settingsFilePath(UlsFolder(), fileName), r.error)
                                     .toStdString());
    return r.ok;
}

// There is no missing-file case here: any failed write raises, and the whole record replaces what
// the file held.
template <class Record>
void save(const QString &fileName, const Record &record)
{
    const qvn::RecordFileResult r = qvn::saveSettingsRecord(UlsFolder(), fileName, record);
    if (!r.ok)
        throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2")
                                     .arg(qvn::settingsFilePath(UlsFolder(), fileName), r.error)
                                     .toStdString());
}

} // namespace

SingleEmailChoice SingleEmailChoiceOf(const qvn::EmailSettingsRecord &record)
{
    SingleEmailChoice c;
    // Radio buttons: of two flags set, the later one wins, as when the boxes are checked in record order.
    c.defaultProgram = !isYes(record.flag2);
    // flag5 is tested before flag4, so a record with both set gives TextAndPdf; with neither, the
    // type stays at its PlainText default. flag1 and flag3 are not read at all.
    if (isYes(record.flag5))
        c.type = EmailType::TextAndPdf;
    else if (isYes(record.flag4))
        c.type = EmailType::PdfOnly;
    // The mail program overrides the stored type: flag2 "N" with flag5 "Y" still reads back as
    // PlainText.
    if (c.defaultProgram)
        c.type = EmailType::PlainText;
    c.subject = qvn::trimmedText(record.subject);
    return c;
}

qvn::EmailSettingsRecord SingleEmailOptionsRecord(const SingleEmailChoice &choice)
{
    qvn::EmailSettingsRecord r;
    // The flags are written in pairs so that exactly one of flag1/flag2, and exactly one of
    // flag3/flag4/flag5, is "Y".
    const QString blank = QStringLiteral(" ");
    r.smtpServer = r.port = r.returnAddress = r.password = r.userLogin = blank;
    r.subject = qvn::trimmedText(choice.subject);
    r.flag1 = yesNo(choice.defaultProgram);
    r.flag2 = yesNo(!choice.defaultProgram);
    r.flag3 = yesNo(choice.type == EmailType::PlainText);
    r.flag4 = yesNo(choice.type == EmailType::PdfOnly);
    r.flag5 = yesNo(choice.type == EmailType::TextAndPdf);
    return r;
}

BatchEmailChoice BatchEmailChoiceOf(const qvn::EmailSettingsRecord &record)
{
    // Only the subject and flag1 are read, and flag1 is compared as it stands, without trimming.
    return {qvn::trimmedText(record.subject), record.flag1 == QLatin1String("Y")};
}

qvn::EmailSettingsRecord BatchEmailOptionsRecord(const BatchEmailChoice &choice)
{
    qvn::EmailSettingsRecord r;
    r.subject = qvn::trimmedText(choice.subject);
    r.flag1 = yesNo(choice.bypass);
    return r;
}

SingleEmailChoice LoadSingleEmailOptions(const QString &fileName)
{
    qvn::EmailSettingsRecord record;
    // A missing file gives SingleEmailChoice's defaults: the mail program, plain text and an empty
    // subject.
    return load(fileName, &record) ? SingleEmailChoiceOf(record) : SingleEmailChoice{};
}

void SaveSingleEmailOptions(const QString &fileName, const SingleEmailChoice &choice)
{
    save(fileName, SingleEmailOptionsRecord(choice));
}

std::optional<BatchEmailChoice> LoadBatchEmailOptions(const QString &fileName)
{
    qvn::EmailSettingsRecord record;
    if (!load(fileName, &record))
        return std::nullopt;
    return BatchEmailChoiceOf(record);
}

void SaveBatchEmailOptions(const QString &fileName, const BatchEmailChoice &choice)
{
    save(fileName, BatchEmailOptionsRecord(choice));
}

std::optional<bool> LoadStatementPrintBypass()
{
    qvn::EmailSettingsRecord record;
    // The statement print file uses the same record type, but only flag2 matters here.
    if (!load(QString::fromLatin1(qvn::kSetBSPFile), &record))
        return std::nullopt;
    return record.flag2 == QLatin1String("Y");
}

void SaveStatementPrintBypass(bool bypassWithAddress)
{
    qvn::EmailSettingsRecord record;
    // Every field except flag2 keeps its default-constructed value.
    record.flag2 = yesNo(bypassWithAddress);
    save(QString::fromLatin1(qvn::kSetBSPFile), record);
}

bool SmtpSettingsDefined(const SmtpSettings &settings)
{
    // Both parts must hold. A usable return address with the server "ab" is still undefined,
    // because the trimmed server is shorter than three characters.
    return UsableEmailAddress(settings.returnAddress) && TrimmedSmtpText(settings.server).size() >= 3;
}
