#include "platform/db/UserAccess.h"
#include "platform/db/UserRightsSession.h"

#include "platform/db/Collation.h"
#include "platform/db/CompanyInit.h"
#include "platform/db/DbError.h"
#include "platform/db/PasswordHash.h"

namespace qvn::db {

namespace {

const QString kUsers = QStringLiteral("pwords");
const QString kCompany = QStringLiteral("Global");

// Table names are matched without regard to case, as the engine finds their files.
bool isTable(const QString &table, const QString &name)
{
    return table.compare(name, Qt::CaseInsensitive) == 0;
}

int fieldPosition(const TableDef &def, const char *name)
{
    const QString wanted = QString::fromLatin1(name);
    for (qsizetype i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    throw DbError(DbError::Kind::BadName, QStringLiteral("Table %1 has no field %2").arg(def.name, wanted), def.name,
                  wanted);
}

// The fields of pwords the rules read, by position.
struct UsersLayout {
    TableDef def;
    int index = 0; // "plog"
    int login = 0;
    int password = 0;
    int level = 0;
    int logged = 0;
    int workstation = 0;
    int computer = 0;

    explicit UsersLayout(TableDef d) : def(std::move(d))
    {
        index = def.indexPosition(QStringLiteral("plog"));
        if (index < 0)
            throw DbError(DbError::Kind::BadName, QStringLiteral("Table %1 has no index plog").arg(def.name), def.name,
                          QStringLiteral("plog"));
        login = fieldPosition(def, "plogin");
        password = fieldPosition(def, "plword");
        level = fieldPosition(def, "plevel");
        logged = fieldPosition(def, "plogged");
        workstation = fieldPosition(def, "sid");
        computer = fieldPosition(def, "compname");
    }

    // What a user without right 9 may change in their own row.
    bool isStamp(int field) const { return field == logged || field == workstation || field == computer; }
};

// The user's row, found as the login finds it: the login id as a key of "plog".
std::optional<Row> findUser(SessionBackend &session, const UsersLayout &users, const QString &login, int timeoutMs)
{
    FetchRequest q;
    q.table = users.def.name;
    q.index = users.index;
    q.mode = FetchMode::AtOrAfter;
    q.key = {login.trimmed()};
    q.limit = 1;
    q.timeoutMs = timeoutMs;
    const QList<Row> rows = session.fetch(q);
    if (rows.isEmpty() || compareKeys(recordKey(users.def, users.index, rows.first()),
                                      normalisedSearchKey(users.def, users.index, q.key)) != 0)
        return std::nullopt;
    return rows.first();
}

std::optional<QString> noPasswordSwitch(SessionBackend &session, int timeoutMs)
{
    const TableDef def = session.openTable(kCompany, timeoutMs);
    FetchRequest q;
    q.table = def.name;
    q.limit = 1;
    q.timeoutMs = timeoutMs;
    const QList<Row> rows = session.fetch(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(fieldPosition(def, "dcprininv"));
}

QStringList withValue(const Row &row, int field, const QString &value)
{
    QStringList values = row.values();
    values[field] = value;
    return values;
}

// The fields of Global the program writes for whichever user runs the pass that writes them: the day of the last
// aging pass (run at every login), the dates of the last repeat billing, price change, batch statements and
// interest run, and the interest wizard's choices, kept as the next run's defaults.
bool isProgramStamp(const QString &field)
{
    static const char *const kStamps[] = {"lastaging", "DcLReoccrD", "TcLstPriceChg", "TcLstBchStmnt", "TCLstIntRun",
                                          "TCIntrAge", "TCIntMRate", "TCMinIntCg",    "TCMrkIvPrn",    "TCDfIntTrm"};
    for (const char *stamp : kStamps)
        if (field.compare(QLatin1String(stamp), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

[[noreturn]] void deny(const QString &table, const QString &message)
{
    throw DbError(DbError::Kind::Denied, message, table);
}

class UserSession final : public SessionBackend {
public:
    UserSession(std::unique_ptr<SessionBackend> inner, SessionUser user, SessionMaker rightsSessions)
        : m_inner(std::move(inner)), m_user(std::move(user)), m_makeRightsSession(std::move(rightsSessions))
    {
    }

    TableDef openTable(const QString &table, int timeoutMs) override
    {
        refuseUsersInTransaction(table, timeoutMs);
        return m_inner->openTable(table, timeoutMs);
    }
    void closeTable(const QString &table) override { m_inner->closeTable(table); }

    QList<Row> fetch(const FetchRequest &request) override
    {
        if (!isTable(request.table, kUsers))
            return m_inner->fetch(request);
        refuseUsersInTransaction(request.table, request.timeoutMs);
        const UsersLayout &users = usersLayout(request.timeoutMs);
        refuseSearchByPassword(users, request.filter);
        QList<Row> rows = m_inner->fetch(request);
        for (Row &r : rows)
            r = masked(users, r);
        return rows;
    }

    void fetchEach(const FetchRequest &request, RowSink &sink) override
    {
        // The users' rows go through fetch, which masks them.
        if (isTable(request.table, kUsers))
            SessionBackend::fetchEach(request, sink);
        else
            m_inner->fetchEach(request, sink);
    }

    qint64 count(const QString &table, const FilterProgram &filter, int filterTimeoutMs, int timeoutMs) override
    {
        if (isTable(table, kUsers)) {
            refuseUsersInTransaction(table, timeoutMs);
            refuseSearchByPassword(usersLayout(timeoutMs), filter);
        }
        return m_inner->count(table, filter, filterTimeoutMs, timeoutMs);
    }

    std::optional<Row> readRecord(const QString &table, qint64 id, int timeoutMs) override
    {
        refuseUsersInTransaction(table, timeoutMs);
        std::optional<Row> row = m_inner->readRecord(table, id, timeoutMs);
        if (row && isTable(table, kUsers))
            row = masked(usersLayout(timeoutMs), *row);
        return row;
    }

    Row insertRecord(const QString &table, const QStringList &values, int timeoutMs) override
    {
        if (isTable(table, kUsers)) {
            requireAdministrator(kUsers, usersMessage(), timeoutMs);
            const UsersLayout &users = usersLayout(timeoutMs);
            refusePasswordValue(users, values);
            return masked(users, m_inner->insertRecord(table, values, timeoutMs));
        }
        if (isTable(table, kCompany))
            requireAdministrator(kCompany, companyMessage(), timeoutMs);
        return m_inner->insertRecord(table, values, timeoutMs);
    }

    Row updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs) override
    {
        if (isTable(table, kUsers)) {
            refuseUsersInTransaction(table, timeoutMs);
            return updateUser(table, id, values, timeoutMs);
        }
        if (isTable(table, kCompany))
            guardCompanyUpdate(table, id, {}, values, timeoutMs);
        return m_inner->updateRecord(table, id, values, timeoutMs);
    }

    Row updateFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                     int timeoutMs) override
    {
        // The users' rows are checked whole, as an update of the record. Global's fields are written as named, so
        // that a program stamp written without a record lock changes no other field another session wrote since.
        if (isTable(table, kUsers))
            return SessionBackend::updateFields(table, id, fields, values, timeoutMs);
        if (isTable(table, kCompany) && !fields.isEmpty())
            guardCompanyUpdate(table, id, fields, values, timeoutMs);
        return m_inner->updateFields(table, id, fields, values, timeoutMs);
    }

    void writeFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                     int timeoutMs) override
    {
        if (isTable(table, kUsers) || isTable(table, kCompany))
            updateFields(table, id, fields, values, timeoutMs);
        else
            m_inner->writeFields(table, id, fields, values, timeoutMs);
    }

    void addToField(const FieldAddition &addition) override
    {
        // The guarded tables go through this session's own reads and updates, under their rules.
        if (isTable(addition.table, kUsers) || isTable(addition.table, kCompany))
            SessionBackend::addToField(addition);
        else
            m_inner->addToField(addition);
    }

    void deleteRecord(const QString &table, qint64 id, int timeoutMs) override
    {
        refuseUsersInTransaction(table, timeoutMs);
        guardWholeRecords(table, timeoutMs);
        m_inner->deleteRecord(table, id, timeoutMs);
    }

    void emptyTable(const QString &table, int timeoutMs) override
    {
        // No window empties a table but the repair's, which asks right 9 itself.
        requireAdministrator(table, QStringLiteral("Only a user with right 9 may empty table %1").arg(table),
                             timeoutMs);
        m_inner->emptyTable(table, timeoutMs);
    }

    void lockRecord(const QString &table, qint64 id) override
    {
        // A lock on another user's row would keep that user from stamping their login; one on Global's record
        // would keep every stamp the program writes there waiting. The program writes its stamps without a lock.
        if (isTable(table, kUsers) && id != m_user.row)
            requireAdministrator(kUsers, usersMessage(), kLoginTimeoutMs);
        if (isTable(table, kCompany) && !isAdministrator(kLoginTimeoutMs) &&
            !userHasRight(rightsSession(), m_user, u'8', kLoginTimeoutMs))
            deny(kCompany, QStringLiteral("Only a user with right 8 may lock the record of table Global, as the "
                                          "company options window does"));
        m_inner->lockRecord(table, id);
    }
    void unlockRecord(const QString &table, qint64 id) override { m_inner->unlockRecord(table, id); }
    void beginTransaction(int timeoutMs) override { m_inner->beginTransaction(timeoutMs); }
    void commitTransaction(int timeoutMs) override
    {
        m_inner->commitTransaction(timeoutMs);
        m_rights.reset();
    }
    void setHandOnAfterReply(bool on) override { m_inner->setHandOnAfterReply(on); }
    bool holdsTurnsToHandOn() const override { return m_inner->holdsTurnsToHandOn(); }
    void handOnTables() override { m_inner->handOnTables(); }
    void commitTransactionAs(int timeoutMs, const QString &transactionId) override
    {
        m_inner->commitTransactionAs(timeoutMs, transactionId);
        m_rights.reset();
    }
    std::optional<bool> transactionCommitted(const QString &transactionId, int timeoutMs) override
    {
        return m_inner->transactionCommitted(transactionId, timeoutMs);
    }
    bool isConnected() const override { return m_inner->isConnected(); }
    void rollbackTransaction() override
    {
        m_inner->rollbackTransaction();
        m_rights.reset();
    }
    bool inTransaction() const override { return m_inner->inTransaction(); }

    Row drawCounter(const QString &table, int timeoutMs) override
    {
        // A counter draw appends a record.
        refuseUsersInTransaction(table, timeoutMs);
        guardWholeRecords(table, timeoutMs);
        Row row = m_inner->drawCounter(table, timeoutMs);
        return isTable(table, kUsers) ? masked(usersLayout(timeoutMs), row) : row;
    }

    void setPassword(const QString &login, const QString &password, int timeoutMs) override
    {
        requireAdministrator(kUsers, usersMessage(), timeoutMs);
        storePassword(*m_inner, login, password, timeoutMs);
    }

private:
    static QString usersMessage()
    {
        return QStringLiteral("Only a user with right 9 may change or lock the records of other users in table "
                              "pwords; a user may stamp only their own login");
    }
    static QString companyMessage()
    {
        return QStringLiteral("Only a user with right 9 may change the no-password switch of table Global, or add "
                              "or remove its records");
    }

    static QString settingsMessage()
    {
        return QStringLiteral("Only a user with right 8 may change the company settings in table Global");
    }

    // The no-password switch needs right 9; every other field but those the program stamps for any user needs
    // right 8, as the company options window asks. fields: the fields values are for, in order; empty: the whole
    // record (a field without a value is written empty).
    void guardCompanyUpdate(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                            int timeoutMs)
    {
        const std::optional<Row> stored = m_inner->readRecord(table, id, timeoutMs);
        if (!stored)
            return; // the update itself reports the record gone
        const TableDef def = m_inner->openTable(table, timeoutMs);
        const int noPassword = fieldPosition(def, "dcprininv");
        bool settingChanged = false;
        const qsizetype written = fields.isEmpty() ? def.fields.size() : fields.size();
        for (qsizetype n = 0; n < written; ++n) {
            const int i = fields.isEmpty() ? int(n) : fields[n];
            if (i < 0 || i >= int(def.fields.size()) ||
                cutToWidth(values.value(n), def.fields[i].width) == stored->value(i))
                continue; // a field that is none the write reports itself
            if (i == noPassword) {
                if (!isAdministrator(timeoutMs))
                    deny(kCompany, companyMessage());
            } else if (!isProgramStamp(def.fields[i].name)) {
                settingChanged = true;
            }
        }
        if (settingChanged && !userHasRight(rightsSession(), m_user, u'8', timeoutMs))
            deny(kCompany, settingsMessage());
    }

    const UsersLayout &usersLayout(int timeoutMs)
    {
        if (!m_users)
            m_users = std::make_unique<UsersLayout>(rightsSession().openTable(kUsers, timeoutMs));
        return *m_users;
    }

    // Where the user's rights are read. Inside a transaction a read of pwords would hold the table for the
    // transaction's whole length, and every login's stamp would wait for it: the rights are read outside it.
    SessionBackend &rightsSession()
    {
        if (!m_inner->inTransaction() || !m_makeRightsSession)
            return *m_inner;
        if (!m_rights)
            m_rights = m_makeRightsSession();
        return *m_rights;
    }

    bool isAdministrator(int timeoutMs) { return userHasRight(rightsSession(), m_user, u'9', timeoutMs); }

    // A transaction that touched pwords holds it until it ends, and every login waits for pwords to stamp itself:
    // only a user with right 9 uses the table inside one.
    void refuseUsersInTransaction(const QString &table, int timeoutMs)
    {
        if (isTable(table, kUsers) && m_inner->inTransaction() && !isAdministrator(timeoutMs))
            deny(kUsers, QStringLiteral("Only a user with right 9 uses table pwords inside a transaction"));
    }

    void requireAdministrator(const QString &table, const QString &message, int timeoutMs)
    {
        if (!isAdministrator(timeoutMs))
            deny(table, message);
    }

    void guardWholeRecords(const QString &table, int timeoutMs)
    {
        if (isTable(table, kUsers))
            requireAdministrator(kUsers, usersMessage(), timeoutMs);
        else if (isTable(table, kCompany))
            requireAdministrator(kCompany, companyMessage(), timeoutMs);
    }

    static Row masked(const UsersLayout &users, const Row &row)
    {
        if (row.utf8(users.password).isEmpty())
            return row;
        Row out(row.id, withValue(row, users.password, QString()));
        return out;
    }

    static void refuseSearchByPassword(const UsersLayout &users, const FilterProgram &filter)
    {
        for (const FilterTerm &t : filter)
            if (t.op != FilterTerm::Op::And && t.op != FilterTerm::Op::Or && t.field == users.password)
                deny(kUsers, QStringLiteral("Table pwords cannot be searched by its passwords"));
    }

    static void refusePasswordValue(const UsersLayout &users, const QStringList &values)
    {
        if (!values.value(users.password).isEmpty())
            deny(kUsers, QStringLiteral("A password is not written into table pwords: it is set by its own request, "
                                        "which stores its hash"));
    }

    // The row goes back with the stored password, whatever the caller saw of it (nothing).
    Row updateUser(const QString &table, qint64 id, const QStringList &values, int timeoutMs)
    {
        const UsersLayout &users = usersLayout(timeoutMs);
        refusePasswordValue(users, values);
        const std::optional<Row> stored = m_inner->readRecord(table, id, timeoutMs);
        if (!stored)
            return m_inner->updateRecord(table, id, values, timeoutMs); // reports the record gone
        QStringList v = values;
        v.resize(users.def.fields.size());
        v[users.password] = stored->value(users.password);
        if (!isAdministrator(timeoutMs)) {
            if (id != m_user.row)
                deny(kUsers, usersMessage());
            for (int i = 0; i < int(v.size()); ++i)
                if (!users.isStamp(i) && cutToWidth(v[i], users.def.fields[i].width) != stored->value(i))
                    deny(kUsers, usersMessage());
        }
        return masked(users, m_inner->updateRecord(table, id, v, timeoutMs));
    }

    std::unique_ptr<SessionBackend> m_inner;
    SessionUser m_user;
    SessionMaker m_makeRightsSession;
    // Made when first needed inside a transaction and given up at its end: an engine counts its sessions as the
    // clients it serves.
    std::unique_ptr<SessionBackend> m_rights;
    std::unique_ptr<UsersLayout> m_users;
};

} // namespace

LoginCheck checkLogin(SessionBackend &session, const LoginRequest &request, int timeoutMs)
{
    const UsersLayout users(session.openTable(kUsers, timeoutMs));
    const std::optional<Row> row = findUser(session, users, request.login, timeoutMs);
    if (!row)
        return {LoginRefusal::LoginNotFound, {}};
    if (loggedInElsewhere(row->value(users.logged), row->value(users.workstation), request.workstation))
        return {LoginRefusal::LoggedInElsewhere, {}};
    if (asksPassword(noPasswordSwitch(session, timeoutMs))) {
        switch (checkPassword(request.password, row->value(users.password))) {
        case PasswordCheck::Refused: return {LoginRefusal::PasswordNotValid, {}};
        case PasswordCheck::AcceptedRehash:
            session.updateRecord(users.def.name, row->id,
                                 withValue(*row, users.password, hashPassword(request.password.trimmed())), timeoutMs);
            break;
        case PasswordCheck::Accepted: break;
        }
    }
    return {LoginRefusal::None, {row->value(users.login).trimmed(), row->id}};
}

std::unique_ptr<SessionBackend> userSession(std::unique_ptr<SessionBackend> session, const SessionUser &user,
                                            SessionMaker rightsSessions)
{
    return std::make_unique<UserSession>(std::move(session), user, std::move(rightsSessions));
}

std::unique_ptr<SessionBackend> userSession(std::unique_ptr<SessionBackend> session, const SessionUser &user)
{
    return userSession(std::move(session), user, {});
}

void storePassword(SessionBackend &session, const QString &login, const QString &password, int timeoutMs)
{
    const QString plain = password.trimmed();
    if (plain.isEmpty() || plain.size() > kMaxLoginPasswordLength)
        throw DbError(DbError::Kind::BadValue,
                      QStringLiteral("A password has 1 to %1 characters").arg(kMaxLoginPasswordLength), kUsers);
    const UsersLayout users(session.openTable(kUsers, timeoutMs));
    const std::optional<Row> row = findUser(session, users, login, timeoutMs);
    if (!row)
        throw DbError(DbError::Kind::NotFound, QStringLiteral("Table pwords holds no login id \"%1\"").arg(login),
                      kUsers);
    session.updateRecord(users.def.name, row->id, withValue(*row, users.password, hashPassword(plain)), timeoutMs);
}

bool userHasRight(SessionBackend &session, const SessionUser &user, QChar right, int timeoutMs)
{
    const UsersLayout users(session.openTable(kUsers, timeoutMs));
    const std::optional<Row> me = session.readRecord(kUsers, user.row, timeoutMs);
    return me && me->value(users.level).contains(right);
}

bool loggedInElsewhere(const QString &plogged, const QString &sid, const QString &workstationId)
{
    return plogged.trimmed() == QLatin1String("Y") && sid.trimmed() != workstationId;
}

bool asksPassword(const std::optional<QString> &noPasswordSwitch)
{
    return !noPasswordSwitch || noPasswordSwitch->left(1) == QLatin1String("N");
}

PasswordCheck checkPassword(const QString &typed, const QString &stored)
{
    const QString plain = typed.trimmed();
    const QString kept = stored.trimmed();
    if (kept.isEmpty())
        return PasswordCheck::Refused;
    if (!verifyPassword(plain, kept))
        return PasswordCheck::Refused;
    return isPasswordHash(kept) ? PasswordCheck::Accepted : PasswordCheck::AcceptedRehash;
}

bool hasAdministratorRight(const QString &plevel)
{
    return plevel.contains(QLatin1Char('9'));
}

} // namespace qvn::db
