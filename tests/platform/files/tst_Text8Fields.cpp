/*
 * Checks the Windows-1252 conversion and the rec:: helpers that read and write fields at fixed
 * offsets inside a byte record. A text field is one length byte followed by a fixed number of
 * character bytes, and integers are stored little-endian, as the byte comparisons show. Reads that
 * run past the end of the record treat the missing bytes as zero, writes there are dropped, and
 * bytes outside a field are never touched.
 */
#include "platform/files/RecordFields.h"
#include "platform/files/Windows1252.h"

#include <QtTest>

using namespace qvn;

class TestText8Fields : public QObject {
    Q_OBJECT
private slots:
    void everyByteRoundTrips();
    void encode_data();
    void encode();
    void writeShortString_data();
    void writeShortString();
    void readShortString_data();
    void readShortString();
    void outsideTheRecord();
    void integers();
    void flags();
};

// All 256 bytes decode to 256 characters and encode back to the same bytes; a byte with no
// character in the set, such as 0x81, maps to the code point with the same number.
void TestText8Fields::everyByteRoundTrips()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = fromWindows1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(toWindows1252(text), all);
    QCOMPARE(text.at(0x80), QChar(0x20AC));
    QCOMPARE(text.at(0x9F), QChar(0x0178));
    QCOMPARE(text.at(0x81), QChar(0x0081));
    QCOMPARE(text.at(0xE9), QChar(0x00E9));
}

void TestText8Fields::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("Arial 10") << QByteArray("Arial 10");
    QTest::newRow("latin-1") << QStringLiteral("Caf\u00e9 \u00a3") << QByteArray("Caf\xe9 \xa3");
    QTest::newRow("euro and quotes") << QStringLiteral("\u20ac\u201c\u201d\u2014") << QByteArray("\x80\x93\x94\x97");
    // Each character that has no byte in the set becomes a single '?'.
    QTest::newRow("not in the set") << QStringLiteral("a\u0100b\u4e2dc") << QByteArray("a?b?c");
    // The emoji is two UTF-16 units but yields only one '?'.
    QTest::newRow("surrogate pair is one character") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
    // U+0080 has no byte, since 0x80 carries the euro sign, so it becomes '?', while U+0081 maps
    // back to 0x81 as it does in the round trip.
    QTest::newRow("C1 not used by the set") << QStringLiteral("\u0080\u0081") << QByteArray("?\x81");
}

void TestText8Fields::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toWindows1252(text), bytes);
}

void TestText8Fields::writeShortString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field"); // the 6 bytes of a text[5] field
    // The length byte is 2, and the three unused character bytes are zeroed.
    QTest::newRow("short") << QStringLiteral("AB") << QByteArray("\x02" "AB\0\0\0", 6);
    QTest::newRow("exact") << QStringLiteral("ADMIN") << QByteArray("\x05" "ADMIN", 6);
    // The text is cut to the 5 characters that fit, and the length byte is 5.
    QTest::newRow("cut") << QStringLiteral("ADMINISTRATOR") << QByteArray("\x05" "ADMIN", 6);
    QTest::newRow("empty") << QString() << QByteArray(6, '\0');
    // The emoji counts as one of the 5 characters, so the field holds ?, é, x, y, z and the w is
    // cut.
    QTest::newRow("unmappable counts as one") << QStringLiteral("\U0001F600\u00e9xyzw") << QByteArray("\x05?\xe9xyz", 6);
}

void TestText8Fields::writeShortString()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    // Old contents around and inside the field: the field is rewritten whole, its neighbours not at all.
    QByteArray rec(10, '\xAA');
    // The field starts at offset 2 and covers 1 + 5 bytes, which is offsets 2 to 7.
    rec::writeShortString(rec, 2, 5, text);
    QCOMPARE(rec.left(2), QByteArray(2, '\xAA'));
    QCOMPARE(rec.mid(2, 6), field);
    QCOMPARE(rec.mid(8), QByteArray(2, '\xAA'));
}

