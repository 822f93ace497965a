/*
 * Encodes and decodes the protocol's frames and the engine values they carry. Writer appends
 * big-endian integers, length-prefixed strings and varint-prefixed row values to a caller's array.
 * It frames them by reserving a length and filling it in at endFrame. Reader walks a payload with
 * a pointer that every read checks against the end, throwing ProtocolError when too few bytes are
 * left. Each write function has a read partner that must take the same fields in the same order,
 * and the readers bound every list count by the bytes left before reserving space; completeFrame
 * tells a receive loop whether a whole frame sits at an offset.
 */
#include "platform/proto/Wire.h"

#include "platform/proto/Protocol.h"

#include <QVarLengthArray>

#include <cstring>

namespace qvn::proto {

using db::DbError;

// ---- Writer --------------------------------------------------------------------------------

void Writer::str(const QString &s)
{
    const qsizetype at = m_out.size();
    // Four bytes are reserved for the length, and the UTF-8 byte count is patched in big-endian
    // once the bytes are appended.
    u32(0);
    const QByteArray utf8 = s.toUtf8();
    m_out.append(utf8);
    const quint32 n = qToBigEndian(quint32(utf8.size()));
    memcpy(m_out.data() + at, &n, sizeof n);
}

void Writer::utf8(QByteArrayView s)
{
    u32(quint32(s.size()));
    m_out.append(s.data(), s.size());
}

void Writer::field(QByteArrayView s)
{
    char length[5];
    // putVarint returns where it ends, so the difference is the varint's size: 300 becomes 0xAC
    // 0x02, two bytes, and five bytes hold any 32-bit length.
    m_out.append(length, putVarint(length, quint32(s.size())) - length);
    m_out.append(s.data(), s.size());
}

void Writer::strs(const QStringList &list)
{
    u32(quint32(list.size()));
    for (const QString &s : list)
        str(s);
}

void Writer::beginFrame(quint32 id, quint8 code, quint8 flags)
{
    // m_frameStart marks where the length goes; frameBytes counts from just after it, so a frame
    // with an empty body is 6 bytes (id, code, flags).
    m_frameStart = m_out.size();
    u32(0);
    u32(id);
    u8(code);
    u8(flags);
}

void Writer::endFrame()
{
    const qsizetype size = frameBytes();
    if (size > qsizetype(MaxFrameSize)) {
        // Dropping the unfinished frame leaves the output ending at the previous whole frame
        // before the throw.
        m_out.truncate(m_frameStart);
        throw ProtocolError("a message is larger than the largest frame allowed");
    }
    const quint32 n = qToBigEndian(quint32(size));
    memcpy(m_out.data() + m_frameStart, &n, sizeof n);
    m_frameStart = -1;
}

// ---- Reader --------------------------------------------------------------------------------

void Reader::need(qsizetype n) const
{
    // Compares against the bytes left instead of advancing the pointer first, so a huge n cannot
    // wrap it; a negative n is refused too.
    if (n < 0 || m_end - m_p < n)
        throw ProtocolError("a message ends before its contents");
}

quint8 Reader::u8()
{
    need(1);
    return quint8(*m_p++);
}

bool Reader::boolean()
{
    const quint8 v = u8();
    // Only 0 and 1 are accepted, so each truth value has a single encoding.
    if (v > 1)
        throw ProtocolError("a truth value is neither 0 nor 1");
    return v == 1;
}

quint16 Reader::u16()
{
    return get<quint16>();
}
quint32 Reader::u32()
{
    return get<quint32>();
}
qint32 Reader::i32()
{
    return get<qint32>();
}
qint64 Reader::i64()
{
    return get<qint64>();
}

QString Reader::str()
{
    const quint32 n = u32();
    // The length is checked against the bytes left before any string is built from them.
    need(qsizetype(n));
    const QString s = QString::fromUtf8(m_p, qsizetype(n));
    m_p += n;
    return s;
}

QByteArrayView Reader::utf8()
{
    const quint32 n = u32();
    need(qsizetype(n));
    // The view points into the message, so it lives only as long as the caller's payload.
    const QByteArrayView s(m_p, qsizetype(n));
    m_p += n;
    return s;
}

QByteArrayView Reader::field()
{
    need(1);
    quint32 n = quint8(*m_p++);
    // A first byte below 0x80 is the whole length; otherwise its low 7 bits start the length and
    // each further byte adds 7 higher bits: 0xAC 0x02 gives 44 + 2 * 128 = 300.
    if (n >= 0x80) {
        n &= 0x7f;
        for (int shift = 7;; shift += 7) {
            need(1);
            const quint8 b = quint8(*m_p++);
            // The fifth byte holds the top 4 bits of 32 and ends the length.
            if (shift == 28 && b > 0x0f)
                throw ProtocolError("a length is larger than 32 bits");
            n |= quint32(b & 0x7f) << shift;
            if (b < 0x80) {
                // A last byte of 0 adds nothing, so the length would fit in fewer bytes (0x80 0x00
                // is 0); refusing it keeps one encoding per length.
                if (b == 0)
                    throw ProtocolError("a length is written in more bytes than it needs");
                break;
            }
        }
    }
    need(qsizetype(n));
    const QByteArrayView s(m_p, qsizetype(n));
    m_p += n;
    return s;
}

quint32 Reader::count(qsizetype minBytes, quint32 max)
{
    const quint32 n = u32();
    if (n > max)
        throw ProtocolError("a list is longer than allowed");
    // Dividing instead of multiplying avoids overflow: with 10 bytes left and 4 per element, at
    // most 2 are accepted; a minBytes of 0 skips the check.
    if (minBytes > 0 && qsizetype(n) > remaining() / minBytes)
        throw ProtocolError("a list is longer than its message");
    return n;
}

QStringList Reader::strs()
{
    // Each string takes at least its 4-byte length.
    const quint32 n = count(4);
    QStringList list;
    list.reserve(n);
    for (quint32 i = 0; i < n; ++i)
        list.append(str());
    return list;
}

void Reader::expectEnd() const
{
    if (m_p != m_end)
        throw ProtocolError("a message is longer than its contents");
}

FrameHeader readHeader(Reader &r)
{
    FrameHeader h;
    h.id = r.u32();
    h.code = r.u8();
    h.flags = r.u8();
    return h;
}

quint32 announcedLength(const QByteArray &buffer, qsizetype offset)
{
    quint32 n;
    // memcpy reads the four bytes without assuming alignment; the caller must make sure they are
    // there.
    memcpy(&n, buffer.constData() + offset, sizeof n);
    return qFromBigEndian(n);
}

quint32 completeFrame(const QByteArray &buffer, qsizetype offset, quint32 maxFrame)
{
    // With fewer than four bytes, the length itself has not arrived yet.
    if (buffer.size() - offset < FrameHeaderSize)
        return 0;
    const quint32 n = announcedLength(buffer, offset);
    // The length is judged as soon as it is read. A frame announcing more than maxFrame is refused
    // without waiting for its body, and one shorter than 6 cannot hold id, code and flags.
    if (n < quint32(PayloadHeaderSize))
        throw ProtocolError("a frame is shorter than its header");
    if (n > maxFrame)
        throw ProtocolError("a frame is larger than the largest frame allowed");
    // With 10 bytes at offset 0, an announced length of 6 returns 6; an announced length of 7
    // returns 0 until one more byte comes.
    if (buffer.size() - offset - FrameHeaderSize < qsizetype(n))
        return 0;
    return n;
}

// ---- Values --------------------------------------------------------------------------------

void writeError(Writer &w, const DbError &e)
{
    w.u8(quint8(e.kind()));
    w.str(e.message());
    w.str(e.table());
    w.str(e.name());
}

DbError readError(Reader &r)
{
    const quint8 k = r.u8();
    // Kinds above Busy are refused before the cast, so the cast never sees a larger value.
    if (k > quint8(DbError::Kind::Busy))
        throw ProtocolError("an error reply names an unknown kind of error");
    const QString message = r.str();
    const QString table = r.str();
    const QString name = r.str();
    return DbError(DbError::Kind(k), message, table, name);
}

// The order of fields here is the one readTableDef takes; changing one means changing both.
void writeTableDef(Writer &w, const db::TableDef &def)
{
    w.str(def.name);
    w.u32(quint32(def.fields.size()));
    for (const db::FieldDef &f : def.fields) {
        w.str(f.name);
        w.i32(f.width);
        w.boolean(f.required);
    }
    w.u32(quint32(def.indexes.size()));
    for (const db::IndexDef &ix : def.indexes) {
        w.str(ix.name);
        w.strs(ix.fields);
        w.boolean(ix.unique);
        w.boolean(ix.trimBlanks);
    }
    w.i32(def.timeoutMs);
    w.str(def.designIndex);
}

db::TableDef readTableDef(Reader &r)
{
    db::TableDef def;
    def.name = r.str();
    // A field takes at least 9 bytes: name length 4, width 4, required 1.
    const quint32 fields = r.count(9);
    def.fields.reserve(fields);
    for (quint32 i = 0; i < fields; ++i) {
        db::FieldDef f;
        f.name = r.str();
        f.width = r.i32();
        f.required = r.boolean();
        def.fields.append(f);
    }
    // An index takes at least 10 bytes: name length 4, field-list count 4, two truth values.
    const quint32 indexes = r.count(10);
    def.indexes.reserve(indexes);
    for (quint32 i = 0; i < indexes; ++i) {
        db::IndexDef ix;
        ix.name = r.str();
        ix.fields = r.strs();
        ix.unique = r.boolean();
        ix.trimBlanks = r.boolean();
        def.indexes.append(ix);
    }
    def.timeoutMs = r.i32();
    def.designIndex = r.str();
    return def;
}

void writeRow(Writer &w, const db::Row &row)
{
    w.i64(row.id);
    w.u32(quint32(row.size()));
    for (qsizetype i = 0; i < row.size(); ++i)
        w.field(row.utf8(i));
}

db::Row readRow(Reader &r)
{
    const qint64 id = r.i64();
    // The count is checked against the limit and the bytes left (a value takes at least its
    // length's byte) before anything is allocated.
    const quint32 n = r.count(1);
    // 64 views fit without a heap allocation; each view points into the message.
    QVarLengthArray<QByteArrayView, 64> values(n);
    for (quint32 i = 0; i < n; ++i)
        values[i] = r.field();
    return db::Row::fromUtf8(id, values.constData(), n);
}

void writeOptionalRow(Writer &w, const std::optional<db::Row> &row)
{
    // One truth value comes first; a present row follows it, and an absent one writes nothing
    // more.
    w.boolean(row.has_value());
    if (row)
        writeRow(w, *row);
}

std::optional<db::Row> readOptionalRow(Reader &r)
{
    if (!r.boolean())
        return std::nullopt;
    return readRow(r);
}

void writeFilter(Writer &w, const db::FilterProgram &program)
{
    w.u32(quint32(program.size()));
    for (const db::FilterTerm &t : program) {
        w.u8(quint8(t.op));
        w.i32(t.field);
        w.str(t.value);
    }
}

db::FilterProgram readFilter(Reader &r)
{
    // A term takes at least 9 bytes: op 1, field 4, value length 4.
    const quint32 n = r.count(9);
    db::FilterProgram program;
    program.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        db::FilterTerm t;
        const quint8 op = r.u8();
        // Op values above Or are refused before the cast.
        if (op > quint8(db::FilterTerm::Op::Or))
            throw ProtocolError("a filter names an unknown operation");
        t.op = db::FilterTerm::Op(op);
        t.field = r.i32();
        t.value = r.str();
        program.append(t);
    }
    return program;
}

