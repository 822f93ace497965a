/*
 * Exercises IniFile, a section-and-key text store that is filled from bytes with setBytes or from
 * disk with load, read through hasKey, value and the read helpers, and changed with the write,
 * delete and erase calls. Each test then checks the exact bytes that toBytes or save produce.
 * Section and key names match without regard to case, and the first matching section and key are
 * the ones read and written. Lines that no call touches come back byte for byte, including their
 * line ends and 8-bit characters.
 */
#include "platform/files/IniFile.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvn;
using namespace qvn::test;

namespace {
} // namespace

// Each slot builds its own IniFile, so no state passes between tests; each _data slot supplies the
// rows for the slot of the same name.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void readInteger_data();
    void readInteger();
    void firstSectionAndKeyWin();
    void writeInPlaceKeepsEverythingElse();
    void writeAddsKeyBeforeBlankLines();
    void keepsLineEndsAndEightBitText();
    void deleteAndErase();
    void missingFileLoadsEmpty();
    void saveReplacesFile();
};

// Every row reads from the one fixed text that values() loads; a row with present false expects
// readString to return the given default instead of expected.
void TestIniFile::values_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("present");
    QTest::newRow("plain") << "Main" << "Name" << "Summit" << true;
    QTest::newRow("case of names") << "MAIN" << "name" << "Summit" << true;
    QTest::newRow("blanks around") << "Main" << "Spaced" << "a b" << true;
    QTest::newRow("quotes taken off") << "Main" << "Quoted" << " q " << true;
    QTest::newRow("single quotes") << "Main" << "Single" << "s" << true;
    QTest::newRow("unmatched quote kept") << "Main" << "Half" << "\"h" << true;
    QTest::newRow("equals in value") << "Main" << "Expr" << "a=b" << true;
    QTest::newRow("empty value") << "Main" << "Empty" << "" << true;
    // A line starting with ';' is a comment, so the text before its '=' never becomes a key.
    QTest::newRow("comment is no key") << "Main" << ";Hidden" << "" << false;
    QTest::newRow("key of other section") << "Main" << "Other" << "" << false;
    QTest::newRow("header with blanks") << "Second" << "Other" << "2" << true;
    QTest::newRow("missing section") << "Nope" << "Name" << "" << false;
    // Stray=1 comes before the first header, so it belongs to no section, and an empty section
    // name does not reach it.
    QTest::newRow("key before any section") << "" << "Stray" << "" << false;
}

void TestIniFile::values()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(bool, present);
    IniFile ini;
    // CR LF line ends throughout, and a blank line before a header that has blanks both outside
    // and inside its brackets; all of them are dropped when the name "Second" is matched.
    ini.setBytes("Stray=1\r\n[Main]\r\nName=Summit\r\n  Spaced  =  a b  \r\nQuoted=\" q \"\r\nSingle='s'\r\n"
                 "Half=\"h\r\nExpr=a=b\r\nEmpty=\r\n;Hidden=x\r\n\r\n  [ Second ]  \r\nOther=2\r\n");
    QCOMPARE(ini.hasKey(section, key), present);
    QCOMPARE(ini.value(section, key).has_value(), present);
    // The default is used only for a missing key: the "empty value" row is present and returns "",
    // not "dflt".
    QCOMPARE(ini.readString(section, key, QStringLiteral("dflt")), present ? expected : QStringLiteral("dflt"));
}

// Only a whole decimal number with an optional sign, after blanks at both ends are trimmed, and
// within int range is read; every other value gives the default -1.
void TestIniFile::readInteger_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << "640" << 640;
    QTest::newRow("negative") << "-32000" << -32000;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("blanks") << "  12  " << 12;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("trailing letters") << "12px" << -1;
    QTest::newRow("decimal point") << "1.5" << -1;
    QTest::newRow("sign only") << "-" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("inner blank") << "1 2" << -1;
    // 2147483648 is one past the int maximum, so an overflow counts as unreadable rather than
    // wrapping around.
    QTest::newRow("too large") << "2147483648" << -1;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1);
}

void TestIniFile::readInteger()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    IniFile ini;
    // Each value is wrapped into a one-key section S, so only the parsing of the value differs
    // from row to row.
    ini.setBytes("[S]\nK=" + value.toLatin1() + "\n");
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), -1), expected);
}

void TestIniFile::firstSectionAndKeyWin()
{
    IniFile ini;
    // [A] and [a] are the same name without case, and the first of them wins for reading and for
    // writing.
    ini.setBytes("[A]\nK=1\nK=2\n[a]\nK=3\nL=4\n");
    QCOMPARE(ini.readString("A", "K"), QStringLiteral("1"));
    QVERIFY(!ini.hasKey("A", "L")); // only the first section of a name counts
    // The write finds the first K of [A] and rewrites it in place; the duplicate K=2 and the later
    // [a] section stay as they were.
    ini.writeString("a", "k", "9");
    QCOMPARE(ini.toBytes(), QByteArray("[A]\nK=9\nK=2\n[a]\nK=3\nL=4\n"));
}

