#pragma once
// The session-level interface between the client classes (Database, Table) and an engine.
//
// Two engines implement it: the in-process one (LocalEngine: the table files opened directly)
// and the remote one (requests over TCP to the server, which runs a LocalEngine). Every request
// takes and returns plain data only (strings, numbers, lists), so each call maps to one request
// and one reply message. Failures are thrown as DbError, whose kind, message, table and name
// travel the same way.
//
// Positions: a cursor is a position, never an open statement. A position in index i is the
// record's key in that index (recordKey() of its values) plus its record id; records with equal
// keys are ordered by id, which is the insertion order (ids are never reused). Index 0 has no
// key fields: its order is the id.

#include "platform/db/Schema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace qvn::db {

// One record: its id and its values in the table's field order.
//
// The values are kept in one block (their UTF-8 text one after the other, with where each one
// ends), so a fetched batch costs one allocation per record instead of one per value; a value
// becomes a QString only when it is asked for. Copies share the block.
class Row {
public:
    qint64 id = 0;

    Row() = default;
    Row(qint64 id, const QStringList &values);

    // Builds a record from the UTF-8 text of its values.
    static Row fromUtf8(qint64 id, const QByteArrayView *values, qsizetype count);

    qsizetype size() const { return m_count; }
    // The value at position i; empty text beyond the last.
    QString value(qsizetype i) const { return QString::fromUtf8(utf8(i)); }
    // The UTF-8 text of the value at position i (valid while the row lives); empty beyond the last.
    QByteArrayView utf8(qsizetype i) const;
    QStringList values() const;
    void setValues(const QStringList &values);

    bool operator==(const Row &other) const
    {
        return id == other.id && m_count == other.m_count && m_data == other.m_data;
    }

private:
    // m_count ends (int, native order), then the text of every value.
    QByteArray m_data;
    qsizetype m_count = 0;
};

// A compiled filter in postfix order, fields by their position in the table's field order.
// Comparisons push a truth value; And/Or pop two and push one. The storage side checks the
// program (field positions, stack use) before it uses it, and binds every value as a parameter.
struct FilterTerm {
    enum class Op : quint8 { Eq, Ne, Lt, Gt, Le, Ge, And, Or };
    Op op = Op::Eq;
    int field = -1; // comparisons only
    QString value;  // comparisons only
    bool operator==(const FilterTerm &) const = default;
};
using FilterProgram = QList<FilterTerm>;

enum class FetchMode : quint8 {
    First,     // from the first record of the order, forward
    Last,      // from the last record of the order, backward
    After,     // the records after the position (key, id), forward
    Before,    // the records before the position (key, id), backward
    AtOrAfter, // the records whose key is at or after the search key, forward (id not used);
               // the key may be shorter than the index: then only its first fields compare
};

// Record ids from here up are provisional: an engine may hand them out for records whose real id
// is not known yet, and they mean something to the session that gave them only.
inline constexpr qint64 ProvisionalRecordIds = qint64(1) << 62;

// The most rows one fetch returns, whatever its limit.
inline constexpr int MaxFetchRows = 100000;

struct FetchRequest {
    QString table;
    int index = 0; // 0 .. number of indexes
    FetchMode mode = FetchMode::First;
    QStringList key;         // After/Before: the position's key; AtOrAfter: the search key
    qint64 id = 0;           // After/Before: the position's record id
    int limit = 32;          // at most this many rows; backward modes return nearest first
    FilterProgram filter;    // empty: every record
    int filterTimeoutMs = 0; // 0: no limit on evaluating the filter
    int timeoutMs = 10000;   // how long to wait for a table another session is writing
    // Empty: whole records. Else the rows carry only the fields at these positions (in any order,
    // each once) and every other field reads as "": rows for reading many records fast, never
    // for writing one back (a record to write is read whole).
    QList<int> fields;

    bool operator==(const FetchRequest &) const = default;
};

// State of a pack or re-index task.
struct TaskStatus {
    bool known = false; // false: no such task
    bool finished = false;
    bool failed = false;
    QString error; // message when failed
};

// What a login gives: the login id, the password as typed (trimmed by the engine; not looked at
// where the company asks no password) and the id of the workstation the login is made at (a row
// marked logged in at another workstation refuses the login).
struct LoginRequest {
    QString login;
    QString password;
    QString workstation;
    // Where this workstation keeps the public keys of the servers it has logged in to (a remote
    // engine checks the server's key against it; the engine in process has no server). Empty:
    // the keys are kept for the engine's life only.
    QString serverKeysFile;
    // The server of the workstation's own data folder, when its start folder has one: the TCP port that server
    // takes connections on and the public key of the folder's key file. A server met on this machine at that port
    // is taken only with that key (another company's server may hold the port), and is pinned with it there.
    struct LocalServer {
        QString dataFolder; // empty: none
        quint16 port = 0;
        QByteArray publicKey;
    };
    LocalServer localServer{};
};