void writeFetchRequest(Writer &w, const db::FetchRequest &q)
{
    w.str(q.table);
    w.i32(q.index);
    w.u8(quint8(q.mode));
    w.strs(q.key);
    w.i64(q.id);
    w.i32(q.limit);
    // The fields list is not part of this; writeFetchFields appends it after the whole request.
    writeFilter(w, q.filter);
    w.i32(q.filterTimeoutMs);
    w.i32(q.timeoutMs);
}

void writeFetchFields(Writer &w, const QList<int> &fields)
{
    // Nothing is written for an empty list, so the reader can tell only by the body ending here;
    // the list must therefore be the last thing in its request.
    if (fields.isEmpty())
        return;
    w.u32(quint32(fields.size()));
    for (int f : fields)
        w.i32(f);
}

QList<int> readFetchFields(Reader &r)
{
    QList<int> fields;
    if (r.atEnd())
        return fields;
    const quint32 n = r.count(4);
    // An explicit count of 0 is refused, because writing nothing already spells no fields and each
    // list should have one spelling.
    if (n == 0)
        throw ProtocolError("a fetch names an empty list of fields");
    fields.reserve(n);
    for (quint32 i = 0; i < n; ++i)
        fields.append(r.i32());
    return fields;
}

db::FetchRequest readFetchRequest(Reader &r)
{
    db::FetchRequest q;
    q.table = r.str();
    q.index = r.i32();
    const quint8 mode = r.u8();
    // Modes above AtOrAfter are refused before the cast.
    if (mode > quint8(db::FetchMode::AtOrAfter))
        throw ProtocolError("a fetch names an unknown direction");
    q.mode = db::FetchMode(mode);
    q.key = r.strs();
    q.id = r.i64();
    q.limit = r.i32();
    q.filter = readFilter(r);
    q.filterTimeoutMs = r.i32();
    q.timeoutMs = r.i32();
    return q;
}

