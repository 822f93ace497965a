#pragma once
// The message format between the remote engine and the database server.
//
// A connection carries frames in both directions:
//
//   frame   := length:u32 payload            length = bytes of payload, 1 .. MaxFrameSize
//   payload := id:u32 code:u8 flags:u8 body
//
// All integers are big-endian; a string is its UTF-8 byte count (u32) followed by the bytes; a
// list is its element count (u32) followed by the elements. A row is its id (i64), its value
// count (u32) and each value as a short string: its byte count as a varint (7 bits a byte, the
// low bits first, the top bit set on every byte but the last, so one byte below 128), then the
// bytes; most values of a record are short, and a fetch's reply is mostly values. A reader
// checks every count against the bytes that are left and against the limits below before it
// allocates anything, so a malformed or hostile frame costs no more memory than its own size.
//
// Client -> server frames are requests: code = Op, flags bit 0 = pipelined (the client does
// not wait for the reply; see Protocol.h). Server -> client frames are replies to the request
// with the same id (code = Status, flags bit 0 = the session is in a transaction after the
// request), or a ping from the server (id 0, code Status::Ping), which the client answers with
// a request Op::Pong (id 0).

#include "platform/db/Backend.h"
#include "platform/db/DbError.h"
#include "platform/db/Schema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <optional>
#include <stdexcept>

namespace qvn::proto {

inline constexpr quint32 MaxFrameSize = 16u * 1024u * 1024u; // bytes of one payload
// Until its login is granted a connection sends only a greeting and a login, both small.
inline constexpr quint32 MaxLoginFrameSize = 4096;
// The largest request a logged-in client sends: a row of the widest table, or a filter, fits many
// times over. Replies may be larger (up to MaxFrameSize); a server holds no more than this for a
// request that is still coming in.
inline constexpr quint32 MaxRequestFrameSize = 4u * 1024u * 1024u;
inline constexpr quint32 MaxListLength = 65536;              // strings of a list, filter terms
inline constexpr int FrameHeaderSize = 4;                    // the length
inline constexpr int PayloadHeaderSize = 6;                  // id, code, flags
// A fetch reply is cut into frames of about this size (the last one says the reply is done).
inline constexpr int ReplyChunkSize = 1024 * 1024;

// A frame or body that breaks the format. The message says what was wrong, for the log and
// for the error reply.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends to a byte array. Frames: begin() reserves the length, end() fills it in.
class Writer {
public:
    explicit Writer(QByteArray &out) : m_out(out) {}

    void u8(quint8 v) { m_out.append(char(v)); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u16(quint16 v) { put(qToBigEndian(v)); }
    void u32(quint32 v) { put(qToBigEndian(v)); }
    void i32(qint32 v) { put(qToBigEndian(v)); }
    void i64(qint64 v) { put(qToBigEndian(v)); }
    void str(const QString &s);
    // A string already in UTF-8.
    void utf8(QByteArrayView s);
    // Bytes as they are (keys, tokens): written as a string's.
    void bytes(QByteArrayView b) { utf8(b); }
    void strs(const QStringList &list);
    // A value of a row: a short string (see above).
    void field(QByteArrayView s);

    // Starts a frame: reserves its length and writes the payload header.
    void beginFrame(quint32 id, quint8 code, quint8 flags);
    // Fills in the length of the frame begun last. Throws ProtocolError when the payload is
    // larger than MaxFrameSize.
    void endFrame();
    qsizetype frameBytes() const { return m_out.size() - m_frameStart - FrameHeaderSize; }

private:
    template <typename T>
    void put(T v)
    {
        m_out.append(reinterpret_cast<const char *>(&v), sizeof v);
    }

    QByteArray &m_out;
    qsizetype m_frameStart = -1;
};

// Reads one payload. Every read checks what is left and throws ProtocolError.
class Reader {
public:
    Reader(const char *data, qsizetype size) : m_p(data), m_end(data + size) {}
    explicit Reader(const QByteArray &data) : Reader(data.constData(), data.size()) {}