// Why a login was refused, in the order the rules are applied; the login dialog has a message
// for each.
enum class LoginRefusal : quint8 {
    None, // logged in
    LoginNotFound,
    LoggedInElsewhere,
    PasswordNotValid,
};

// An addition to a number kept as text (a count of something), made where the record is stored.
//
// The record is the one a key search of the index lands on (the first whose key, cut and compared as the index
// compares it, equals key), taken only when each key field, trimmed, equals the value asked, trimmed, without
// regard to case (so a value longer than its field never matches). None, or one where a field of skipWhenTrue
// reads as true (platform/core/FlagText.h): nothing is written and nothing is refused. Else the field becomes the
// stored number plus amount in the shortest decimal form (Decimal::toShortest; it may go below zero). Refused
// with BadValue: a stored value or an amount that is no number, and a sum longer than the field (the message is
// tooLongMessage with %1 the first key value asked, trimmed, %2 the sum and %3 the field's width, or one of the
// engine's own when it is empty). Refused as updateFields refuses: a record another session holds locked, a field
// or index outside the table (BadName), a write the user may not make.
struct FieldAddition {
    QString table;
    int index = 1;   // 1 .. number of indexes
    QStringList key; // the key fields' values in the index's order
    int field = -1;  // by position
    QString amount;  // exact decimal text ("-2", "8.5")
    QList<int> skipWhenTrue;
    QString tooLongMessage;
    int timeoutMs = 10000;

    bool operator==(const FieldAddition &) const = default;
};

// One client of the database. Not for use by two threads at once; different sessions may run
// on different threads at the same time.
class SessionBackend {
public:
    virtual ~SessionBackend() = default;

    // Opens a table by name (any case) and returns its definition with canonical names.
    // Throws NotFound when there is no such table file, Io when the file is not a table file.
    virtual TableDef openTable(const QString &table, int timeoutMs) = 0;
    // The table is no longer used by this client (its locks stay until unlocked).
    virtual void closeTable(const QString &table) = 0;

    virtual QList<Row> fetch(const FetchRequest &request) = 0;
    virtual qint64 count(const QString &table, const FilterProgram &filter, int filterTimeoutMs, int timeoutMs) = 0;
    virtual std::optional<Row> readRecord(const QString &table, qint64 id, int timeoutMs) = 0;