void writeFieldsRow(Writer &w, const db::Row &row, const QList<int> &fields)
{
    w.i64(row.id);
    w.u32(quint32(fields.size()));
    for (int f : fields)
        w.field(row.utf8(f));
}

db::Row readFieldsRow(Reader &r, const QList<int> &fields, qsizetype fieldCount)
{
    const qint64 id = r.i64();
    // The row must carry exactly one value per named field, each at least its length byte.
    if (r.count(1) != quint32(fields.size()))
        throw ProtocolError("a row carries other fields than asked for");
    // Spelled out: the array leaves its elements of a plain type uninitialised.
    QVarLengthArray<QByteArrayView, 64> values(fieldCount, QByteArrayView());
    for (int f : fields) {
        if (f < 0 || f >= fieldCount)
            throw ProtocolError("a row names a field its table does not have");
        // Each value lands at its field's index: fields [2, 0] with fieldCount 4 put the first
        // value at 2 and the second at 0, and leave 1 and 3 empty.
        values[f] = r.field();
    }
    return db::Row::fromUtf8(id, values.constData(), fieldCount);
}

void writeTaskStatus(Writer &w, const db::TaskStatus &s)
{
    w.boolean(s.known);
    w.boolean(s.finished);
    w.boolean(s.failed);
    w.str(s.error);
}

