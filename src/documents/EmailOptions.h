#pragma once
// The choices of the e-mail and batch option dialogs and the option files that remember them between runs, each
// one e-mail settings record in the "uls" folder. The dialogs keep nothing of their own: a run reads its file
// into the dialog before showing it and, after OK, writes the file anew, a record with its own fields and every
// other byte zero.
//
//   "SetOpsEM.qvs", "POemOP.qvs"              one invoice or purchase order (EmailSelect): subject and five flags
//   "SetBInv.qvs", "SetBPO.qvs", "SetBStmnt.qvs"  batch e-mail (SetEmail): subject and flag 1, the bypass box
//   "SetBSP.qvs"                              batch print of statements: flag 2, bypass customers with an address

#include "shell/settings/SettingsRecords.h"
#include "shell/settings/SmtpSettings.h"

#include <QString>

#include <optional>

enum class EmailType { PlainText, PdfOnly, TextAndPdf };

// Whether a message of the type carries the document's text, and its PDF.
inline bool EmailWithText(EmailType type)
{
    return type != EmailType::PdfOnly;
}
inline bool EmailWithPdf(EmailType type)
{
    return type != EmailType::PlainText;
}

// What EmailSelect asks for one document.
struct SingleEmailChoice {
    bool defaultProgram = true; // the desktop's mail program (plain text only); false: SMTP
    EmailType type = EmailType::PlainText;
    QString subject;
    friend bool operator==(const SingleEmailChoice &, const SingleEmailChoice &) = default;
};

// What SetEmail asks for a batch.
struct BatchEmailChoice {
    QString subject;
    bool bypass = false; // skip parties without a usable address
    friend bool operator==(const BatchEmailChoice &, const BatchEmailChoice &) = default;
};

// The choice a single e-mail options record holds. A record that names neither the mail program nor SMTP (or no
// type) counts as the mail program (plain text), as a missing file does; with the mail program the type is plain
// text.
SingleEmailChoice SingleEmailChoiceOf(const qvn::EmailSettingsRecord &record);
// The record written for the choice: subject (trimmed) and the five flags "Y"/"N"; server, port, return address,
// password and login a single blank each.
qvn::EmailSettingsRecord SingleEmailOptionsRecord(const SingleEmailChoice &choice);

BatchEmailChoice BatchEmailChoiceOf(const qvn::EmailSettingsRecord &record);
qvn::EmailSettingsRecord BatchEmailOptionsRecord(const BatchEmailChoice &choice);

// The files. A missing file gives the defaults (the single e-mail) or nothing (the dialog keeps what it shows); a
// file that is there but cannot be read, and a file that cannot be written, raise std::runtime_error.
SingleEmailChoice LoadSingleEmailOptions(const QString &fileName);
void SaveSingleEmailOptions(const QString &fileName, const SingleEmailChoice &choice);
std::optional<BatchEmailChoice> LoadBatchEmailOptions(const QString &fileName);
void SaveBatchEmailOptions(const QString &fileName, const BatchEmailChoice &choice);
std::optional<bool> LoadStatementPrintBypass();
void SaveStatementPrintBypass(bool bypassWithAddress);

// The SMTP settings count as defined with a usable return address (UsableEmailAddress) and a server of at least
// three characters, both trimmed.
bool SmtpSettingsDefined(const SmtpSettings &settings);

inline constexpr char kSmtpNotDefinedText[] = "Your SMTP Email Settings are not defined. Click the SMTP Email "
                                              "Settings button to define your email settings.";
