#include "platform/remote/RemoteEngine.h"

#include "platform/db/Collation.h"
#include "platform/db/DbError.h"
#include "platform/db/RecordBatch.h"
#include "platform/remote/ClientTransport.h"
#include "platform/remote/ServerKeyPins.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <optional>

namespace qvn::remote {

using db::DbError;
using db::Row;
using proto::Op;
using proto::Reader;
using proto::Writer;
using Mode = Channel::PipelineMode;

struct RemoteEngine::State {
    std::shared_ptr<Channel> main;
    bool mainInUse = false;
    std::shared_ptr<ServerKeyPins> pins = std::make_shared<ServerKeyPins>();
    // The granted login, for the engine's further connections.
    std::optional<Channel::Login> login;
};

namespace {

// The body of a field update: its table, the record's id at the server, the fields by position and their values.
auto fieldsBody(const QString &table, qint64 real, const QList<int> &fields, const QStringList &values,
                       int timeoutMs)
{
    return [&table, real, &fields, &values, timeoutMs](Writer &w) {
        w.str(table);
        w.i64(real);
        w.u32(quint32(fields.size()));
        for (int f : fields)
            w.i32(f);
        w.strs(values);
        w.i32(timeoutMs);
    };
}

class RemoteSession final : public db::SessionBackend, public db::RecordBatchSession {
public:
    RemoteSession(std::shared_ptr<RemoteEngine::State> state, std::shared_ptr<Channel> channel, bool ownChannel,
                  RemoteEngine::Options options)
        : m_state(std::move(state)), m_ch(std::move(channel)), m_own(ownChannel), m_options(options)
    {
    }

    ~RemoteSession() override
    {
        // The reply of a fetch read ahead may still come in on the engine's connection: nothing
        // of this session may be written to then.
        m_ch->dropAhead();
        if (m_own) {
            m_ch->close();
            return;
        }
        // The connection stays for the engine. When this session leaves a transaction or a
        // record lock behind, the server-side session starts afresh (and the ending waits for
        // that, so others find the records free as soon as the session is gone); otherwise it
        // is kept as it is, with its table files still open for the next session.
        if (m_ch->isOpen() && (m_ch->inTransaction() || !m_locks.isEmpty())) {
            try {
                m_ch->call(Op::ResetSession, {}, m_options.timeoutMs, {}, Channel::EarlierErrors::Discard);
            } catch (...) {
                // A link that fails now ends the server-side session all the same.
            }
        }
        if (m_state->main == m_ch)
            m_state->mainInUse = false;
    }

    db::TableDef openTable(const QString &table, int timeoutMs) override
    {
        // A table file keeps the definition it was made with, so a table this session opened
        // before is opened again without asking: every request names its table and the server
        // opens the file for it, so the table's first request reports a file gone since, as a
        // failed open would have.
        if (const auto known = m_defs.constFind(table.toLower()); known != m_defs.constEnd() && m_ch->isOpen())
            return *known;
        db::TableDef def;
        m_ch->call(
            Op::OpenTable,
            [&](Writer &w) {
                w.str(table);
                w.i32(timeoutMs);
            },
            timeoutMs,
            [&](Reader &r) {
                def = proto::readTableDef(r);
                r.expectEnd();
            });
        m_defs.insert(table.toLower(), def);
        m_defs.insert(def.name.toLower(), def);
        return def;
    }

    void closeTable(const QString &table) override
    {
        if (!m_ch->isOpen())
            return; // the server closed everything of the session when the link broke
        m_ch->post(
            Op::CloseTable, [&](Writer &w) { w.str(table); }, Mode::Ignored, m_options.timeoutMs);
    }

    QList<Row> fetch(const db::FetchRequest &request) override
    {
        if (std::optional<QList<Row>> known = answered(request))
            return *std::move(known);
        db::FetchRequest q = request;
        if (q.mode == db::FetchMode::After || q.mode == db::FetchMode::Before)
            q.id = m_ch->realId(q.id, q.timeoutMs);
        QList<Row> rows;
        if (!takeAhead(q, rows))
            m_ch->call(
                Op::Fetch,
                [&](Writer &w) {
                    proto::writeFetchRequest(w, q);
                    proto::writeFetchFields(w, q.fields);
                },
                q.timeoutMs, rowReader(q, rows));
        for (Row &row : rows)
            row.id = m_ch->publicId(q.table, row.id);
        // A row read in part is never handed out as the stored record.
        if (q.fields.isEmpty())
            remember(q.table, rows);
        return rows;
    }

