/*
 * Converts the SMTP settings between the in-memory SmtpSettings and the email settings record on
 * disk, and checks them before a save. Texts are trimmed in both directions: LoadSmtpSettings
 * trims what it reads and SmtpSettingsRecord trims what it writes, so stray blanks reach neither a
 * sender nor the file. SmtpSettingsRecord writes nothing of authenticate, and each load rebuilds
 * it from the login.
 */
#include "shell/settings/SmtpSettings.h"

#include "platform/core/Blanks.h"

// Holds the struct defaults (port "25", authenticate off) until a load or a confirmed dialog
// replaces them.
SmtpSettings SmtpConfig;

QString TrimmedSmtpText(const QString &text)
{
    return qvn::trimmedBlanks(text).toString();
}

SmtpSettings TrimmedSmtpSettings(const SmtpSettings &settings)
{
    SmtpSettings t = settings;
    for (QString *text : {&t.server, &t.port, &t.returnAddress, &t.userLogin, &t.password})
        *text = TrimmedSmtpText(*text);
    return t;
}

bool LoginAsksForAuthentication(const QString &userLogin)
{
    // The length is counted after trimming, so " a" becomes "a", one character, and does not ask
    // for authentication.
    return TrimmedSmtpText(userLogin).size() >= 2;
}

qvn::RecordFileResult LoadSmtpSettings(const QString &ulsFolder, SmtpSettings *settings)
{
    qvn::EmailSettingsRecord record;
    const qvn::RecordFileResult r = qvn::loadSettingsRecord(ulsFolder, QString::fromLatin1(qvn::kSetEMFile), &record);
    if (r.ok) {
        settings->server = TrimmedSmtpText(record.smtpServer);
        settings->port = TrimmedSmtpText(record.port);
        settings->returnAddress = TrimmedSmtpText(record.returnAddress);
        settings->password = TrimmedSmtpText(record.password);
        settings->userLogin = TrimmedSmtpText(record.userLogin);
    }
    // This runs even when the read failed, so a flag set by hand before the load is always
    // replaced by what the kept login implies.
    settings->authenticate = LoginAsksForAuthentication(settings->userLogin);
    return r;
}

qvn::EmailSettingsRecord SmtpSettingsRecord(const SmtpSettings &settings)
{
    const SmtpSettings t = TrimmedSmtpSettings(settings);
    qvn::EmailSettingsRecord record;
    record.smtpServer = t.server;
    record.port = t.port;
    record.returnAddress = t.returnAddress;
    // The subject is a single blank, not empty, matching the shipped default record.
    record.subject = QStringLiteral(" ");
    record.password = t.password;
    record.userLogin = t.userLogin;
    return record;
}

qvn::RecordFileResult SaveSmtpSettings(const QString &ulsFolder, const SmtpSettings &settings)
{
    return qvn::saveSettingsRecord(ulsFolder, QString::fromLatin1(qvn::kSetEMFile), SmtpSettingsRecord(settings));
}

SmtpCheck CheckSmtpSettings(const SmtpSettings &settings)
{
    // "@" and "." each somewhere after the first character; their order is not looked at.
    const QString address = TrimmedSmtpText(settings.returnAddress);
    if (address.indexOf(QLatin1Char('@')) < 1 || address.indexOf(QLatin1Char('.')) < 1)
        return {SmtpBox::ReturnAddress, QString::fromLatin1(kBadReturnAddressText)};
    if (TrimmedSmtpText(settings.server).size() < 2)
        return {SmtpBox::Server, QString::fromLatin1(kBadSmtpServerText)};
    // Only presence: a port that is not a number shows when a sender connects.
    if (TrimmedSmtpText(settings.port).isEmpty())
        return {SmtpBox::Port, QString::fromLatin1(kBadPortText)};
    // The login and password are checked only when authenticate is set; with it off, short or
    // empty values pass and are still saved.
    if (settings.authenticate && TrimmedSmtpText(settings.userLogin).size() < 2)
        return {SmtpBox::UserLogin, QString::fromLatin1(kLoginMissingText)};
    if (settings.authenticate && TrimmedSmtpText(settings.password).size() < 2)
        return {SmtpBox::Password, QString::fromLatin1(kPasswordMissingText)};
    // A default SmtpCheck has box None and an empty message, which tells the caller the settings
    // may be saved.
    return {};
}
