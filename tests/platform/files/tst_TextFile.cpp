// The text files of ours: what character set a file is read in, lines, and a write that keeps every character.

#include "platform/files/TextFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn;

// decodeText chooses the character set once for the whole byte array, and splitTextLines and the
// write helpers work on the result.
class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void lines_data();
    void lines();
    void writeKeepsEveryCharacter();
    void unreadableAndUnwritable();
};

void TestTextFile::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("Acme, 12") << QStringLiteral("Acme, 12");
    // Valid UTF-8 without a byte order mark is still read as UTF-8.
    QTest::newRow("UTF-8") << QByteArray("\xc5\x81\xc3\xb3" "d\xc5\xba \xe2\x82\xac") << QStringLiteral("Łódź €");
    // The mark is dropped and never becomes a character of the text.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xef\xbb\xbf" "M\xc3\xbcller") << QStringLiteral("Müller");
    QTest::newRow("Windows-1252") << QByteArray("M\xfcller \x80 5") << QStringLiteral("Müller € 5");
    // One byte that cannot start UTF-8 makes the whole file Windows-1252, also its valid-looking pairs.
    QTest::newRow("mixed is Windows-1252") << QByteArray("\xc3\xbc \xfc") << QStringLiteral("Ã¼ ü");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestTextFile::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeText(bytes), text);
}

void TestTextFile::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // CR LF, LF and a lone CR each end one line, and a line end at the very end adds no empty
    // line.
    QTest::newRow("CR LF, last line ended") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("LF, last line open") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("CR alone") << "a\rb\r" << QStringList{"a", "b"};
    // A blank line inside the text is kept as an empty string.
    QTest::newRow("blank line inside") << "a\n\nb\n" << QStringList{"a", "", "b"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestTextFile::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitTextLines(text), lines);
}

void TestTextFile::writeKeepsEveryCharacter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    const QStringList lines = {QStringLiteral("Łódź Trading €"), QStringLiteral("漢字 😀"), QString()};
    // Every line is ended with CR LF, the empty last one included, and the file is UTF-8 without a
    // mark, as the byte comparison shows.
    QVERIFY(writeTextLines(path, lines));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QStringLiteral("Łódź Trading €\r\n漢字 😀\r\n\r\n").toUtf8());
    const TextFileRead back = readTextFile(path);
    QVERIFY(back.ok);
    // Reading back and splitting gives the same three lines, because the final CR LF ends the
    // empty third line without adding a fourth.
    QCOMPARE(splitTextLines(back.text), lines);
}

void TestTextFile::unreadableAndUnwritable()
{
    QTemporaryDir dir;
    const TextFileRead missing = readTextFile(dir.filePath("missing.txt"));
    QVERIFY(!missing.ok);
    QVERIFY(!missing.error.isEmpty());
    // A folder path cannot be read as a text file.
    QVERIFY(!readTextFile(dir.path()).ok);
    QString error;
    // Missing folders are not created, so the write fails with an error text.
    QVERIFY(!writeTextFile(dir.filePath("no/such/folder/t.txt"), "x", &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_TextFile.moc"
