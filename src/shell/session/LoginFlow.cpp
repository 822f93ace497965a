#include "shell/session/LoginFlow.h"

#include "platform/core/DateFormat.h"
#include "platform/db/DbError.h"
#include "platform/files/FileLookup.h"
#include "platform/remote/ServerKeyPins.h"
#include "platform/sys/Workstation.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/session/AgingPass.h"
#include "shell/session/CompanySettings.h"
#include "shell/session/DataModule.h"
#include "shell/start/StartSteps.h"

#include <QDate>
#include <QDir>

#include <optional>
#include <stdexcept>

namespace {

QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const qvn::db::DbError *>(&e))
        return db->message();
    return QString::fromLocal8Bit(e.what());
}

template <class F>
void quietly(F &&step)
{
    try {
        step();
    } catch (...) {
        // The login has failed already; what could not be closed goes with the program.
    }
}

// The tables the login may have opened, the database, the transport.
void disconnectFromServer(TDataModule1 *dm)
{
    if (!dm)
        return;
    quietly([&] { dm->PWTbl->close(); });
    quietly([&] { dm->VarTbl->close(); });
    quietly([&] { dm->nxtnumTbl->close(); });
    quietly([&] { dm->nxtcnotbl->close(); });
    quietly([&] { dm->ThisDB->close(); });
    quietly([&] { dm->NLegTrans->SetEnabled(false); });
}

QString userOptsPath(const QString &startFolder)
{
    return qvn::settingsFilePath(startFolder, QString::fromLatin1(qvn::kUserOptsFile));
}

// A refusal: nothing stays connected and the message says which one.
LoginResult refused(TDataModule1 *dm, LoginResult result, LoginOutcome outcome, const QString &text,
                    const QString &caption, qvn::ui::MsgType type)
{
    disconnectFromServer(dm);
    result.outcome = outcome;
    result.message = {text, caption, type};
    return result;
}

LoginResult refused(TDataModule1 *dm, LoginResult result, LoginOutcome outcome, const char *text, const char *caption,
                    qvn::ui::MsgType type)
{
    return refused(dm, std::move(result), outcome, QString::fromLatin1(text), QString::fromLatin1(caption), type);
}

// The workstation keeps the keys of the servers it has logged in to with its settings.
QString serverKeysPath(const QString &startFolder)
{
    return QDir(startFolder).filePath(QStringLiteral("uls/") + QString::fromLatin1(qvn::remote::ServerKeysFileName));
}

// Takes the login stamp back, so that a login that failed after it does not leave the user marked as logged in
// here.
void clearLoginStamp(qvn::db::Table *pw)
{
    quietly([&] {
        pw->open();
        pw->setKey();
        pw->fieldByName(QStringLiteral("plogin")).setAsString(LoginID);
        if (pw->gotoKey()) {
            pw->edit();
            pw->fieldByName(QStringLiteral("plogged")).setAsString(QStringLiteral("N"));
            pw->fieldByName(QStringLiteral("sid")).setAsString(QStringLiteral("0"));
            pw->post();
        }
    });
}

// Points the connection manager at the typed server instead of searching for one.
void useTypedServer(qvn::net::TFFConnectionManager *cm, const LoginInput &input)
{
    cm->SetRespondToBroadcasts(false);
    cm->SetServerName(input.serverName.trimmed() + QLatin1Char('@') + input.address.trimmed());
    cm->SetTryProtocol1(qvn::net::ptNone);
    cm->SetTryPriorityLocation(qvn::net::plAdviceRemote);
    cm->SetTryPriorityAlias(qvn::net::paNoPriority);
}

} // namespace