db::TaskStatus readTaskStatus(Reader &r)
{
    db::TaskStatus s;
    s.known = r.boolean();
    s.finished = r.boolean();
    s.failed = r.boolean();
    s.error = r.str();
    return s;
}

// ---- Requests ------------------------------------------------------------------------------

bool isKnownOp(quint8 code)
{
    // Any code not listed here falls out of the switch and is reported as not known.
    switch (Op(code)) {
    case Op::Hello:
    case Op::Ping:
    case Op::Pong:
    case Op::ResetSession:
    case Op::Login:
    case Op::OpenTable:
    case Op::CloseTable:
    case Op::Fetch:
    case Op::Count:
    case Op::ReadRecord:
    case Op::Insert:
    case Op::Update:
    case Op::UpdateFields:
    case Op::Delete:
    case Op::EmptyTable:
    case Op::Lock:
    case Op::Unlock:
    case Op::Begin:
    case Op::Commit:
    case Op::Rollback:
    case Op::CommitOutcome:
    case Op::DrawCounter:
    case Op::SetPassword:
    case Op::ClientCount:
    case Op::StartPack:
    case Op::StartReindex:
    case Op::TaskStatus:
    case Op::FetchMany:
    case Op::AddToField: return true;
    case Op::InsertMany: return true;
    }
    return false;
}

void writeFieldAddition(Writer &w, const db::FieldAddition &addition)
{
    w.str(addition.table);
    w.i32(addition.index);
    w.strs(addition.key);
    w.i32(addition.field);
    w.str(addition.amount);
    // skipWhenTrue goes as a count followed by i32 values, which readFieldAddition bounds at 4
    // bytes each.
    w.u32(quint32(addition.skipWhenTrue.size()));
    for (int f : addition.skipWhenTrue)
        w.i32(f);
    w.str(addition.tooLongMessage);
    w.i32(addition.timeoutMs);
}

db::FieldAddition readFieldAddition(Reader &r)
{
    db::FieldAddition a;
    a.table = r.str();
    a.index = r.i32();
    a.key = r.strs();
    a.field = r.i32();
    a.amount = r.str();
    const quint32 flags = r.count(4);
    a.skipWhenTrue.reserve(flags);
    for (quint32 i = 0; i < flags; ++i)
        a.skipWhenTrue.append(r.i32());
    a.tooLongMessage = r.str();
    a.timeoutMs = r.i32();
    return a;
}

const char *opName(Op op)
{
    switch (op) {
    case Op::Hello: return "Hello";
    case Op::Ping: return "Ping";
    case Op::Pong: return "Pong";
    case Op::ResetSession: return "ResetSession";
    case Op::Login: return "Login";
    case Op::OpenTable: return "OpenTable";
    case Op::CloseTable: return "CloseTable";
    case Op::Fetch: return "Fetch";
    case Op::Count: return "Count";
    case Op::ReadRecord: return "ReadRecord";
    case Op::Insert: return "Insert";
    case Op::Update: return "Update";
    case Op::UpdateFields: return "UpdateFields";
    case Op::Delete: return "Delete";
    case Op::EmptyTable: return "EmptyTable";
    case Op::Lock: return "Lock";
    case Op::Unlock: return "Unlock";
    case Op::Begin: return "Begin";
    case Op::Commit: return "Commit";
    case Op::Rollback: return "Rollback";
    case Op::CommitOutcome: return "CommitOutcome";
    case Op::DrawCounter: return "DrawCounter";
    case Op::SetPassword: return "SetPassword";
    case Op::ClientCount: return "ClientCount";
    case Op::StartPack: return "StartPack";
    case Op::StartReindex: return "StartReindex";
    case Op::TaskStatus: return "TaskStatus";
    case Op::FetchMany: return "FetchMany";
    case Op::AddToField: return "AddToField";
    case Op::InsertMany: return "InsertMany";
    }
    // Any value outside the listed operations gets this name.
    return "unknown";
}

} // namespace qvn::proto
