// The message format: every value survives the trip, and a broken or hostile message is
// refused before it can cost more than its own size. Also the name of the single-user socket.

#include "platform/proto/Protocol.h"
#include "platform/proto/SingleUserSocket.h"
#include "platform/proto/Wire.h"

#include <QTest>

using namespace qvn;
using namespace qvn::proto;
using db::DbError;

// Writes values into a byte buffer with the Writer and the write functions, reads them back in the
// same order with a Reader and the matching read functions, and compares each field. Broken bodies
// are also fed to the readers: cut short, too long, holding huge counts or lengths, or holding
// unknown enum codes. The tests expect a ProtocolError before anything is read past the end or
// sized from an untrusted count. completeFrame is checked on its own for the length a frame
// announces, and endFrame for a message too large to send. Each test builds its own buffers, so no
// state passes between them.
class TestWire : public QObject {
    Q_OBJECT

private slots:
    void valuesRoundTrip();
    void namedFieldsTravelAtTheEnd();
    void rowValuesOfAnyLength_data();
    void rowValuesOfAnyLength();
    void errorKeepsKindAndTexts_data();
    void errorKeepsKindAndTexts();
    void truncatedBodyIsRefused();
    void fieldAdditionTravelsWholeOrNotAtAll();
    void hostileCountsAreRefused_data();
    void hostileCountsAreRefused();
    void frameLimits_data();
    void frameLimits();
    void oversizedMessageIsNotWritten();
    void unknownEnumValuesAreRefused_data();
    void unknownEnumValuesAreRefused();
    void singleUserSocketNameIsAPlainName();
};

void TestWire::valuesRoundTrip()
{
    db::TableDef def;
    def.name = QStringLiteral("Products");
    def.fields = {{QStringLiteral("ProdCode"), 20, true}, {QStringLiteral("ProdDesc"), 250, false}};
    def.indexes = {{QStringLiteral("PCode"), {QStringLiteral("ProdCode")}, true, true}};
    def.timeoutMs = 10000;
    def.designIndex = QStringLiteral("PCode");

    db::FetchRequest q;
    q.table = QStringLiteral("Invs");
    q.index = 3;
    q.mode = db::FetchMode::Before;
    q.key = {QStringLiteral("C1"), QString()};
    // 2^62 + 7 needs more than 32 bits, so the id only survives if all 64 bits travel.
    q.id = (qint64(1) << 62) + 7;
    q.limit = 64;
    // Accented letters, the euro sign and an apostrophe check that text goes as UTF-8 without
    // escaping; the And term carries field -1, so a negative field position must round-trip.
    q.filter = {{db::FilterTerm::Op::Eq, 2, QStringLiteral("O'Brien \u00e9\u20ac")},
                {db::FilterTerm::Op::Ge, 0, QString()},
                {db::FilterTerm::Op::And, -1, QString()}};
    q.filterTimeoutMs = 1000;
    q.timeoutMs = 10000;

    // The empty middle value and the four-byte emoji check that a null string and a character
    // outside the basic plane both survive in a row.
    const db::Row row{42, {QStringLiteral("A"), QString(), QStringLiteral("\U0001F600 x")}};
    db::TaskStatus status;
    status.known = status.finished = status.failed = true;
    status.error = QStringLiteral("disk full");

    QByteArray out;
    Writer w(out);
    w.beginFrame(9, quint8(Op::Fetch), FlagPipelined);
    writeTableDef(w, def);
    writeFetchRequest(w, q);
    writeRow(w, row);
    // An absent optional row goes first, then a present one, so the reader must tell the two apart
    // by what is written, not by where the body ends.
    writeOptionalRow(w, std::nullopt);
    writeOptionalRow(w, row);
    writeTaskStatus(w, status);
    w.i64(-5);
    w.endFrame();

    // completeFrame reports the announced size, which counts everything behind the frame's length
    // prefix; the reader therefore starts at FrameHeaderSize.
    QCOMPARE(completeFrame(out, 0), quint32(out.size() - FrameHeaderSize));
    Reader r(out.constData() + FrameHeaderSize, out.size() - FrameHeaderSize);
    const FrameHeader h = readHeader(r);
    QCOMPARE(h.id, 9u);
    QCOMPARE(h.code, quint8(Op::Fetch));
    QCOMPARE(h.flags, FlagPipelined);

    const db::TableDef def2 = readTableDef(r);
    QCOMPARE(def2.name, def.name);
    QCOMPARE(def2.fields.size(), 2);
    QCOMPARE(def2.fields[0].name, QStringLiteral("ProdCode"));
    QCOMPARE(def2.fields[0].width, 20);
    QVERIFY(def2.fields[0].required);
    QCOMPARE(def2.indexes.size(), 1);
    QCOMPARE(def2.indexes[0].fields, def.indexes[0].fields);
    QVERIFY(def2.indexes[0].unique && def2.indexes[0].trimBlanks);
    QCOMPARE(def2.timeoutMs, 10000);
    QCOMPARE(def2.designIndex, QStringLiteral("PCode"));

    const db::FetchRequest q2 = readFetchRequest(r);
    QCOMPARE(q2.table, q.table);
    QCOMPARE(q2.index, q.index);
    QCOMPARE(q2.mode, q.mode);
    QCOMPARE(q2.key, q.key);
    QCOMPARE(q2.id, q.id);
    QCOMPARE(q2.limit, q.limit);
    QCOMPARE(q2.filter, q.filter);
    QCOMPARE(q2.filterTimeoutMs, q.filterTimeoutMs);
    QCOMPARE(q2.timeoutMs, q.timeoutMs);

    const db::Row row2 = readRow(r);
    QCOMPARE(row2.id, row.id);
    QCOMPARE(row2.values(), row.values());
    QVERIFY(!readOptionalRow(r));
    QCOMPARE(readOptionalRow(r)->values(), row.values());
    const db::TaskStatus s2 = readTaskStatus(r);
    QVERIFY(s2.known && s2.finished && s2.failed);
    QCOMPARE(s2.error, status.error);
    QCOMPARE(r.i64(), qint64(-5));
    // atEnd shows that each read took exactly what its write put down; expectEnd is the form that
    // throws if anything were left over.
    QVERIFY(r.atEnd());
    r.expectEnd();
}