    void readAhead(const db::FetchRequest &next, AheadLeaves leaves) override
    {
        m_ahead.reset();
        m_ch->dropAhead();
        const bool fromPosition = next.mode == db::FetchMode::After || next.mode == db::FetchMode::Before;
        // A record inserted in this transaction and not yet answered for has no id to ask from.
        if (!m_ch->isOpen() || (fromPosition && Channel::isPlaceholder(next.id)))
            return;
        auto ahead = std::make_shared<Ahead>();
        ahead->request = next;
        ahead->sent.start();
        m_ch->askAhead(
            Op::Fetch,
            [&](Writer &w) {
                proto::writeFetchRequest(w, next);
                proto::writeFetchFields(w, next.fields);
            },
            next.timeoutMs, rowReader(ahead->request, ahead->rows), leaves == AheadLeaves::Now);
        m_ahead = std::move(ahead);
    }

    QList<QList<Row>> fetchMany(const QList<db::FetchRequest> &requests) override
    {
        QList<QList<Row>> answers(requests.size());
        QList<qsizetype> together; // the ones that go in one request
        for (qsizetype i = 0; i < requests.size(); ++i) {
            const db::FetchRequest &q = requests[i];
            if (std::optional<QList<Row>> known = answered(q))
                answers[i] = *std::move(known);
            else if (q.limit >= 1 && q.limit <= proto::MaxFetchManyRows)
                together.append(i);
            else
                answers[i] = fetch(q);
        }
        for (qsizetype from = 0; from < together.size(); from += proto::MaxFetchManyRequests)
            fetchTogether(requests, together.mid(from, proto::MaxFetchManyRequests), answers);
        return answers;
    }

    qint64 count(const QString &table, const db::FilterProgram &filter, int filterTimeoutMs, int timeoutMs) override
    {
        qint64 n = 0;
        m_ch->call(
            Op::Count,
            [&](Writer &w) {
                w.str(table);
                proto::writeFilter(w, filter);
                w.i32(filterTimeoutMs);
                w.i32(timeoutMs);
            },
            timeoutMs,
            [&](Reader &r) {
                n = r.i64();
                r.expectEnd();
            });
        return n;
    }

    qint64 lastingId(const QString &table, qint64 id, int timeoutMs) override
    {
        Q_UNUSED(table);
        return m_ch->realId(id, timeoutMs);
    }

    std::optional<Row> readRecord(const QString &table, qint64 id, int timeoutMs) override
    {
        if (const Row *known = recalled(table, id))
            return *known;
        const qint64 real = m_ch->realId(id, timeoutMs);
        std::optional<Row> row;
        m_ch->call(
            Op::ReadRecord,
            [&](Writer &w) {
                w.str(table);
                w.i64(real);
                w.i32(timeoutMs);
            },
            timeoutMs,
            [&](Reader &r) {
                row = proto::readOptionalRow(r);
                r.expectEnd();
            });
        if (row) {
            row->id = m_ch->publicId(table, row->id);
            remember(table, {*row});
        }
        return row;
    }

    Row insertRecord(const QString &table, const QStringList &values, int timeoutMs) override
    {
        dropAnswers(table);
        const db::TableDef *def = pipelineDef(table);
        auto body = [&](Writer &w) {
            w.str(table);
            w.strs(values);
            w.i32(timeoutMs);
        };
        if (def) {
            Row row;
            row.id = m_ch->newPlaceholder();
            row.setValues(storedValues(*def, values));
            m_ch->post(Op::Insert, body, Mode::Checked, timeoutMs, row.id, table);
            remember(table, {row});
            return row;
        }
        return callForRow(table, Op::Insert, body, timeoutMs);
    }

