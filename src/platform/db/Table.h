#pragma once
// The table component: a cursor over one table of a Database.
//
// The cursor is a position (the current record's key in the selected index and its id), never
// an open statement, so an open window never holds a read lock on a table. Rows are read in
// batches and served from a small cache; the cache is dropped on every write of this session,
// on every repositioning and at the start and end of a transaction, and rows read longer ago
// than a moment are read again before the cursor moves onto them, so a record another session
// changed or deleted since is shown as it is now, and a transaction starts from what is stored.
// Editing re-reads the record, so an edit always starts from what is stored now. An edit whose session the
// database replaced after a broken link is lost with its lock: a field set on it or its post fails as the link did
// (DbError Connection), so a posting answers "not stored", never as if the table had not been edited.
//
// Moves follow the selected index: keys compare without regard to case (see Collation.h),
// records with equal keys come in insertion order, index 0 is the insertion order itself.
// eof() and bof() follow the usual table-component rules: first() sets bof, last() sets eof,
// next() at the last record sets eof and stays there, prior() at the first sets bof; on an
// empty table (or an empty filtered view) both are set.
//
// Every failure is thrown as DbError (see DbError.h for the kinds).

#include "platform/core/Decimal.h"
#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/db/Schema.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace qvn::db {

class Database;
class Table;

// A field of a table, by position: a light handle to read and write the current value as text.
class Field {
public:
    Field() = default;

    bool isValid() const { return m_table != nullptr; }
    QString name() const; // canonical spelling
    int width() const;
    int position() const { return m_position; }

    // Browsing: the current record's value ("" when there is none). Editing or appending: the
    // edit buffer. After setKey(): the key buffer.
    QString asString() const;
    // Editing or appending: sets the value, cut to the field's width (never an error).
    // After setKey(): sets the key value (key fields of the selected index only).
    void setAsString(const QString &value) const;

private:
    friend class Table;
    Field(Table *table, int position) : m_table(table), m_position(position) {}
    Table *m_table = nullptr;
    int m_position = -1;
};

// What a write of this session did to one record of a table: the record as it was (none for an
// append) and as it is now (none for a delete). Views that keep rows (a grid) apply it instead of
// reading everything again.
struct RecordChange {
    std::optional<Row> before;
    std::optional<Row> after;
};

// A record to come back to: valid while the record exists, whatever index is selected.
struct Bookmark {
    qint64 id = 0;
    bool isValid() const { return id > 0; }
};