    // Writes return the record as stored (values cut to their widths). Values are in field
    // order; missing ones are empty text. Update and delete refuse a record another session
    // holds locked (Locked) and a record that no longer exists (NotFound).
    virtual Row insertRecord(const QString &table, const QStringList &values, int timeoutMs) = 0;
    virtual Row updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs) = 0;
    // Writes only the fields named by position (values in the same order, cut to their widths)
    // and leaves every other field as it is stored: an index on none of them is not rewritten,
    // and what another session wrote to another field since this one read the record stands.
    // Refuses what updateRecord refuses, and a position outside the table (BadName). Returns the
    // record as stored now. This default reads the record and writes it whole.
    virtual Row updateFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                             int timeoutMs);
    virtual void deleteRecord(const QString &table, qint64 id, int timeoutMs) = 0;
    virtual void emptyTable(const QString &table, int timeoutMs) = 0;

    // Record locks for editing: taken at once or refused with Locked, never waited for.
    // Taking a lock this session already holds succeeds.
    virtual void lockRecord(const QString &table, qint64 id) = 0;
    virtual void unlockRecord(const QString &table, qint64 id) = 0;

    virtual void beginTransaction(int timeoutMs) = 0;
    // On failure the transaction stays open, so the caller can roll it back.
    virtual void commitTransaction(int timeoutMs) = 0;
    virtual void rollbackTransaction() = 0;
    virtual bool inTransaction() const = 0;

    // Commits and stores transactionId in the same atomic commit, so that a client whose reply was
    // lost can ask afterwards (transactionCommitted). An engine that keeps no ids commits plainly.
    virtual void commitTransactionAs(int timeoutMs, const QString &transactionId)
    {
        Q_UNUSED(transactionId);
        commitTransaction(timeoutMs);
    }
    // Whether the transaction with this id was committed. Once the answer is no, a commit under that
    // id is refused for good, so a commit still on its way cannot turn the answer round. nullopt: the
    // engine keeps no ids.
    virtual std::optional<bool> transactionCommitted(const QString &transactionId, int timeoutMs)
    {
        Q_UNUSED(transactionId);
        Q_UNUSED(timeoutMs);
        return std::nullopt;
    }
    // A server sends the reply that ends a transaction before the sessions waiting for its tables
    // are let on. Woken first, the next writer takes the processor the reply was to leave from, and
    // the client would learn of its commit only once that writer had worked for a while. While on,
    // the end of a transaction keeps the tables' turns (not their locks in the files) until
    // handOnTables(); the session hands them on itself before its next transaction begins.
    virtual void setHandOnAfterReply(bool on) { Q_UNUSED(on); }
    // Whether a transaction has ended since the turns were last handed on.
    virtual bool holdsTurnsToHandOn() const { return false; }
    virtual void handOnTables() {}
    // False once the session's link to its server is gone for good (every request fails).
    virtual bool isConnected() const { return true; }
    // The id under which every session finds the record: an id this session gave provisionally (see
    // ProvisionalRecordIds) turned into the stored record's id, waiting for its insert's answer when needed; any
    // other id as it is. This session takes either.
    virtual qint64 lastingId(const QString &table, qint64 id, int timeoutMs)
    {
        Q_UNUSED(table);
        Q_UNUSED(timeoutMs);
        return id;
    }

    // Appends the next number of a counter table (its last record's first field plus one, in
    // shortest decimal form, cut to the field's width) in a write transaction of its own (or
    // inside the open one), so two sessions never draw the same number. Returns the new record.
    virtual Row drawCounter(const QString &table, int timeoutMs) = 0;

    // Gives the user with this login id a new password (trimmed), stored as its hash. The
    // password is never written into pwords as a value: a user's session refuses that (see
    // UserAccess.h). Throws NotFound when no user has the login id, BadValue for an empty or
    // over-long password.
    virtual void setPassword(const QString &login, const QString &password, int timeoutMs);

    // How a fetch read ahead leaves for the server: at once, or in one message with the request the
    // caller makes next, straight after (a view that wants its count with its first page).
    enum class AheadLeaves { Now, WithNextRequest };

    // A walk going on past the rows it has says which fetch it will ask next. An engine that waits
    // for a server may send it now, so the rows travel while the caller works on the ones it has;
    // it answers that fetch from them only when it comes within a moment and nothing this session
    // sent in between could have changed them. The default does nothing.
    virtual void readAhead(const FetchRequest &next, AheadLeaves leaves)
    {
        Q_UNUSED(next);
        Q_UNUSED(leaves);
    }

    // Writes as updateFields does, for a caller that needs no record back (a pass writing one field of many
    // rows). An engine that waits for a server may send it inside a transaction without waiting for it; its
    // refusals then come with the answer to a later request of the transaction, the commit at the latest.
    // This default is updateFields.
    virtual void writeFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                             int timeoutMs)
    {
        updateFields(table, id, fields, values, timeoutMs);
    }

    // Several fetches at once (key searches a posting is about to make), their rows in the order
    // asked. An engine that waits for a server asks them in one request; inside a transaction it
    // then answers the same fetches again from those rows without asking, keeping them up to date
    // with this session's own writes: the transaction holds the table, so nobody else can change
    // them. Outside a transaction nothing is kept. The default fetches one after the other.
    virtual QList<QList<Row>> fetchMany(const QList<FetchRequest> &requests);

    // Takes the rows of fetchEach one at a time.
    class RowSink {
    public:
        // A record's id and its values: every field in the table's order, or for a fetch that names its fields those
        // in the order named. The text is valid during the call only.
        virtual void row(qint64 id, const QByteArrayView *values, qsizetype count) = 0;

    protected:
        ~RowSink() = default;
    };
    // Runs a fetch and hands its rows to sink as they are read, keeping none: for a caller that only passes them on
    // (a server writing its reply), which then needs no record of its own for each row. Throws what fetch throws,
    // possibly after some rows were handed on. The default fetches and hands on the rows.
    virtual void fetchEach(const FetchRequest &request, RowSink &sink);

    // Adds an exact amount to a field that holds a number as text, in the record a key search finds, reading and
    // writing it while holding the table so no other session's addition can come in between (see FieldAddition).
    // An engine that waits for a server may send it inside a transaction without waiting for it, as writeFields.
    // This default does it with fetch and updateFields: inside a transaction the table is held all along, outside
    // one another session may write the record between the two.
    virtual void addToField(const FieldAddition &addition);
};

// A database: hands out sessions and answers the server-wide requests.
class Engine {
public:
    virtual ~Engine() = default;

    // Logs a user in: the sessions made from now on act for that user, under the rules of
    // UserAccess.h. Returns why the login was refused, or LoginRefusal::None. Throws DbError when
    // the server cannot be reached (Connection), is not the server this workstation knows by
    // its name (Denied), or has no room for the login now (Busy: the same login may get in later).
    virtual LoginRefusal logIn(const LoginRequest &request) = 0;
    virtual std::unique_ptr<SessionBackend> createSession() = 0;
    // Connected clients: the sessions currently open on this engine.
    virtual int clientCount() = 0;
    // Pack (compact) a table file, or rebuild one index by number (0 .. count - 1). Both run
    // in the background; the returned task id is polled with taskStatus until finished.
    virtual int startPackTable(const QString &table) = 0;
    virtual int startReindexTable(const QString &table, int indexNumber) = 0;
    virtual TaskStatus taskStatus(int taskId) = 0;
};

} // namespace qvn::db