    void insertRecords(const QString &table, const QList<QStringList> &records, int timeoutMs) override
    {
        dropAnswers(table);
        // As many records a request as keep it well inside the server's limit (a character is at most 3 bytes).
        constexpr qsizetype kRequestBytes = proto::MaxRequestFrameSize / 4;
        qsizetype from = 0;
        while (from < records.size()) {
            qsizetype to = from;
            qsizetype bytes = 0;
            while (to < records.size() && (to == from || bytes < kRequestBytes)) {
                for (const QString &v : records[to])
                    bytes += 4 + 3 * v.size();
                ++to;
            }
            send(
                Op::InsertMany,
                [&](Writer &w) {
                    w.str(table);
                    w.u32(quint32(to - from));
                    for (qsizetype i = from; i < to; ++i)
                        w.strs(records[i]);
                    w.i32(timeoutMs);
                },
                timeoutMs, pipelining());
            from = to;
        }
    }

    Row updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs) override
    {
        dropAnswers(table);
        const qint64 real = m_ch->realId(id, timeoutMs);
        auto body = [&](Writer &w) {
            w.str(table);
            w.i64(real);
            w.strs(values);
            w.i32(timeoutMs);
        };
        if (const db::TableDef *def = pipelineDef(table)) {
            Row row;
            row.id = id;
            row.setValues(storedValues(*def, values));
            m_ch->post(Op::Update, body, Mode::Checked, timeoutMs);
            remember(table, {row});
            return row;
        }
        forget(table, id);
        return callForRow(table, Op::Update, body, timeoutMs);
    }

    Row updateFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                     int timeoutMs) override
    {
        dropAnswersOnKeys(table, fields);
        const auto body = fieldsBody(table, m_ch->realId(id, timeoutMs), fields, values, timeoutMs);
        // Inside a transaction a record this session read is as it read it (see remember): the
        // result is that record with the new values, and the write need not be waited for.
        const db::TableDef *def = pipelineDef(table);
        const Row *known = def ? recalled(table, id) : nullptr;
        if (known) {
            QStringList whole = known->values();
            bool inside = true;
            for (qsizetype i = 0; i < fields.size() && inside; ++i) {
                inside = fields[i] >= 0 && fields[i] < def->fields.size() && fields[i] < whole.size();
                if (inside)
                    whole[fields[i]] = db::cutToWidth(values.value(i), def->fields[fields[i]].width);
            }
            if (inside) {
                Row row;
                row.id = id;
                row.setValues(whole);
                m_ch->post(Op::UpdateFields, body, Mode::Checked, timeoutMs);
                remember(table, {row});
                return row;
            }
        }
        forget(table, id);
        return callForRow(table, Op::UpdateFields, body, timeoutMs);
    }