class Table : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert, SetKey };

    // The name of index 0, also accepted (with "") to select it.
    static QString sequentialIndexName();

    explicit Table(QObject *parent = nullptr);
    Table(Database *database, const QString &tableName, QObject *parent = nullptr);
    ~Table() override; // closes (an edit in progress is cancelled)

    // --- settings (kept while the table is closed) ---
    void setDatabase(Database *database); // closes the table first
    Database *database() const;
    void setTableName(const QString &name); // closes the table first
    // The canonical spelling once the table has been opened; the given spelling before.
    QString tableName() const { return m_tableName; }
    // Request time-out in ms; -1 (the default): the table's own (10000 ms).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const;

    // --- open and close ---
    // Opens the database when needed, the table file, selects the index and goes to the first
    // record. Fails (and stays closed) on a missing or damaged table file, an unknown index name
    // or a filter that does not parse.
    // The first record is read when something first asks for the position (eof(), a value, a
    // move), so a search right after the open is the open's only read. When the first read
    // finds the table file missing or damaged, the table is closed as a failed open leaves it,
    // and the read's error is thrown; any other failure of it leaves the table open.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    void setActive(bool active) { active ? open() : close(); }
    bool isActive() const { return m_open; }
    State state() const { return m_state; }
    // The definition read from the table file (valid while open).
    const TableDef &definition() const { return m_def; }

    // --- index ---
    // Selects an index by name (any case) or by position (0 .. count; 0 is the insertion
    // order). On an open table the current record stays current; an unknown index fails with
    // BadName and leaves the selection as it was. The selection survives close and open; a
    // table that never had one starts on its design index.
    void setIndexName(const QString &name);
    // The canonical spelling of the selected index; "" for index 0 unless it was selected by
    // its name.
    QString indexName() const;
    void setIndexNumber(int number);
    int indexNumber() const;

    // --- moving ---
    void first();
    void last();
    void next();
    void prior();
    // Right after open() these read the first record (see open()), so they may fail as a read does.
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    // The records of the table, or of the filtered view.
    qint64 recordCount();
    // Reads the current record again and drops the cached rows.
    void refresh();

    // --- fields ---
    // Names are matched without regard to case; an unknown name fails with BadName naming the
    // table and the field.
    Field fieldByName(const QString &name);
    Field field(int position);
    int fieldCount() const { return int(m_def.fields.size()); }

    // --- key search (selected index) ---
    // setKey() clears the key buffer and enters key state: fieldByName(..).setAsString(..)
    // then fills the key fields. gotoKey() goes to the first record (in insertion order) whose
    // key equals the buffer and returns true, or returns false and stays. gotoNearest() goes to
    // the first record whose key is at or after the buffer; when there is none it goes to the
    // last record with eof() set.
    void setKey();
    bool gotoKey();
    void gotoNearest();

    // --- bookmarks ---
    Bookmark bookmark() const;                   // invalid when there is no current record
    // The same, good in a later session too (after a lost link): a record this session inserted is known to it by
    // an id a new session does not share (see SessionBackend::lastingId).
    Bookmark lastingBookmark();
    void gotoBookmark(const Bookmark &bookmark); // NotFound when the record no longer exists
    void freeBookmark(Bookmark &bookmark) { bookmark = Bookmark{}; }

    // --- writing ---
    // append(): an empty record to fill. edit(): locks the current record for this session
    // (Locked at once when another session holds it) and re-reads it. post(): stores (cutting
    // values to their widths) and stays on the stored record; on failure the table stays in
    // its edit state. cancel(): drops the changes and ends the lock. Moving while editing posts
    // a changed record and cancels an unchanged one; closing cancels.
    void append();
    void edit();
    void post();
    void cancel();
    // Deletes the current record and goes to the next one (or the new last one).
    void deleteRecord();
    void emptyTable();
    // Appends the next number of a counter table (see SessionBackend::drawCounter), goes to
    // the new record and returns the number.
    QString drawCounter();

    // --- filter ---
    // See Filter.h for the language. Setting a filter that does not parse fails with
    // BadFilter and changes nothing. An active filter makes the table show, count and walk
    // only the matching records; changing it goes to the first record.
    void setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool filtered);
    bool isFiltered() const { return m_filtered; }
    // Longest evaluation of the filter per request in ms; 0 (the default): no limit.
    void setFilterTimeout(int ms) { m_filterTimeoutMs = ms; }
    int filterTimeout() const { return m_filterTimeoutMs; }

    // --- reading some fields only ---
    // A loop that reads a few fields of many records names them: the rows read from then on carry
    // those fields and the key fields of the selected index, and every other field reads as "".
    // An empty list (the default) reads whole records. The names stay across close and open; an
    // unknown name fails with BadName. Editing reads the record whole, so a record is never
    // written back from a row read in part.
    void setFieldsWanted(const QStringList &names);
    QStringList fieldsWanted() const { return m_wantedNames; }

    // Value of a field by position (as Field::asString / setAsString).
    QString value(int position) const;
    void setValue(int position, const QString &value);

    // For views that read rows in this table's order without moving its cursor (a grid): the
    // current record as last read, and a request in the selected index with the active filter.
    std::optional<Row> currentRecord() const;
    FetchRequest fetchRequest(FetchMode mode, int limit) const;

signals:
    // One record was written by this session (through this handle or another of the table in
    // the same database); dataChanged follows. A change naming no record says that any record
    // may have changed: the table was written during a transaction that has just ended (and
    // the writes may have been rolled back).
    void recordChanged(const qvn::db::RecordChange &change);
    // The set or the order of the records may have changed (open, close, a write, a filter or
    // index change, a transaction end: at that end also when the table is closed).
    void dataChanged();
    // Another record became current.
    void currentChanged();