LoginStart PrepareLogin(TDataModule1 *dm, const QString &startFolder)
{
    if (dm)
        dm->NLegTrans->SetServerName(QStringLiteral(" "));
    LabelQueueChanged = false;

    LoginStart start;
    std::optional<qvn::UserOptsRecord> stored;
    if (qvn::fileExistsNoCase(startFolder, QString::fromLatin1(qvn::kUserOptsFile))) {
        qvn::UserOptsRecord rec;
        const qvn::RecordFileResult r = qvn::loadSettingsRecord(startFolder, QString::fromLatin1(qvn::kUserOptsFile),
                                                                &rec);
        // A file that ends before its record does cannot be read either: nothing in it is to be trusted.
        if (!r.ok || r.truncated()) {
            const QString why = r.ok ? QStringLiteral("the file is shorter than one record (%1 of %2 bytes)")
                                           .arg(r.fileSize)
                                           .arg(r.recordSize)
                                     : r.error;
            start.ok = false;
            start.error = QStringLiteral("%1: %2").arg(userOptsPath(startFolder), why);
            return start;
        }
        stored = rec;
    }
    start.prefill = PrefillLogin(stored ? &*stored : nullptr);
    return start;
}

LoginResult RunLoginFlow(TDataModule1 *dm, const QString &startFolder, const LoginInput &input,
                         const LoginProgress &progress)
{
    using qvn::db::LoginRefusal;
    using qvn::ui::MsgType;
    LoginResult result;

    const bool incomplete = AddressIncomplete(input.address);
    if (dm && AddressNamesServer(input.address))
        useTypedServer(dm->NLegTrans, input);

    const QString login = input.login.trimmed();
    const QString workstation = qvn::sys::WorkstationIdText();
    LoginRefusal refusal = LoginRefusal::None;
    auto connectDone = [&] {
        if (progress.connectDone)
            progress.connectDone();
    };
    try {
        if (!dm)
            throw std::runtime_error("no data module");
        ProcessMessages();
        dm->NLegTrans->SetEnabled(true);
        if (progress.connecting)
            progress.connecting();
        ProcessMessages();
        // The server checks the login id and the password (sent sealed); its refusal says which
        // message applies.
        // The start folder's own server is known by its data folder's key before it is met.
        refusal = dm->serverEngine()->logIn(
            {login, input.password, workstation, serverKeysPath(startFolder), LocalServerForLogin(startFolder)});
        result.serverName = dm->NLegTrans->ServerName().trimmed();
        if (refusal == LoginRefusal::None) {
            dm->ThisDB->open();
            dm->VarTbl->open();
            dm->PWTbl->open();
            dm->VarTbl->first();
            NoPasswordFlag = dm->VarTbl->fieldByName(QStringLiteral("Dcprininv")).asString().left(1);
        }
    } catch (const qvn::db::DbError &e) {
        connectDone();
        // A server that answers with another key than the one this workstation knows it by: its
        // own message says what happened and what to do.
        if (e.kind() == qvn::db::DbError::Kind::Denied)
            return refused(dm, result, LoginOutcome::Failed, e.message(), qvn::ui::applicationTitle(), MsgType::Error);
        // A server with no room now (every place taken, a queue full, a password check that could not come in
        // time) says so in its own words; the user may try again in a moment.
        if (e.kind() == qvn::db::DbError::Kind::Busy)
            return refused(dm, result, LoginOutcome::ServerBusy, e.message(), qvn::ui::applicationTitle(),
                           MsgType::Information);
        return refused(dm, result, LoginOutcome::ConnectFailed, kConnectFailedText, kConnectFailedCaption,
                       MsgType::Information);
    } catch (const std::exception &) {
        connectDone();
        return refused(dm, result, LoginOutcome::ConnectFailed, kConnectFailedText, kConnectFailedCaption,
                       MsgType::Information);
    }
    connectDone();
    switch (refusal) {
    case LoginRefusal::None: break;
    case LoginRefusal::LoginNotFound:
        return refused(dm, result, LoginOutcome::LoginNotFound, kLoginNotFoundText, kLoginCaption,
                       MsgType::Information);
    case LoginRefusal::LoggedInElsewhere:
        return refused(dm, result, LoginOutcome::LoggedInElsewhere, kAlreadyLoggedInText, kAlreadyLoggedInCaption,
                       MsgType::Error);
    case LoginRefusal::PasswordNotValid:
        return refused(dm, result, LoginOutcome::PasswordRefused, kBadPasswordText, kPasswordCaption, MsgType::Error);
    }

    // From here any error of the server ends the login as the refusals do.
    qvn::db::Table *pw = dm->PWTbl;
    bool stamped = false;
    try {
        pw->first();
        pw->setKey();
        pw->fieldByName(QStringLiteral("plogin")).setAsString(login);
        if (!pw->gotoKey())
            throw std::runtime_error(
                QStringLiteral("The login id %1 is no longer in table pwords").arg(login).toLocal8Bit().constData());

        LoginID = pw->fieldByName(QStringLiteral("plogin")).asString().trimmed().left(kLoginIDWidth);
        SecurityLevel = pw->fieldByName(QStringLiteral("plevel")).asString().trimmed().left(kSecurityLevelWidth);
        UserID = pw->fieldByName(QStringLiteral("UID")).asString().trimmed().left(kUserIDWidth);

        pw->edit();
        pw->fieldByName(QStringLiteral("plogged")).setAsString(QStringLiteral("Y"));
        pw->fieldByName(QStringLiteral("sid")).setAsString(workstation);
        pw->fieldByName(QStringLiteral("compname")).setAsString(qvn::sys::GetComputerNameText());
        pw->post();
        stamped = true;

        result.loginBoxCaption = LoginBoxCaption(LoginID);
        result.securityLabel = SecurityLabelText(SecurityLevel);
        result.computerName = pw->fieldByName(QStringLiteral("compname")).asString();
        pw->close();

        // The address the search found is the one to remember.
        result.address = input.address;
        if (incomplete && result.serverName.contains(QLatin1Char('@')))
            result.address = result.serverName.mid(result.serverName.indexOf(QLatin1Char('@')) + 1).trimmed();

        const qvn::RecordFileResult saved = qvn::saveSettingsRecord(
            startFolder, QString::fromLatin1(qvn::kUserOptsFile),
            UserOptsAfterLogin(input.serverName, result.address, input.login));
        if (!saved.ok)
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(userOptsPath(startFolder), saved.error).toLocal8Bit().constData());

        LoadGlobalSettingsFrom(dm->VarTbl);

        // The aging pass runs once a day: the stamp of the last one is kept in the sortable form.
        qvn::setShortDateFormat(qvn::ShortDatePattern::YearFirst);
        const QString today = qvn::formatShortDate(QDate::currentDate());
        dm->VarTbl->first();
        if (dm->VarTbl->fieldByName(QStringLiteral("lastaging")).asString().trimmed() != today) {
            result.aging = CalculateAging(*dm, progress.aging);
            result.dateFormatText = result.aging->dateFormatText;
        }
        // A pass that stopped early (no invoices, bad aging days) leaves the date format box to the login.
        if (result.dateFormatText.isEmpty())
            result.dateFormatText = ShowDateFormat(DateOrder);

        qvn::setShortDateFormat(DateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst
                                                                : qvn::ShortDatePattern::MonthFirst);
        InvTodayDate = POTodayDate = qvn::formatShortDate(QDate::currentDate());

        result.terms = LoadTermsListFrom(dm->TermsTbl);

        ProcessMessages();
        dm->ThisDB->closeTables();
    } catch (const std::exception &e) {
        const QString text = errorText(e);
        if (stamped)
            clearLoginStamp(pw);
        disconnectFromServer(dm);
        LoginID.clear();
        SecurityLevel.clear();
        UserID.clear();
        result.outcome = LoginOutcome::Failed;
        result.message = {text, qvn::ui::applicationTitle(), MsgType::Error};
        return result;
    }
    result.outcome = LoginOutcome::LoggedIn;
    return result;
}