    void writeFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                     int timeoutMs) override
    {
        // A record this session remembers is kept as it will be stored.
        if (recalled(table, id) || !pipelineDef(table)) {
            updateFields(table, id, fields, values, timeoutMs);
            return;
        }
        dropAnswersOnKeys(table, fields);
        m_ch->post(Op::UpdateFields, fieldsBody(table, m_ch->realId(id, timeoutMs), fields, values, timeoutMs),
                   Mode::Checked, timeoutMs);
    }

    void addToField(const db::FieldAddition &addition) override
    {
        // The server works the record out: nothing this session knows of the table can be trusted after it.
        dropAnswers(addition.table);
        m_known.remove(addition.table.toLower());
        send(
            Op::AddToField, [&](Writer &w) { proto::writeFieldAddition(w, addition); }, addition.timeoutMs,
            pipelining());
    }

    void deleteRecord(const QString &table, qint64 id, int timeoutMs) override
    {
        forget(table, id);
        const qint64 real = m_ch->realId(id, timeoutMs);
        send(
            Op::Delete,
            [&](Writer &w) {
                w.str(table);
                w.i64(real);
                w.i32(timeoutMs);
            },
            timeoutMs, pipelining());
    }

    void emptyTable(const QString &table, int timeoutMs) override
    {
        dropAnswers(table);
        m_known.remove(table.toLower());
        send(
            Op::EmptyTable,
            [&](Writer &w) {
                w.str(table);
                w.i32(timeoutMs);
            },
            timeoutMs, pipelining());
    }

    void lockRecord(const QString &table, qint64 id) override
    {
        const qint64 real = m_ch->realId(id, m_options.timeoutMs);
        send(
            Op::Lock,
            [&](Writer &w) {
                w.str(table);
                w.i64(real);
            },
            m_options.timeoutMs, pipelining());
        m_locks.insert({table.toLower(), real});
    }

    void unlockRecord(const QString &table, qint64 id) override
    {
        if (!m_ch->isOpen()) {
            m_locks.clear(); // a session's locks end with its link
            return;
        }
        const qint64 real = m_ch->realId(id, m_options.timeoutMs);
        // Outside a transaction the caller may go on to tell someone the record is free, so
        // the unlock waits for the server like any other request.
        send(
            Op::Unlock,
            [&](Writer &w) {
                w.str(table);
                w.i64(real);
            },
            m_options.timeoutMs, pipelining());
        m_locks.remove({table.toLower(), real});
    }

    void beginTransaction(int timeoutMs) override
    {
        clearKnown();
        if (m_options.pipelining && m_ch->isOpen()) {
            // Its outcome is known here; the server refuses whatever follows a failed one.
            if (m_ch->inTransaction())
                throw DbError(DbError::Kind::State, QStringLiteral("A transaction is already active"));
            m_ch->post(
                Op::Begin, [&](Writer &w) { w.i32(timeoutMs); }, Mode::Checked, timeoutMs);
            return;
        }
        m_ch->call(
            Op::Begin, [&](Writer &w) { w.i32(timeoutMs); }, timeoutMs);
    }

    void commitTransaction(int timeoutMs) override
    {
        clearKnown();
        m_ch->call(
            Op::Commit, [&](Writer &w) { w.i32(timeoutMs); }, timeoutMs);
    }

    void commitTransactionAs(int timeoutMs, const QString &transactionId) override
    {
        clearKnown();
        m_ch->call(
            Op::Commit,
            [&](Writer &w) {
                w.i32(timeoutMs);
                w.str(transactionId);
            },
            timeoutMs);
    }

    std::optional<bool> transactionCommitted(const QString &transactionId, int timeoutMs) override
    {
        quint8 answer = 2;
        m_ch->call(
            Op::CommitOutcome,
            [&](Writer &w) {
                w.str(transactionId);
                w.i32(timeoutMs);
            },
            timeoutMs,
            [&](Reader &r) {
                answer = r.u8();
                r.expectEnd();
            });
        if (answer > 1)
            return std::nullopt;
        return answer == 1;
    }

    bool isConnected() const override { return m_ch->isOpen(); }

    void rollbackTransaction() override
    {
        clearKnown();
        if (!m_ch->isOpen())
            return; // the server rolled it back when the connection ended
        m_ch->call(Op::Rollback, {}, m_options.timeoutMs, {}, Channel::EarlierErrors::Discard);
    }

    bool inTransaction() const override { return m_ch->isOpen() && m_ch->inTransaction(); }

    Row drawCounter(const QString &table, int timeoutMs) override
    {
        dropAnswers(table);
        return callForRow(
            table, Op::DrawCounter,
            [&](Writer &w) {
                w.str(table);
                w.i32(timeoutMs);
            },
            timeoutMs);
    }

    void setPassword(const QString &login, const QString &password, int timeoutMs) override
    {
        m_ch->call(
            Op::SetPassword,
            [&](Writer &w) {
                w.str(login);
                w.str(password);
                w.i32(timeoutMs);
            },
            timeoutMs);
    }