void TestText8Fields::readShortString_data()
{
    QTest::addColumn<QByteArray>("field"); // text[5] followed by a neighbour byte 'Z'
    QTest::addColumn<QString>("text");
    QTest::newRow("normal") << QByteArray("\x03" "abcxyZ", 7) << QStringLiteral("abc");
    // A length byte above the capacity is clamped to 5, so the neighbour Z is never read.
    QTest::newRow("length byte clamped") << QByteArray("\xff" "abcdeZ", 7) << QStringLiteral("abcde");
    QTest::newRow("length 6 of 5") << QByteArray("\x06" "abcdeZ", 7) << QStringLiteral("abcde");
    // A zero byte ends the text before the length byte says.
    QTest::newRow("zero ends the text") << QByteArray("\x05" "ab\0deZ", 7) << QStringLiteral("ab");
    QTest::newRow("8-bit characters") << QByteArray("\x02\x80\xe9" "cdeZ", 7) << QStringLiteral("\u20ac\u00e9");
    QTest::newRow("empty") << QByteArray("\0" "abcdeZ", 7) << QString();
}

void TestText8Fields::readShortString()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, text);
    QCOMPARE(rec::readShortString(field, 0, 5), text);
}

void TestText8Fields::outsideTheRecord()
{
    // A field reaching past the end of the bytes reads the missing part as zero and writes nothing there.
    QByteArray rec("\x04"
                   "ab",
                   3);
    // The length byte says 4 but only "ab" follows; the missing bytes read as zero, and the zero
    // ends the text.
    QCOMPARE(rec::readShortString(rec, 0, 10), QStringLiteral("ab"));
    // An offset past the end reads as an empty string.
    QCOMPARE(rec::readShortString(rec, 5, 10), QString());
    // Offsets 1 and 2 hold 0x61 and 0x62 and the rest reads as zero, so little-endian order gives
    // 0x6261.
    QCOMPARE(rec::readInt32(rec, 1), qint32(0x6261));
    // Of a 10-character field at offset 1 in a 3-byte record, only the length byte 5 and 'h' fit;
    // nothing is appended.
    rec::writeShortString(rec, 1, 10, QStringLiteral("hello"));
    QCOMPARE(rec, QByteArray("\x04\x05h", 3));
    // Only the lowest byte, 0xFF, falls inside the record at offset 2.
    rec::writeUInt32(rec, 2, 0xFFFFFFFFu);
    QCOMPARE(rec, QByteArray("\x04\x05\xff", 3));
}

void TestText8Fields::integers()
{
    QByteArray rec(12, '\0');
    rec::writeInt32(rec, 0, -2);
    rec::writeUInt32(rec, 4, 0xFF00000Fu);
    rec::writeUInt8(rec, 8, 0x0B);
    QCOMPARE(rec, QByteArray("\xfe\xff\xff\xff\x0f\x00\x00\xff\x0b\0\0\0", 12));
    QCOMPARE(rec::readInt32(rec, 0), -2);
    QCOMPARE(rec::readUInt32(rec, 4), 0xFF00000Fu);
    // The bytes of -2 read unsigned give 0xFFFFFFFE.
    QCOMPARE(rec::readUInt32(rec, 0), 0xFFFFFFFEu);
    QCOMPARE(rec::readUInt8(rec, 8), quint8(0x0B));
}

void TestText8Fields::flags()
{
    // Any nonzero byte, 0xff included, reads as true.
    QByteArray rec("\x00\x01\x02\xff", 4);
    QVERIFY(!rec::readFlag(rec, 0));
    QVERIFY(rec::readFlag(rec, 1));
    QVERIFY(rec::readFlag(rec, 2));
    QVERIFY(rec::readFlag(rec, 3));
    // Writing true stores 1 in place of the 0xff, and writing false stores 0.
    rec::writeFlag(rec, 3, true);
    rec::writeFlag(rec, 1, false);
    QCOMPARE(rec, QByteArray("\x00\x00\x02\x01", 4));
}

QTEST_GUILESS_MAIN(TestText8Fields)
#include "tst_Text8Fields.moc"