void TestWire::namedFieldsTravelAtTheEnd()
{
    db::FetchRequest q;
    q.table = QStringLiteral("Customer");
    q.limit = 1024;
    auto body = [](const db::FetchRequest &request) {
        QByteArray out;
        Writer w(out);
        writeFetchRequest(w, request);
        writeFetchFields(w, request.fields);
        return out;
    };
    auto read = [](const QByteArray &in) {
        Reader r(in);
        db::FetchRequest request = readFetchRequest(r);
        request.fields = readFetchFields(r);
        r.expectEnd();
        return request;
    };
    const QByteArray whole = body(q);
    // A request that names fields is the same request with them behind it.
    q.fields = {3, 0, 17};
    const QByteArray named = body(q);
    QVERIFY(named.startsWith(whole));
    // 4 bytes for the count, then 4 per field: three fields add 16 bytes behind the unchanged
    // request.
    QCOMPARE(named.size(), whole.size() + 4 + 3 * 4);
    QCOMPARE(read(named), q);
    QVERIFY(read(whole).fields.isEmpty());

    // Its rows carry those fields in the order named; the others come back empty.
    const db::Row row{7, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("dé")}};
    const QList<int> fields{3, 0};
    QByteArray out;
    Writer w(out);
    writeFieldsRow(w, row, fields);
    Reader r(out);
    // The last argument is the table's total field count; values for unnamed positions come back
    // empty. Here positions 0 and 3 are filled and 1 and 2 are empty.
    const db::Row back = readFieldsRow(r, fields, 4);
    QVERIFY(r.atEnd());
    QCOMPARE(back.id, qint64(7));
    QCOMPARE(back.values(), (QStringList{QStringLiteral("a"), QString(), QString(), QStringLiteral("dé")}));
    // A row that carries another number of fields than asked for is refused.
    Reader other(out);
    // The same bytes hold two values, but only one field is named, so the count on the wire
    // disagrees with the request.
    QVERIFY_THROWS_EXCEPTION(ProtocolError, readFieldsRow(other, {3}, 4));
    // An empty list of fields is no request of this form.
    QByteArray empty = whole;
    Writer we(empty);
    we.u32(0);
    // The bytes are the request followed by a zero count, and the reader must refuse that rather
    // than treat it as "all fields".
    QVERIFY_THROWS_EXCEPTION(ProtocolError, read(empty));
}