private:
    bool pipelining() const { return m_options.pipelining && m_ch->isOpen() && m_ch->inTransaction(); }

    // Reads the frames of a fetch's reply into rows (whole rows, or the fields the request names).
    Channel::ReplyReader rowReader(const db::FetchRequest &q, QList<Row> &rows) const
    {
        const auto def = m_defs.constFind(q.table.toLower());
        qsizetype fieldCount = def == m_defs.constEnd() ? 0 : def->fields.size();
        for (int f : q.fields)
            fieldCount = qMax(fieldCount, qsizetype(f) + 1);
        const qsizetype most = qMax(q.limit, 1);
        return [&q, &rows, fieldCount, most](Reader &r) {
            const quint32 n = r.count(12, proto::MaxFrameSize / 12);
            if (rows.size() + qsizetype(n) > most)
                throw proto::ProtocolError("more rows than asked for");
            rows.reserve(rows.size() + n);
            for (quint32 i = 0; i < n; ++i)
                rows.append(q.fields.isEmpty() ? proto::readRow(r) : proto::readFieldsRow(r, q.fields, fieldCount));
            r.expectEnd();
        };
    }

    // The rows of the fetch read ahead, when it is this one, asked a moment ago and still good.
    bool takeAhead(const db::FetchRequest &q, QList<Row> &rows)
    {
        const std::shared_ptr<Ahead> ahead = std::exchange(m_ahead, nullptr);
        if (!ahead)
            return false;
        if (!(ahead->request == q) || ahead->sent.elapsed() > AheadFreshMs || !m_ch->isOpen()) {
            m_ch->dropAhead();
            return false;
        }
        try {
            if (!m_ch->takeAhead(q.timeoutMs))
                return false;
        } catch (...) {
            m_ch->dropAhead();
            throw;
        }
        rows = std::move(ahead->rows);
        return true;
    }

    // The definition to work out a pipelined write's result with; nullptr when the write must
    // wait for the server instead.
    const db::TableDef *pipelineDef(const QString &table) const
    {
        if (!pipelining())
            return nullptr;
        const auto it = m_defs.constFind(table.toLower());
        return it == m_defs.constEnd() ? nullptr : &it.value();
    }

    // Records this session read or wrote in its open transaction. Inside a transaction the
    // server's session holds the write lock of every table file it has touched, so no other
    // session can change such a record before the transaction ends: reading it again (as
    // editing does) needs no round trip. Forgotten whenever a transaction begins or ends.
    void remember(const QString &table, const QList<Row> &rows)
    {
        if (!pipelining() || rows.isEmpty())
            return;
        QHash<qint64, Row> &byId = m_known[table.toLower()];
        for (const Row &r : rows) {
            if (m_knownCount <= MaxKnownRows) {
                byId.insert(r.id, r);
                ++m_knownCount;
            } else if (const auto it = byId.find(r.id); it != byId.end()) {
                // Full: no new records, but one already known is never left behind as it was.
                *it = r;
            }
        }
    }
    const Row *recalled(const QString &table, qint64 id)
    {
        if (m_knownCount == 0)
            return nullptr;
        if (!pipelining()) {
            clearKnown();
            return nullptr;
        }
        const auto t = m_known.constFind(table.toLower());
        if (t == m_known.constEnd())
            return nullptr;
        const auto r = t->constFind(id);
        return r == t->constEnd() ? nullptr : &r.value();
    }
    void forget(const QString &table, qint64 id)
    {
        dropAnswersHolding(table, id);
        if (m_knownCount == 0)
            return;
        const auto t = m_known.find(table.toLower());
        if (t != m_known.end())
            t->remove(id);
    }
    void clearKnown()
    {
        m_known.clear();
        m_knownCount = 0;
        m_answers.clear();
    }

    // Fetches answered in the open transaction by a read of several keys (fetchMany). The
    // transaction holds the table, so only this session's writes can change what such a fetch
    // finds: a write that may move records into, out of or within an answer (an insert, a whole
    // record written, a key field or a filtered table written, a delete of one of its records)
    // drops the answer, and the records written otherwise are served as remember() has them.
    struct Answer {
        db::FetchRequest request;
        QList<Row> rows;
    };

    std::optional<QList<Row>> answered(const db::FetchRequest &q)
    {
        if (m_answers.isEmpty())
            return std::nullopt;
        if (!pipelining()) {
            clearKnown();
            return std::nullopt;
        }
        const auto t = m_answers.find(q.table.toLower());
        if (t == m_answers.end())
            return std::nullopt;
        for (const Answer &a : std::as_const(*t)) {
            if (!(a.request == q))
                continue;
            QList<Row> rows = a.rows;
            for (Row &row : rows) {
                const Row *now = recalled(q.table, row.id);
                if (!now)
                    return std::nullopt; // not known any more: ask the server
                row = *now;
            }
            return rows;
        }
        return std::nullopt;
    }

    void fetchTogether(const QList<db::FetchRequest> &requests, const QList<qsizetype> &which,
                       QList<QList<Row>> &answers)
    {
        if (which.isEmpty())
            return;
        QList<db::FetchRequest> sent;
        sent.reserve(which.size());
        for (qsizetype i : which) {
            db::FetchRequest q = requests[i];
            if (q.mode == db::FetchMode::After || q.mode == db::FetchMode::Before)
                q.id = m_ch->realId(q.id, q.timeoutMs);
            sent.append(std::move(q));
        }
        int timeoutMs = m_options.timeoutMs;
        for (const db::FetchRequest &q : sent)
            timeoutMs = qMax(timeoutMs, q.timeoutMs);
        qsizetype next = 0;
        m_ch->call(
            Op::FetchMany,
            [&](Writer &w) {
                w.u32(quint32(sent.size()));
                for (const db::FetchRequest &q : sent) {
                    proto::writeFetchRequest(w, q);
                    w.u32(quint32(q.fields.size()));
                    for (int f : q.fields)
                        w.i32(f);
                }
            },
            timeoutMs,
            [&](Reader &r) {
                // One frame per fetch, in the order asked.
                if (next >= sent.size())
                    throw proto::ProtocolError("more answers than fetches asked");
                QList<Row> &rows = answers[which[next]];
                rowReader(sent[next], rows)(r);
                ++next;
            });
        if (next != sent.size())
            throw proto::ProtocolError("fewer answers than fetches asked");
        for (qsizetype k = 0; k < which.size(); ++k) {
            const db::FetchRequest &q = requests[which[k]];
            QList<Row> &rows = answers[which[k]];
            for (Row &row : rows)
                row.id = m_ch->publicId(q.table, row.id);
            if (!q.fields.isEmpty())
                continue; // a row read in part is never handed out as the stored record
            remember(q.table, rows);
            if (pipelining() && m_knownCount <= MaxKnownRows)
                m_answers[q.table.toLower()].append(Answer{q, rows});
        }
    }

    void dropAnswers(const QString &table)
    {
        if (!m_answers.isEmpty())
            m_answers.remove(table.toLower());
    }
    void dropAnswersHolding(const QString &table, qint64 id)
    {
        if (m_answers.isEmpty())
            return;
        const auto t = m_answers.find(table.toLower());
        if (t == m_answers.end())
            return;
        t->removeIf([id](const Answer &a) {
            return std::any_of(a.rows.cbegin(), a.rows.cend(), [id](const Row &row) { return row.id == id; });
        });
    }
    void dropAnswersOnKeys(const QString &table, const QList<int> &fields)
    {
        if (m_answers.isEmpty())
            return;
        const auto t = m_answers.find(table.toLower());
        const auto def = m_defs.constFind(table.toLower());
        if (t == m_answers.end())
            return;
        if (def == m_defs.constEnd()) {
            m_answers.erase(t);
            return;
        }
        t->removeIf([&](const Answer &a) {
            if (!a.request.filter.isEmpty())
                return true;
            const QList<int> keys = db::keyFieldPositions(*def, a.request.index);
            return std::any_of(fields.cbegin(), fields.cend(), [&](int f) { return keys.contains(f); });
        });
    }

    static QStringList storedValues(const db::TableDef &def, const QStringList &values)
    {
        QStringList out;
        out.reserve(def.fields.size());
        for (qsizetype i = 0; i < def.fields.size(); ++i)
            out.append(db::cutToWidth(values.value(i), def.fields[i].width));
        return out;
    }

    Row callForRow(const QString &table, Op op, const Channel::BodyWriter &body, int timeoutMs)
    {
        Row row;
        m_ch->call(op, body, timeoutMs, [&](Reader &r) {
            row = proto::readRow(r);
            r.expectEnd();
        });
        row.id = m_ch->publicId(table, row.id);
        return row;
    }

    void send(Op op, const Channel::BodyWriter &body, int timeoutMs, bool pipelined)
    {
        if (pipelined)
            m_ch->post(op, body, Mode::Checked, timeoutMs);
        else
            m_ch->call(op, body, timeoutMs);
    }

    std::shared_ptr<RemoteEngine::State> m_state;
    std::shared_ptr<Channel> m_ch;
    bool m_own;
    RemoteEngine::Options m_options;
    QHash<QString, db::TableDef> m_defs;  // lower-case table name
    QSet<QPair<QString, qint64>> m_locks; // record locks taken and not given back (may be refused ones)
    static constexpr int MaxKnownRows = 20000;
    // A fetch read ahead (readAhead) and what has come of it. Its answer is used only this long
    // after it was asked: a walk takes it well inside that, a cursor left standing asks again.
    struct Ahead {
        db::FetchRequest request;
        QList<Row> rows;
        QElapsedTimer sent;
    };
    static constexpr qint64 AheadFreshMs = 250;
    std::shared_ptr<Ahead> m_ahead;
    QHash<QString, QHash<qint64, Row>> m_known; // lower-case table name -> public id -> record
    QHash<QString, QList<Answer>> m_answers;    // lower-case table name
    int m_knownCount = 0;
};

} // namespace

