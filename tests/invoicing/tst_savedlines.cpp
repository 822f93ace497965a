// Saved line items ("*.ISL"): the fixed columns of an item line, a file written and read back whole (a long
// extension, a 250-character description, line breaks, an empty taxable flag), and a short file refused.

#include "invoicing/SavedLines.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Puts the seven columns into a SavedLine in the order number, code, quantity, description, price,
// taxed flag, extension.
SavedLine line(const QString &number, const QString &code, const QString &qty, const QString &description,
               const QString &price, const QString &taxed, const QString &extension)
{
    return SavedLine{{number, code, qty, description, price, taxed, extension}};
}

} // namespace

class TestSavedLines : public QObject {
    Q_OBJECT

private slots:
    void itemLineColumns();
    void roundTrip();
    void shortFileIsRefused();
    void unwritableFileIsReported();
};

// Each item takes two text lines: the fixed columns, then the description. The last text line
// holds notes, statement note and key code.
void TestSavedLines::itemLineColumns()
{
    SavedLines saved;
    saved.lines[0] = line("1", "BOLT", "2.00", "Bolt", "1.25", "Y", "2.50");
    saved.notes = "Notes";
    saved.statementNote = "Stmt";
    saved.keyCode = "KEY";
    const QStringList text = SavedLinesText(saved);
    QCOMPARE(text.size(), kSavedLinesFileLines);
    // Widths: number 3, code 20, a space, quantity 10, a space, price 10, " Y ", extension 12,
    // which is 60 characters in all, the same as the blank line below.
    QCOMPARE(text.at(0), QStringLiteral("1  ") + QStringLiteral("BOLT").leftJustified(20) + QLatin1Char(' ') +
                             QStringLiteral("2.00").leftJustified(10) + QLatin1Char(' ') +
                             QStringLiteral("1.25").leftJustified(10) + QStringLiteral(" Y ") +
                             QStringLiteral("2.50").leftJustified(12));
    QCOMPARE(text.at(1), QStringLiteral("Bolt"));
    // An empty line still has its columns; its flag position holds a blank.
    QCOMPARE(text.at(2), QString(60, QLatin1Char(' ')));
    // Notes are padded to 80 and the statement note to 35, then the key code follows.
    QCOMPARE(text.at(kSavedLinesFileLines - 1),
             QStringLiteral("Notes").leftJustified(80) + QStringLiteral("Stmt").leftJustified(35) + "KEY");
}

// Fills fields to or past their column widths: a 20-character code, 10-character quantity and
// price, and a 29-character extension wider than its 12-character column. It adds a 250-character
// description, one with line breaks, a blank taxed flag, non-Latin text and the last of 99 items.
// All must read back equal.
void TestSavedLines::roundTrip()
{
    SavedLines saved;
    saved.lines[0] = line("1", "BOLT", "2.00", "Bolt, zinc", "1.25", "Y", "2.50");
    saved.lines[1] = line("CS", "X-20-CHARACTER-CODE!", "1234567890", QString(250, QLatin1Char('d')), "9999999999", "N",
                          "12,345,678,899,876,543,210.00");
    saved.lines[2] = line("3", "", "1.00", QStringLiteral("First line\nSecond line\nThird"), "0.00", " ", "0.00");
    saved.lines[98] = line("99", "LAST", "1", QStringLiteral("Łódź Trading € Ünïcode"), "1", "Y", "1.00");
    saved.notes = QStringLiteral("Customer reference 1234");
    saved.statementNote = QStringLiteral("Thank you");
    saved.keyCode = QStringLiteral("KC-1");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.ISL"));
    WriteSavedLinesFile(path, saved);
    const SavedLines back = ReadSavedLinesFile(path);
    QCOMPARE(back.lines[0], saved.lines[0]);
    QCOMPARE(back.lines[1], saved.lines[1]);
    QCOMPARE(back.lines[2], saved.lines[2]);
    QCOMPARE(back.lines[98], saved.lines[98]);
    QCOMPARE(back.notes, saved.notes);
    QCOMPARE(back.statementNote, saved.statementNote);
    QCOMPARE(back.keyCode, saved.keyCode);
    // A description keeps one file line, so the file keeps its 199 lines.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every file line ends in CRLF and their count is exactly the line count. So the description's
    // line breaks are not written as CRLF and cannot shift the lines after them.
    QCOMPARE(file.readAll().count("\r\n"), qsizetype(kSavedLinesFileLines));
}

void TestSavedLines::shortFileIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short.ISL"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A file with only the first item's two lines is shorter than the fixed line count and must be
    // refused.
    file.write("1  BOLT                 2.00       1.25       Y 2.50\r\nBolt\r\n");
    file.close();
    QVERIFY_THROWS_EXCEPTION(SavedLinesError, ReadSavedLinesFile(path));
    // A file that does not exist is refused with the same error type.
    QVERIFY_THROWS_EXCEPTION(SavedLinesError, ReadSavedLinesFile(dir.filePath(QStringLiteral("missing.ISL"))));
}

void TestSavedLines::unwritableFileIsReported()
{
    // Writing into a folder that does not exist raises SavedLinesError.
    QVERIFY_THROWS_EXCEPTION(SavedLinesError, WriteSavedLinesFile(QStringLiteral("/nonexistent-folder/x.ISL"), {}));
}

QTEST_GUILESS_MAIN(TestSavedLines)
#include "tst_savedlines.moc"