void TestWire::rowValuesOfAnyLength_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("lengthBytes"); // what the value's length takes on the wire

    // A null string still costs one length byte, the zero.
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("127 bytes") << QString(127, QLatin1Char('a')) << 1;
    // Each length byte holds 7 bits, so 127 fits in one byte and 128 needs two; 16,383 is the most
    // two bytes hold, and 2 MiB (2^21) needs four.
    QTest::newRow("128 bytes") << QString(128, QLatin1Char('b')) << 2;
    QTest::newRow("16,383 bytes") << QString(16383, QLatin1Char('c')) << 2;
    QTest::newRow("16,384 bytes") << QString(16384, QLatin1Char('d')) << 3;
    QTest::newRow("2 MiB") << QString(2 * 1024 * 1024, QLatin1Char('e')) << 4;
    // 43 times 3 bytes: past one byte's length only in UTF-8, not in characters.
    QTest::newRow("non-ASCII text") << QStringLiteral("\u20ac").repeated(43) << 2;
    // Each repeat is 4 + 1 + 2 = 7 bytes, so 35 bytes in all, still under 128.
    QTest::newRow("four-byte characters") << QStringLiteral("\U0001F600 \u00e9").repeated(5) << 1;
}

void TestWire::rowValuesOfAnyLength()
{
    QFETCH(QString, value);
    QFETCH(int, lengthBytes);
    const qsizetype size = value.toUtf8().size();
    const db::Row row{(qint64(1) << 62) + 3, {QStringLiteral("x"), value, QString()}};

    QByteArray out;
    Writer w(out);
    writeRow(w, row);
    // id, count, then each value behind its length.
    QCOMPARE(out.size(), 8 + 4 + (1 + 1) + (lengthBytes + size) + 1);
    Reader r(out);
    const db::Row back = readRow(r);
    QVERIFY(r.atEnd());
    QCOMPARE(back.id, row.id);
    QCOMPARE(back.values(), row.values());

    // The same value as a named field, with a field not named before it.
    QByteArray named;
    Writer wn(named);
    writeFieldsRow(wn, row, {1, 0});
    // Named order puts value 1 first, then "x" with its one length byte; there is no byte for the
    // unnamed third field.
    QCOMPARE(named.size(), 8 + 4 + (lengthBytes + size) + (1 + 1));
    Reader rn(named);
    const db::Row fields = readFieldsRow(rn, {1, 0}, 3);
    QVERIFY(rn.atEnd());
    QCOMPARE(fields.values(), row.values());
}

void TestWire::errorKeepsKindAndTexts_data()
{
    QTest::addColumn<int>("kind");
    // Every kind from NotFound to Denied gets its own row, counting through the enum's integer
    // values.
    for (int k = int(DbError::Kind::NotFound); k <= int(DbError::Kind::Denied); ++k)
        QTest::newRow(qPrintable(DbError::kindName(DbError::Kind(k)))) << k;
}

void TestWire::errorKeepsKindAndTexts()
{
    QFETCH(int, kind);
    const DbError e(DbError::Kind(kind), QStringLiteral("Table Invs already holds the key \"A1\""),
                    QStringLiteral("Invs"), QStringLiteral("ino"));
    QByteArray out;
    Writer w(out);
    writeError(w, e);
    Reader r(out);
    const DbError back = readError(r);
    QCOMPARE(int(back.kind()), kind);
    QCOMPARE(back.message(), e.message());
    QCOMPARE(back.table(), e.table());
    QCOMPARE(back.name(), e.name());
    // what() is compared too, so the composed text must match after the trip and not only the
    // parts.
    QCOMPARE(QByteArray(back.what()), QByteArray(e.what()));
}

void TestWire::truncatedBodyIsRefused()
{
    QByteArray out;
    Writer w(out);
    // The 200-character value needs a two-byte length, so some cuts fall inside a length and not
    // only inside text.
    writeRow(w, db::Row{1, {QStringLiteral("abc"), QString(200, QLatin1Char('d')), QStringLiteral("\u00e9")}});
    // Every cut short of the whole body must be refused, never read past the end.
    for (qsizetype n = 0; n < out.size(); ++n) {
        Reader r(out.constData(), n);
        QVERIFY_THROWS_EXCEPTION(ProtocolError, readRow(r));
    }
    Reader whole(out);
    readRow(whole);
    QVERIFY(whole.atEnd());
    // A longer body than its request is refused too.
    out.append('x');
    Reader longer(out);
    readRow(longer);
    QVERIFY_THROWS_EXCEPTION(ProtocolError, longer.expectEnd());
}