// ---- Engine --------------------------------------------------------------------------------

RemoteEngine::RemoteEngine(net::Transport *transport, Options options)
    : m_transport(transport), m_options(options), m_state(std::make_shared<State>())
{
    if (!m_transport)
        throw std::invalid_argument("the remote engine needs a transport");
}

RemoteEngine::~RemoteEngine() = default;

std::unique_ptr<RemoteEngine> RemoteEngine::forServer(const QString &server, const QString &alias, Options options)
{
    auto transport = std::make_unique<ClientTransport>(alias);
    const QString s = server.trimmed();
    if (s.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0 ||
        s.startsWith(QLatin1String("local:"), Qt::CaseInsensitive)) {
        transport->setProtocol(net::TffProtocolType::ptSingleUser);
        transport->setSingleUserName(s.mid(6));
    } else {
        transport->setProtocol(net::TffProtocolType::ptTCPIP);
        transport->setServerName(s);
    }
    auto engine = std::make_unique<RemoteEngine>(transport.get(), options);
    engine->m_ownTransport = std::move(transport);
    return engine;
}

namespace {

// A server with no room for a connection now: at the login the user hears so in its words and may try again, but to a
// session after the login, which needed the connection for its work, it is a link that could not be made again,
// answered as a lost one is (its posting "not stored").
template <class Connect>
auto roomOrLostLink(Connect connect)
{
    try {
        return connect();
    } catch (const DbError &e) {
        if (e.kind() != DbError::Kind::Busy)
            throw;
        throw DbError(DbError::Kind::Connection, e.message());
    }
}

} // namespace