private:
    friend class Database;

    SessionBackend &session();
    void checkOpen() const;
    void checkBrowseMode();
    // The error of a write to an edit that went with its session (m_editLost).
    DbError lostEdit(const QString &what, const QString &name = {}) const;
    // A key search needs an index with key fields: index 0 (insertion order) has none.
    void checkKeyIndex() const;
    int resolveIndex(const QString &name) const; // -1 when unknown
    int selectedIndexOnOpen() const;
    [[noreturn]] void unknownIndex(const QString &name) const;
    const Row *current() const;
    void step(int direction);
    // Makes an index (by number) the current order on an open table, keeping the current record.
    void useIndex(int index);
    QList<Row> fetchFromCurrent(FetchMode mode, int limit);
    int growBatch();
    bool cachedRowsFresh() const;
    void setRows(QList<Row> rows, int current);
    void placeOn(const Row &row);
    void clearCursor();
    void dropCachedRows();
    // The database's transaction was committed or rolled back.
    void transactionEnded();
    // Notes a write made while a transaction is under way (see transactionEnded).
    void noteWriteInTransaction();
    // The rows read ahead are not served again; the position and the signals stay as they are.
    void forgetReadAhead() { m_rowsRead.invalidate(); }
    // The database's session was replaced: the edit and the ids of the old one are gone.
    void sessionEnded();
    // Tells the views and the other handles of this table in the session.
    void written(const RecordChange &change);
    // Another handle of the session wrote the table (one record, or more when the change
    // names none).
    void writtenElsewhere(const RecordChange &change); // tells the other handles of this table in the session
    int keyPosition(int fieldPosition) const; // -1 when not a key field of the selected index
    FilterProgram activeProgram() const { return m_filtered ? m_program : FilterProgram{}; }
    // Reads the first record when open() left that for later (see open()).
    void placeIfPending() const;
    void placeOnFirst();
    // A fetch of this table; the first one after open() that finds the file missing or damaged
    // closes the table as a failed open would.
    QList<Row> read(const FetchRequest &request);
    // The row where a search for key (normalised) lands, when the rows read ahead show it and
    // the one before it: its place in m_rows, or -1 when the engine must be asked.
    int cachedLanding(const QStringList &key) const;
    // The cursor on the first of the rows a search read.
    void landOn(QList<Row> rows);

    QPointer<Database> m_database;
    QString m_tableName;
    int m_timeoutMs = -1;

    bool m_open = false;
    State m_state = State::Inactive;
    TableDef m_def;
    QHash<QString, int> m_fieldPositions; // lower-case and canonical name
    // The name asked for last (exactly as asked) and its position: loops ask for the same
    // names on every record, and comparing one short text is cheaper than a hash lookup.
    QString m_lastFieldName;
    int m_lastFieldPosition = -1;

    enum class IndexChoice { Design, Name, Number };
    IndexChoice m_indexChoice = IndexChoice::Design;
    QString m_indexChoiceName;
    int m_indexChoiceNumber = 0;
    int m_index = 0;

    QString m_filterText;
    bool m_filtered = false;
    int m_filterTimeoutMs = 0;
    FilterProgram m_program;

    // Cursor: rows in index order around the current one. Moving past either end of them
    // always asks the engine again, so records others added since are reached.
    QList<Row> m_rows;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    int m_batch = 32;
    int m_lastDirection = 0;
    QElapsedTimer m_rowsRead; // since the rows around the current one were read

    QStringList m_buffer; // edit or insert buffer
    bool m_modified = false;
    qint64 m_editId = 0; // record locked by edit()
    // The edit or insert under way went with the session that held it (and an edit's lock with it), the link to the
    // server lost: writing to it or posting it fails as that link did, not as a table never put in edit state.
    bool m_editLost = false;
    QStringList m_keyBuffer;

    // open() has not read the first record yet: the cursor is there as soon as it is asked for.
    bool m_firstPending = false;
    // No read of the table has succeeded since open().
    bool m_openUnconfirmed = false;

    QStringList m_wantedNames;
    QList<int> m_wanted; // their positions while open (sorted); empty: whole records
    // Asks the engine for the next batch of a walk ahead of need (see SessionBackend::readAhead).
    void readAheadFrom(const Row &edge, int direction);
    QList<int> wantedPositions(const QStringList &names) const;

public:
    // The key searches (gotoKey, selected index) about to be made, read in one go: each key holds
    // the values of the index's key fields in order (missing ones empty, each cut to its field's
    // width). Inside a transaction the engine answers the gotoKey()s for these keys that follow
    // from what it read (see SessionBackend::fetchMany); outside one this only reads. Moves
    // nothing.
    void readKeysAhead(const QList<QStringList> &keys);

    // Adds amount to a field holding a number as text, in the record whose key in the selected index is key (the
    // values of its key fields in order), done by the engine while it holds the table (SessionBackend::addToField
    // gives the rules: nothing written when no record has the key or a field of skipWhenTrue reads as true; what
    // is refused). Inside a transaction over a server the refusal may come with a later request, the commit at the
    // latest. Moves nothing: a handle of the table in this database standing on a record the addition may have
    // changed reads it again when its values are next asked for.
    void addToField(const QStringList &key, const QString &field, const qvn::Decimal &amount,
                    const QStringList &skipWhenTrue = {}, const QString &tooLongMessage = {});

private:
    // The current record may have been changed by an addition: read again before it is used.
    bool m_currentStale = false;
    void readCurrentAgain();
    // An addition to the record of this key (normalised, in index number index) was made through a handle of the
    // table: the rows read are not served again, and a current record with that key is read again when used.
    void added(int index, const QStringList &key);
    // The table was written during the transaction under way.
    bool m_writtenInTransaction = false;

public:
    // For a view that reads this table's order itself (a grid): whether open() has left the first record to be
    // read, and the cursor placed on it from rows the view read from the start of the order, with the request
    // fetchRequest(FetchMode::First, n) gives now (any n), so that the view's read is the open's only one. Does
    // nothing and returns false when no first record is pending or the rows were read in another order, filter
    // or choice of fields.
    bool firstRecordPending() const { return m_open && m_firstPending; }
    bool placeFirstFrom(const FetchRequest &request, const QList<Row> &rows);
};

} // namespace qvn::db