void TestWire::fieldAdditionTravelsWholeOrNotAtAll()
{
    db::FieldAddition a;
    a.table = QStringLiteral("Products");
    a.index = 2;
    a.key = {QStringLiteral("W\u00e9dge "), QString()};
    a.field = 22;
    a.amount = QStringLiteral("-12.125");
    a.skipWhenTrue = {5, 6};
    a.tooLongMessage = QStringLiteral("%1 would become %2");
    a.timeoutMs = 2500;
    QByteArray out;
    Writer w(out);
    writeFieldAddition(w, a);
    Reader whole(out);
    QCOMPARE(readFieldAddition(whole), a);
    QVERIFY(whole.atEnd());
    for (qsizetype n = 0; n < out.size(); ++n) {
        Reader r(out.constData(), n);
        QVERIFY_THROWS_EXCEPTION(ProtocolError, readFieldAddition(r));
    }
    // A list of flag fields longer than the body.
    a.skipWhenTrue = {};
    QByteArray hostile;
    Writer h(hostile);
    writeFieldAddition(h, a);
    // Counts back from the end: the 4-byte timeout, the message behind its 4-byte length, then the
    // 4-byte count of the flag list, which is empty here.
    const qsizetype flags = hostile.size() - 4 - (4 + a.tooLongMessage.toUtf8().size()) - 4;
    // A count of 2^30 flag fields is far more than the few bytes left, and the reader must refuse
    // it instead of trusting it.
    qToBigEndian(quint32(0x40000000), hostile.data() + flags);
    Reader r(hostile);
    QVERIFY_THROWS_EXCEPTION(ProtocolError, readFieldAddition(r));
}

void TestWire::hostileCountsAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("what"); // 0 string, 1 string list, 2 filter, 3 table definition, 4 row

    auto be = [](quint32 v) {
        QByteArray b(4, 0);
        qToBigEndian(v, b.data());
        return b;
    };
    // Strings carry a 4-byte big-endian length; 0x7fffffff over three bytes of text must fail on
    // the length, not on a read.
    QTest::newRow("string longer than the message") << be(0x7fffffff) + QByteArray("abc") << 0;
    QTest::newRow("string of 4 GiB") << be(0xffffffff) << 0;
    QTest::newRow("list of 4 billion") << be(0xffffffff) << 1;
    // Here every announced entry is really present, so only the MaxListLength cap can refuse it.
    QTest::newRow("list above the limit") << be(MaxListLength + 1) + QByteArray(4 * (MaxListLength + 1), 0) << 1;
    QTest::newRow("list longer than the message") << be(1000) + be(0) << 1;
    QTest::newRow("filter of 4 billion terms") << be(0xffffffff) << 2;
    // A one-byte name "T", then a field count of 0xffffffff.
    QTest::newRow("definition with 4 billion fields") << be(1) + QByteArray("T") + be(0xffffffff) << 3;
    // An 8-byte id of zero, then a count of one value, ready for a hostile value length.
    const QByteArray rowOfOne = QByteArray(8, 0) + be(1);
    // 16 bytes follow, far too few for 4 billion values, so the count must be refused.
    QTest::newRow("row of 4 billion values") << QByteArray(8, 0) + be(0xffffffff) + QByteArray(16, 0) << 4;
    // The three length bytes read 0x7f + 0x7f·128 + 3·16384 = 65,535, against three bytes of text.
    QTest::newRow("value longer than the message") << rowOfOne + QByteArray("\xff\xff\x03", 3) + QByteArray("abc") << 4;
    QTest::newRow("value length that does not end") << rowOfOne + QByteArray("\x80\x80") << 4;
    // 0x80 then 0x00 spells zero in two bytes, a longer form than the single zero byte, and it is
    // refused.
    QTest::newRow("value length written long") << rowOfOne + QByteArray("\x80\x00", 2) << 4;
    // 2^32 would wrap round to an empty value.
    QTest::newRow("value length of 2^32") << rowOfOne + QByteArray("\x80\x80\x80\x80\x10") << 4;
    // Five continuation bytes then a sixth: no 32-bit length needs more than five.
    QTest::newRow("value length of six bytes") << rowOfOne + QByteArray("\x80\x80\x80\x80\x80\x01") << 4;
}