std::shared_ptr<Channel> RemoteEngine::connectedChannel(bool loggingIn)
{
    ClientTransport *ct = ClientTransport::find(m_transport);
    if (!ct)
        throw DbError(DbError::Kind::Connection,
                      QStringLiteral("The database transport is not a link to a database server"));
    if (!m_transport->isConnected()) {
        qint64 clientId = 0;
        int result = net::ResultServerNotFound;
        try {
            result = m_transport->connect(QString(), 0, m_options.timeoutMs, clientId);
        } catch (const DbError &e) {
            if (e.kind() == DbError::Kind::Denied || (loggingIn && e.kind() == DbError::Kind::Busy))
                throw;
            throw DbError(DbError::Kind::Connection, e.message());
        } catch (const std::exception &e) {
            throw DbError(DbError::Kind::Connection, QString::fromUtf8(e.what()));
        }
        if (result != net::ResultOk || !ct->channel())
            throw DbError(DbError::Kind::Connection,
                          QStringLiteral("No database server could be connected to (result %1)").arg(result));
    }
    std::shared_ptr<Channel> ch = ct->channel();
    if (!ch)
        throw DbError(DbError::Kind::Connection, QStringLiteral("The database transport is not connected"));
    if (m_state->main != ch) {
        m_state->main = ch;
        m_state->mainInUse = false;
    }
    return ch;
}

std::shared_ptr<Channel> RemoteEngine::mainChannel()
{
    std::shared_ptr<Channel> ch = connectedChannel();
    if (!ch->isLoggedIn())
        logInAgain(*ch);
    return ch;
}