void TestIniFile::writeInPlaceKeepsEverythingElse()
{
    IniFile ini;
    ini.setBytes("; note\r\n[MainForm]\r\n  top = 1 \r\nOdd line\r\n[Other]\r\nTop=5\r\n");
    // MAINFORM finds [MainForm]; the line "  top = 1 " is rewritten as "top=42", keeping the key's
    // spelling from the file but dropping its blanks.
    ini.writeInteger("MAINFORM", "Top", 42);
    // A line break inside a value becomes a space. The new key goes after the section's last line,
    // which here is the non-key "Odd line".
    ini.writeString("MainForm", "Left", "line\r\nbreak");
    // A missing section is appended at the end after a blank line, using the file's own CR LF line
    // ends.
    ini.writeInteger("New", "Width", -3);
    QCOMPARE(ini.toBytes(), QByteArray("; note\r\n[MainForm]\r\ntop=42\r\nOdd line\r\nLeft=line break\r\n[Other]\r\n"
                                       "Top=5\r\n\r\n[New]\r\nWidth=-3\r\n"));
    // Names keep the spelling of their headers and come in file order, with the new section last.
    QCOMPARE(ini.sectionNames(), (QStringList{"MainForm", "Other", "New"}));
}

void TestIniFile::writeAddsKeyBeforeBlankLines()
{
    IniFile ini;
    ini.setBytes("[A]\nX=1\n\n\n[B]\nY=2\n");
    // The new key follows the last key of [A] and comes before the two blank lines that separate
    // [A] from [B].
    ini.writeString("A", "Z", "3");
    QCOMPARE(ini.toBytes(), QByteArray("[A]\nX=1\nZ=3\n\n\n[B]\nY=2\n"));
    IniFile empty;
    // A section with no keys gets the new key right after its header.
    empty.setBytes("[A]\n");
    empty.writeString("A", "Z", "3");
    QCOMPARE(empty.toBytes(), QByteArray("[A]\nZ=3\n"));
}

void TestIniFile::keepsLineEndsAndEightBitText()
{
    IniFile ini;
    // 8-bit bytes are read as Windows-1252, so 0x80 becomes U+20AC, as the next check expects.
    ini.setBytes("[Caf\xe9]\nName=\x80 5\nRaw=\x81\x8d\n");
    QCOMPARE(ini.readString(QStringLiteral("Caf\u00e9"), "Name"), QStringLiteral("\u20ac 5"));
    // £ has a single byte in that set, while U+0100 has none and is written as '?'. The untouched
    // lines, including Raw's bytes, come back unchanged.
    ini.writeString(QStringLiteral("Caf\u00e9"), "Sign", QStringLiteral("\u00a3\u0100"));
    QCOMPARE(ini.toBytes(), QByteArray("[Caf\xe9]\nName=\x80 5\nRaw=\x81\x8d\nSign=\xa3?\n"));
    // A last line without a line break gets one; nothing else changes.
    IniFile noEnd;
    // There is no line break after the last line; toBytes adds one in the file's own CR LF form.
    noEnd.setBytes("[A]\r\nX=1");
    QCOMPARE(noEnd.toBytes(), QByteArray("[A]\r\nX=1\r\n"));
}

void TestIniFile::deleteAndErase()
{
    IniFile ini;
    ini.setBytes("[A]\nX=1\nY=2\n[B]\nZ=3\n[C]\n");
    // Names match without case and only the X line goes; deleting from a section that does not
    // exist changes nothing.
    ini.deleteKey("a", "x");
    // The header and every line up to the next header are removed.
    ini.eraseSection("b");
    ini.deleteKey("none", "x");
    QCOMPARE(ini.toBytes(), QByteArray("[A]\nY=2\n[C]\n"));
}

void TestIniFile::missingFileLoadsEmpty()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("none.ini"));
    // A missing file is not an error: load succeeds with no sections, and every read returns its
    // default.
    QVERIFY(ini.load());
    QVERIFY(ini.sectionNames().isEmpty());
    QCOMPARE(ini.readInteger("A", "B", 10), 10);
    // A folder in the file's place is an existing file that cannot be read.
    IniFile bad(dir.path());
    QString error;
    QVERIFY(!bad.load(&error));
    QVERIFY(!error.isEmpty());
}

void TestIniFile::saveReplacesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.ini");
    // writeAll and readAll come from the shared test support.
    writeAll(path, "[A]\nX=1\n");
    IniFile ini(path);
    QVERIFY(ini.load());
    ini.writeInteger("A", "X", 2);
    // The folder listing afterwards includes hidden files, so any temporary or backup copy left
    // beside x.ini would make the check fail.
    QVERIFY(ini.save());
    QCOMPARE(readAll(path), QByteArray("[A]\nX=2\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.ini"});
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