    quint8 u8();
    bool boolean();
    quint16 u16();
    quint32 u32();
    qint32 i32();
    qint64 i64();
    QString str();
    // A string's UTF-8 bytes as they are in the message (valid while the message is).
    QByteArrayView utf8();
    QByteArrayView bytes() { return utf8(); }
    QStringList strs();
    // A value of a row (Writer::field); a length written in more bytes than it needs is refused.
    QByteArrayView field();
    // A count of elements each at least minBytes long, checked against what is left and max.
    quint32 count(qsizetype minBytes, quint32 max = MaxListLength);

    qsizetype remaining() const { return m_end - m_p; }
    bool atEnd() const { return m_p == m_end; }
    // Throws when bytes are left over (a body longer than its request).
    void expectEnd() const;

private:
    void need(qsizetype n) const;
    template <typename T>
    T get()
    {
        need(sizeof(T));
        T v;
        memcpy(&v, m_p, sizeof v);
        m_p += sizeof v;
        return qFromBigEndian(v);
    }

    const char *m_p;
    const char *m_end;
};

// The bytes the varint of n takes (1 to 5).
inline int varintSize(quint32 n)
{
    int size = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++size;
    }
    return size;
}

// Writes the varint of n at p (varintSize(n) bytes) and returns where it ends.
inline char *putVarint(char *p, quint32 n)
{
    while (n >= 0x80) {
        *p++ = char(quint8(n) | 0x80);
        n >>= 7;
    }
    *p++ = char(n);
    return p;
}

// The header of a payload.
struct FrameHeader {
    quint32 id = 0;
    quint8 code = 0;
    quint8 flags = 0;
};
FrameHeader readHeader(Reader &r);

// Finds complete frames in a receive buffer. Returns the payload size when the buffer holds
// a whole frame at offset, 0 when more bytes are needed; throws ProtocolError when the
// announced length is 0 or larger than maxFrame (nothing after it can be trusted).
quint32 completeFrame(const QByteArray &buffer, qsizetype offset, quint32 maxFrame = MaxFrameSize);
// The announced length at offset (4 bytes must be there).
quint32 announcedLength(const QByteArray &buffer, qsizetype offset);

// ---- Values of the engine interface ---------------------------------------------------------

void writeError(Writer &w, const db::DbError &e);
db::DbError readError(Reader &r);

void writeTableDef(Writer &w, const db::TableDef &def);
db::TableDef readTableDef(Reader &r);

void writeRow(Writer &w, const db::Row &row);
db::Row readRow(Reader &r);
void writeOptionalRow(Writer &w, const std::optional<db::Row> &row);
std::optional<db::Row> readOptionalRow(Reader &r);

void writeFilter(Writer &w, const db::FilterProgram &program);
db::FilterProgram readFilter(Reader &r);

void writeFetchRequest(Writer &w, const db::FetchRequest &request);
db::FetchRequest readFetchRequest(Reader &r);

// The fields a fetch names (FetchRequest::fields), at the end of a Fetch request: nothing when it names none, so a
// fetch of whole records reads as it always did; read back, nothing left is none.
void writeFetchFields(Writer &w, const QList<int> &fields);
QList<int> readFetchFields(Reader &r);
// A row of a fetch that names its fields: the id and the named fields' values in the order named.
void writeFieldsRow(Writer &w, const db::Row &row, const QList<int> &fields);
// Reads it back as a whole row of fieldCount values, the ones not named empty.
db::Row readFieldsRow(Reader &r, const QList<int> &fields, qsizetype fieldCount);

void writeTaskStatus(Writer &w, const db::TaskStatus &status);
db::TaskStatus readTaskStatus(Reader &r);

// The body of AddToField (Protocol.h); the timeout is the addition's own.
void writeFieldAddition(Writer &w, const db::FieldAddition &addition);
db::FieldAddition readFieldAddition(Reader &r);

} // namespace qvn::proto