void RemoteEngine::logInAgain(Channel &channel)
{
    if (!m_state->login)
        throw DbError(DbError::Kind::Denied, QStringLiteral("Nobody has logged in to the database server"));
    if (roomOrLostLink([&] { return channel.logIn(*m_state->login, *m_state->pins, m_options.timeoutMs); }) !=
        db::LoginRefusal::None)
        throw DbError(DbError::Kind::Denied, QStringLiteral("The database server refused the login"));
}

db::LoginRefusal RemoteEngine::logIn(const db::LoginRequest &request)
{
    // A login starts afresh: the connection of an earlier one goes, and with it its sessions.
    disconnectNow();
    m_state->login.reset();
    if (!request.serverKeysFile.isEmpty())
        m_state->pins = std::make_shared<ServerKeyPins>(request.serverKeysFile);
    m_state->pins->setLocalServer(request.localServer);
    std::shared_ptr<Channel> ch = connectedChannel(true);
    Channel::Login login{request.login, request.password.toUtf8(), false, request.workstation};
    db::LoginRefusal refusal = db::LoginRefusal::None;
    try {
        refusal = ch->logIn(login, *m_state->pins, m_options.timeoutMs);
    } catch (...) {
        login.secret.fill('\0');
        disconnectNow();
        throw;
    }
    login.secret.fill('\0');
    if (refusal != db::LoginRefusal::None) {
        disconnectNow();
        return refusal;
    }
    m_state->login = Channel::Login{request.login, ch->sessionToken(), true, request.workstation};
    return refusal;
}

void RemoteEngine::connectNow()
{
    mainChannel();
}

bool RemoteEngine::isConnected() const
{
    return m_transport->isConnected();
}

void RemoteEngine::disconnectNow()
{
    if (ClientTransport *ct = ClientTransport::find(m_transport))
        ct->disconnect();
    m_state->main.reset();
    m_state->mainInUse = false;
}

ServerInfo RemoteEngine::server() const
{
    return m_state->main ? m_state->main->server() : ServerInfo();
}

std::unique_ptr<db::SessionBackend> RemoteEngine::createSession()
{
    std::shared_ptr<Channel> ch = mainChannel();
    if (!m_state->mainInUse) {
        m_state->mainInUse = true;
        return std::make_unique<RemoteSession>(m_state, ch, false, m_options);
    }
    ClientTransport *ct = ClientTransport::find(m_transport);
    std::shared_ptr<Channel> own(
        roomOrLostLink([&] { return Channel::open(ch->endpoint(), ct->aliasName(), m_options.timeoutMs); }).release());
    logInAgain(*own);
    return std::make_unique<RemoteSession>(m_state, own, true, m_options);
}

int RemoteEngine::clientCount()
{
    int n = 0;
    mainChannel()->call(
        Op::ClientCount, {}, m_options.timeoutMs,
        [&](Reader &r) {
            n = r.i32();
            r.expectEnd();
        },
        Channel::EarlierErrors::Keep);
    return n;
}

int RemoteEngine::startPackTable(const QString &table)
{
    int task = 0;
    mainChannel()->call(
        Op::StartPack, [&](Writer &w) { w.str(table); }, m_options.timeoutMs,
        [&](Reader &r) {
            task = r.i32();
            r.expectEnd();
        },
        Channel::EarlierErrors::Keep);
    return task;
}

int RemoteEngine::startReindexTable(const QString &table, int indexNumber)
{
    int task = 0;
    mainChannel()->call(
        Op::StartReindex,
        [&](Writer &w) {
            w.str(table);
            w.i32(indexNumber);
        },
        m_options.timeoutMs,
        [&](Reader &r) {
            task = r.i32();
            r.expectEnd();
        },
        Channel::EarlierErrors::Keep);
    return task;
}

db::TaskStatus RemoteEngine::taskStatus(int taskId)
{
    db::TaskStatus status;
    mainChannel()->call(
        Op::TaskStatus, [&](Writer &w) { w.i32(taskId); }, m_options.timeoutMs,
        [&](Reader &r) {
            status = proto::readTaskStatus(r);
            r.expectEnd();
        },
        Channel::EarlierErrors::Keep);
    return status;
}

} // namespace qvn::remote