void TestWire::hostileCountsAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(int, what);
    Reader r(body);
    switch (what) {
    case 0: QVERIFY_THROWS_EXCEPTION(ProtocolError, r.str()); break;
    case 1: QVERIFY_THROWS_EXCEPTION(ProtocolError, r.strs()); break;
    case 2: QVERIFY_THROWS_EXCEPTION(ProtocolError, readFilter(r)); break;
    case 4: QVERIFY_THROWS_EXCEPTION(ProtocolError, readRow(r)); break;
    default: QVERIFY_THROWS_EXCEPTION(ProtocolError, readTableDef(r)); break;
    }
}

void TestWire::frameLimits_data()
{
    QTest::addColumn<quint32>("announced");
    QTest::addColumn<int>("present"); // payload bytes present
    QTest::addColumn<int>("expect");  // -1 refused, 0 incomplete, else the size

    // "announced" is the length written in the first four bytes, and "present" is how many bytes
    // follow it.
    QTest::newRow("empty frame") << 0u << 0 << -1;
    QTest::newRow("shorter than its header") << 5u << 5 << -1;
    // Six is the smallest accepted size, enough for the frame's own header fields; five is refused
    // as shorter than that.
    QTest::newRow("header only") << 6u << 6 << 6;
    QTest::newRow("not all here yet") << 100u << 50 << 0;
    // At exactly MaxFrameSize the frame is only waited on; one byte more and it is refused before
    // its bytes arrive.
    QTest::newRow("largest allowed, incomplete") << MaxFrameSize << 10 << 0;
    QTest::newRow("one byte too large") << MaxFrameSize + 1 << 10 << -1;
    QTest::newRow("4 GiB") << 0xffffffffu << 10 << -1;
}

void TestWire::frameLimits()
{
    QFETCH(quint32, announced);
    QFETCH(int, present);
    QFETCH(int, expect);
    QByteArray buf(4, 0);
    qToBigEndian(announced, buf.data());
    buf.append(QByteArray(present, 'z'));
    if (expect < 0) {
        QVERIFY_THROWS_EXCEPTION(ProtocolError, completeFrame(buf, 0));
    } else {
        QCOMPARE(completeFrame(buf, 0), quint32(expect));
    }
    // Fewer than four bytes: nothing to judge yet.
    QCOMPARE(completeFrame(buf.left(3), 0), 0u);
}

void TestWire::oversizedMessageIsNotWritten()
{
    QByteArray out("keep");
    Writer w(out);
    w.beginFrame(1, quint8(Op::Insert), 0);
    // Two strings of half the limit, plus their lengths and the header, come to more than
    // MaxFrameSize.
    w.str(QString(int(MaxFrameSize / 2), QLatin1Char('x')));
    w.str(QString(int(MaxFrameSize / 2), QLatin1Char('y')));
    QVERIFY_THROWS_EXCEPTION(ProtocolError, w.endFrame());
    // The refused frame leaves the buffer as it was, keeping bytes written before beginFrame.
    QCOMPARE(out, QByteArray("keep"));
}

void TestWire::unknownEnumValuesAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("what"); // 0 error, 1 filter, 2 boolean
    QByteArray badKind;
    badKind.append(char(200));
    // Kind code 200 is outside the enum; the 12 zero bytes are enough for three empty
    // 4-byte-length texts, so only the kind can fail.
    QTest::newRow("error kind") << badKind + QByteArray(12, 0) << 0;
    QByteArray badOp(4, 0);
    badOp[3] = 1;
    // A 4-byte count of one term, then operation code 99, followed by zero bytes for the field and
    // the value.
    badOp.append(char(99));
    QTest::newRow("filter operation") << badOp + QByteArray(8, 0) << 1;
    // A boolean byte may only be 0 or 1.
    QTest::newRow("truth value 2") << QByteArray(1, 2) << 2;
}

void TestWire::unknownEnumValuesAreRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(int, what);
    Reader r(body);
    if (what == 0)
        QVERIFY_THROWS_EXCEPTION(ProtocolError, readError(r));
    else if (what == 1)
        QVERIFY_THROWS_EXCEPTION(ProtocolError, readFilter(r));
    else
        QVERIFY_THROWS_EXCEPTION(ProtocolError, r.boolean());
}

void TestWire::singleUserSocketNameIsAPlainName()
{
    const QString name = singleUserSocketName();
    QVERIFY(name.startsWith("qvnserver-"));
    // The prefix is ten characters, so a longer name has something after it; the missing '/' keeps
    // it a plain name rather than a path.
    QVERIFY(name.size() > 10);
    QVERIFY(!name.contains('/'));
}

QTEST_GUILESS_MAIN(TestWire)
#include "tst_wire.moc"
