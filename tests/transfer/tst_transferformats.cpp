// The import line format, the reading of import files and the export layouts.

#include "transfer/ExportLayout.h"
#include "transfer/ImportLine.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Text as UTF-16 with its byte order mark, as spreadsheets save "Unicode text".
QByteArray utf16(const QString &text, QStringConverter::Encoding encoding)
{
    // WriteBom makes the encoder put the byte order mark first: FF FE for little-endian, FE FF for
    // big-endian.
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

QString writeBytes(const QTemporaryDir &dir, const QByteArray &bytes)
{
    // Always the same file name in the given folder. If the open fails, nothing is written but the
    // name is still returned.
    QFile f(dir.filePath("in.csv"));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return f.fileName();
}

} // namespace

// Each slot ending in _data feeds rows to the slot of the same name. The export checks also read
// their output back through the import splitter.
class TestTransferFormats : public QObject {
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void readFile_data();
    void readFile();
    void notText_data();
    void notText();
    void readerEndsOnAnyText();
    void fileNotes();
    void unreadableFile();
    void layouts_data();
    void layouts();
    void exportedValuesReadBack_data();
    void exportedValuesReadBack();
    void writtenFile();
};

void TestTransferFormats::split_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    // A quoted field keeps its comma, and each comma at the end of the line adds one empty field.
    QTest::newRow("name, empty, quoted address, two trailing commas") << "Acme,,\"1 Main St, Apt 2\",," << QStringList{"Acme", "", "1 Main St, Apt 2", "", ""};
    // An unquoted blank separates fields, so a two-word name becomes two fields.
    QTest::newRow("unquoted two words") << "John Smith,100" << QStringList{"John", "Smith", "100"};
    QTest::newRow("doubled quote") << "\"12\"\" pipe\",x" << QStringList{"12\" pipe", "x"};
    QTest::newRow("unclosed quote runs to the end") << "a,\"b, c" << QStringList{"a", "b, c"};
    QTest::newRow("leading control characters") << "\t \001a,b" << QStringList{"a", "b"};
    QTest::newRow("blanks around commas") << "a ,  b" << QStringList{"a", "b"};
    QTest::newRow("comma last adds one empty field") << "a," << QStringList{"a", ""};
    // Unlike the row above, a blank after the last comma cancels the trailing empty field.
    QTest::newRow("comma then blank adds none") << "a, " << QStringList{"a"};
    // A quote followed by a letter does not close the field, so the field runs on through the
    // comma to the end of the line.
    QTest::newRow("a quote before a letter closes nothing") << "\"ab\"cd,x" << QStringList{"ab\"cd,x"};
    QTest::newRow("a quote before a blank closes") << "\"a b\" c" << QStringList{"a b", "c"};
    QTest::newRow("a quote before a tab closes") << "\"a,b\"\t\"c\"" << QStringList{"a,b", "c"};
    QTest::newRow("empty quoted field") << "\"\",x" << QStringList{"", "x"};
    // The NUL inside splits a and b as a blank would. The NUL after the last comma adds no field,
    // as with a comma followed by a blank.
    QTest::newRow("NUL passed over as a control character") << QStringLiteral("a%1b,%1").arg(QChar(0)) << QStringList{"a", "b"};
    QTest::newRow("empty line") << "" << QStringList{};
    // A leading apostrophe before =, - or + (and, below, @) is the guard that export adds, and
    // reading drops it.
    QTest::newRow("guard dropped") << "'=SUM(A1),'-x,'+1" << QStringList{"=SUM(A1)", "-x", "+1"};
    // An apostrophe before any other character, or not at the start, is kept as text.
    QTest::newRow("other apostrophes kept") << "'abc,O'Neil" << QStringList{"'abc", "O'Neil"};
    QTest::newRow("quoted guard dropped") << "\"'@home page\"" << QStringList{"@home page"};
}

void TestTransferFormats::split()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    // The whole list is compared, so an extra or missing trailing empty field fails the row.
    QCOMPARE(SplitImportLine(line), fields);
}

void TestTransferFormats::readFile_data()
{
    using Records = QList<QStringList>;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("records");
    QTest::newRow("CR LF, last line ended") << QByteArray("a\r\nb\r\n") << Records{{"a"}, {"b"}};
    QTest::newRow("LF, last line open") << QByteArray("a\nb") << Records{{"a"}, {"b"}};
    QTest::newRow("CR alone") << QByteArray("a\rb\r") << Records{{"a"}, {"b"}};
    // A blank line gives an empty record, not a record with one empty field.
    QTest::newRow("blank line inside") << QByteArray("a\n\nb\n") << Records{{"a"}, {}, {"b"}};
    // An empty file reads as ok with no records.
    QTest::newRow("empty file") << QByteArray() << Records{};
    QTest::newRow("UTF-8") << QByteArray("M\xc3\xbcller\r\n") << Records{{QString::fromUtf8("M\xc3\xbcller")}};
    QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbfx\n") << Records{{"x"}};
    // The bytes 0xFC and 0x80 are not valid UTF-8 here, so the line is read as Windows-1252.
    QTest::newRow("Windows-1252") << QByteArray("M\xfcller \x80 5\r\n") << Records{{QString::fromUtf8("M\xc3\xbcller"), QString::fromUtf8("\xe2\x82\xac"), "5"}};
    // RFC 4180: a quoted field keeps its line breaks as they are, and the record goes on after it.
    QTest::newRow("quoted line break") << QByteArray("Acme,\"one\r\ntwo\",x\r\nBolt\r\n") << Records{{"Acme", "one\r\ntwo", "x"}, {"Bolt"}};
    // Inside quotes a doubled quote stands for one quote and the LF is kept; the field closes at
    // the last quote before the newline.
    QTest::newRow("quoted LF and quote") << QByteArray("\"a\n\"\"b\"\"\"\n") << Records{{"a\n\"b\""}};
    QTest::newRow("comma last before the next line") << QByteArray("a,\nb") << Records{{"a", ""}, {"b"}};
    // The unclosed quote ends at the end of its own line, so d is still a record of its own.
    QTest::newRow("quote never closed runs to its line end") << QByteArray("a,\"b, c\nd\n") << Records{{"a", "b, c"}, {"d"}};
    // A stray opening quote is dropped, and the rest of its line, commas included, becomes one
    // field. The lines after it read normally.
    QTest::newRow("stray quote: the lines after it stay records") << QByteArray("\"UQ One\",\"UQ1\"\r\n\"UQ Two never closed,UQ2,2 Main St\r\n\"UQ Three\",\"UQ3\",\"3 Main St\"\r\n") << Records{{"UQ One", "UQ1"}, {"UQ Two never closed,UQ2,2 Main St"}, {"UQ Three", "UQ3", "3 Main St"}};
    QTest::newRow("stray quote on the last line") << QByteArray("a\n\"b, c") << Records{{"a"}, {"b, c"}};
    // A quoted field can span lines and still be followed by more fields on its closing line.
    QTest::newRow("quoted line break closed before a comma") << QByteArray("\"one\ntwo\",x\n\"y\"\n") << Records{{"one\ntwo", "x"}, {"y"}};
    // A tab separates fields just as a comma does, and the quoted comma stays inside its field.
    QTest::newRow("UTF-16 LE with its mark, tab separated") << utf16(QStringLiteral("Łódź\t\"1 Main St, Apt 2\"\r\nBolt\t200\r\n"), QStringConverter::Utf16LE) << Records{{QStringLiteral("Łódź"), "1 Main St, Apt 2"}, {"Bolt", "200"}};
    QTest::newRow("UTF-16 BE with its mark, comma separated") << utf16(QStringLiteral("Acme,100\nBolt,200"), QStringConverter::Utf16BE) << Records{{"Acme", "100"}, {"Bolt", "200"}};
    // Only a quote at the start of a field opens quoting; a quote inside bare text is kept as a
    // character.
    QTest::newRow("quote inside a bare field starts nothing") << QByteArray("12\"x,y\nz\n") << Records{{"12\"x", "y"}, {"z"}};
}

void TestTransferFormats::readFile()
{
    using Records = QList<QStringList>;
    QFETCH(QByteArray, bytes);
    QFETCH(Records, records);
    QTemporaryDir dir;
    const ImportFile file = ReadImportFile(writeBytes(dir, bytes));
    // ok must hold for every row here, including the empty file.
    QVERIFY(file.ok);
    QCOMPARE(file.records, records);
}

// Bytes that are no text are refused whole, with a message naming the file, and reading ends at once.
void TestTransferFormats::notText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // Left uninitialized because the loop below overwrites every byte.
    QByteArray random(20000, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a failure can be reproduced.
    QRandomGenerator generator(57);
    for (char &b : random)
        b = char(generator.bounded(256));
    // Five bytes times 500000 puts the NUL at byte 2,500,000, so it is found well past the start
    // of the file and not only there.
    QByteArray lateNul = QByteArray("a,b\r\n").repeated(500000); // past the first piece read
    lateNul += QByteArray(1, '\0');
    const QString nul = QStringLiteral("a byte of value 0");
    // QByteArray plus a char appends the zero byte; inside a string literal it would end the text
    // instead.
    QTest::newRow("NUL between CSV lines") << QByteArray("\"NUL One\",\"N1\"\r\n") + '\0' + QByteArray("\"NUL Two\",\"N2\"\r\n") << nul;
    QTest::newRow("NUL after 3 MB of text") << lateNul << nul;
    QTest::newRow("20 KB of random bytes") << random << nul;
    QTest::newRow("byte undefined in Windows-1252") << QByteArray("M\x81ller,1\r\n") << "neither UTF-8 nor Windows-1252";
    // An explicit length is needed because the literal holds a zero byte. Three bytes after the
    // mark cannot form whole 16-bit units.
    QTest::newRow("UTF-16 of an odd length") << QByteArray("\xFF\xFE" "A\0B", 5) << "UTF-16";
    // The length of 6 keeps both zero bytes, so the second 16-bit unit is a NUL character.
    QTest::newRow("UTF-16 holding a NUL character") << QByteArray("\xFF\xFE" "A\0\0\0", 6) << nul;
}

void TestTransferFormats::notText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = writeBytes(dir, bytes);
    const ImportFile file = ReadImportFile(path);
    QVERIFY(!file.ok);
    QVERIFY(file.records.isEmpty());
    // The refusal starts with the quoted path in native separators, then the reason in brackets.
    // On failure the refusal is printed.
    QVERIFY2(file.refusal.startsWith("\"" + QDir::toNativeSeparators(path) + "\" is not a text file ("),
             qPrintable(file.refusal));
    QVERIFY2(file.refusal.contains(why), qPrintable(file.refusal));
}

// Whatever characters a text holds, the reader comes to its end.
void TestTransferFormats::readerEndsOnAnyText()
{
    // The alphabet mixes the characters the splitter treats specially: quote, comma, line ends,
    // blank, tab, the apostrophe guard and =, plus NUL, a control character, a byte order mark and
    // a lone high surrogate.
    const QString alphabet = QStringLiteral("\",\r\n \t'=ab") + QChar(0) + QChar(1) + QChar(0xFEFF) + QChar(0xD800);
    QRandomGenerator generator(57);
    // 200 texts of 300 characters each, from a seeded generator, so every run checks the same
    // texts.
    for (int round = 0; round < 200; ++round) {
        QString text;
        for (int i = 0; i < 300; ++i)
            text += alphabet.at(generator.bounded(int(alphabet.size())));
        const QList<QStringList> records = SplitImportRecords(text);
        // Bounds on the result: no more records than characters, and no more fields in one record
        // than characters plus one.
        QVERIFY(records.size() <= text.size());
        for (const QStringList &record : records)
            QVERIFY(record.size() <= text.size() + 1);
    }
}

// A quote not closed and the closing lines of an export (anywhere, as a spreadsheet's sort may put them) are
// noted by the file's record numbers; the import's report numbers its changes the same way, the notes among them.
void TestTransferFormats::fileNotes()
{
    QTemporaryDir dir;
    const ImportFile file = ReadImportFile(writeBytes(dir, "\"*** 3 customer records exported.\",,,\r\n"
                                                           "\"UQ One\",\"UQ1\"\r\n"
                                                           "\"UQ Two never closed,UQ2,2 Main St\r\n"
                                                           "Acme,\"1 Main St, never closed\r\n"
                                                           "*** Special,1\r\n"
                                                           "*** Grand Total Customer Balances: -7.75\r\n"
                                                           "*** 3 vendor records exported.\r\n"));
    QVERIFY(file.ok);
    QCOMPARE(file.records, (QList<QStringList>{{"UQ One", "UQ1"},
                                               {"UQ Two never closed,UQ2,2 Main St"},
                                               {"Acme", "1 Main St, never closed"},
                                               {"***", "Special", "1"}}));
    QCOMPARE(file.recordNumbers, (QList<int>{2, 3, 4, 5}));
    ImportReport report;
    // Row 4 of the import is the fourth kept record, file record 5, and it is printed below as
    // Record 5 among the notes.
    report.addRow(4, "Special (1)", {RowChange(ImportChangeKind::Cut, "cut")});
    AddFileNotes(report, file.notes, file.recordNumbers);
    // The row's change and the file's notes come out together in file record order.
    QCOMPARE(
        ImportChangeLines(report),
        (QStringList{
            "Record 1, *** 3 customer records exported.: a closing line of an export, not a record: left out",
            "Record 3, UQ Two never closed,UQ2,2 Main St: its quote is not closed: it was read to the end of its line",
            "Record 4, Acme: the quote before \"1 Main St, never closed\" is not closed: that field was read to the "
            "end of its line",
            "Record 5, Special (1): cut",
            "Record 6, *** Grand Total Customer Balances: -7.75: a closing line of an export, not a record: left out",
            "Record 7, *** 3 vendor records exported.: a closing line of an export, not a record: left out"}));
    // Stopped by the user after the second row (record 3): the notes after it are not the import's.
    ImportReport stopped;
    stopped.stopped = true;
    stopped.rowsDone = 2;
    // rowsDone of 2 ends at the second kept record, file record 3, so only the notes of records 1
    // and 3 remain.
    AddFileNotes(stopped, file.notes, file.recordNumbers);
    QCOMPARE(stopped.changes.size(), 2);
}

void TestTransferFormats::unreadableFile()
{
    QTemporaryDir dir;
    // Neither a missing file nor a folder reads as ok.
    QVERIFY(!ReadImportFile(dir.filePath("missing.csv")).ok);
    QVERIFY(!ReadImportFile(dir.path()).ok);
}

void TestTransferFormats::layouts_data()
{
    QTest::addColumn<QStringList>("raw");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("kept");
    // The layout passes through the test data as an int and is cast back in layouts().
    const int csv = int(ExportLayout::Csv), quote = int(ExportLayout::CommaQuote), comma = int(ExportLayout::CommaOnly),
              character = int(ExportLayout::Character);
    QTest::newRow("csv plain") << QStringList{"Acme", "100A"} << csv << "Acme,100A" << true;
    // After ExportValue and the Csv layout the outer blanks are gone, and a value with an inner
    // blank or a comma is quoted.
    QTest::newRow("csv blank and comma quoted") << QStringList{" Acme Tools ", "1 Main, Apt 2"} << csv << "\"Acme Tools\",\"1 Main, Apt 2\"" << true;
    QTest::newRow("csv inch mark") << QStringList{"12\"pipe", "x"} << csv << "\"12\"\"pipe\",x" << true;
    QTest::newRow("csv empty values") << QStringList{"", "", ""} << csv << ",," << true;
    QTest::newRow("csv name only") << QStringList{"Acme"} << csv << "Acme" << true;
    QTest::newRow("quote") << QStringList{"Bob \"B\"", "", "x"} << quote << "\"Bob \"\"B\"\"\",\"\",\"x\"" << true;
    QTest::newRow("comma only") << QStringList{"a b", "c"} << comma << "a b,c" << true;
    // A comma-only line whose values are all empty is built but not kept.
    QTest::newRow("comma only empty dropped") << QStringList{"", ""} << comma << "," << false;
    QTest::newRow("character") << QStringList{"a", "b", ""} << character << "a;b;" << true;
    // With the character layout one value gives no delimiter and the line is not kept; three
    // values give a;b; and the line is kept.
    QTest::newRow("character one value dropped") << QStringList{"x"} << character << "x" << false;
    // ExportValue puts an apostrophe before a leading =, +, - or @, the same guard that
    // SplitImportLine drops.
    QTest::newRow("formula guarded") << QStringList{"=1+2", "+x", "-x", "@x"} << csv << "'=1+2,'+x,'-x,'@x" << true;
    // A number with a sign is left without the guard.
    QTest::newRow("negative number kept") << QStringList{"-12.50", "+3"} << csv << "-12.50,+3" << true;
    QTest::newRow("guard in quote layout") << QStringList{"=A1"} << quote << "\"'=A1\"" << true;
}

void TestTransferFormats::layouts()
{
    QFETCH(QStringList, raw);
    QFETCH(int, layout);
    QFETCH(QString, line);
    QFETCH(bool, kept);
    QStringList values;
    for (const QString &v : raw)
        values << ExportValue(v);
    // Only the character layout uses the given delimiter in these rows; the other layouts use a
    // comma.
    const QString built = BuildExportLine(values, ExportLayout(layout), QLatin1Char(';'));
    QCOMPARE(built, line);
    // KeepExportLine judges the built line, not the values it came from.
    QCOMPARE(KeepExportLine(built, ExportLayout(layout)), kept);
}

void TestTransferFormats::exportedValuesReadBack_data()
{
    QTest::addColumn<int>("layout");
    QTest::newRow("csv") << int(ExportLayout::Csv);
    QTest::newRow("comma/quote") << int(ExportLayout::CommaQuote);
}

void TestTransferFormats::exportedValuesReadBack()
{
    QFETCH(int, layout);
    // Each value exercises one rule of writing against reading: quotes, commas, an empty value,
    // formula starts, a signed number, an apostrophe, a tab, non-Latin text and line breaks.
    const QStringList values = {"Bob \"The Hammer\" Ltd", "12\" pipe", "a,b", "", "=HYPERLINK(x)", "-5.00", "@me",
                                "O'Neil", "x\ty", "Łódź Trading €", "line 1\r\nline 2", "a\nb"};
    QStringList written;
    for (const QString &v : values)
        written << ExportValue(v);
    const QString line = BuildExportLine(written, ExportLayout(layout), QLatin1Char(';'));
    // ExportValue's guard is removed again on reading, and quoting keeps each line break inside
    // its field, so two lines read back as exactly two records.
    QCOMPARE(SplitImportLine(line), values);
    QCOMPARE(SplitImportRecords(line + "\r\n" + line + "\r\n"), (QList<QStringList>{values, values}));
}

void TestTransferFormats::writtenFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    // Written as UTF-8 with no byte order mark, and each line ends in CR LF, as the expected bytes
    // show.
    QVERIFY(WriteExportFile(path, {QStringLiteral("Łódź Trading €"), "*** 1 customer records exported."}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\xc5\x81\xc3\xb3" "d\xc5\xba Trading \xe2\x82\xac\r\n*** 1 customer records exported.\r\n"));
    // A path in a folder that does not exist makes WriteExportFile return false.
    QVERIFY(!WriteExportFile(dir.filePath("no/such/folder/out.csv"), {"x"}));
    // Text of blanks only gives the semicolon; " |x" gives the bar, so leading blanks are passed
    // over.
    QCOMPARE(ExportDelimiter("  "), QChar(';'));
    QCOMPARE(ExportDelimiter(" |x"), QChar('|'));
}

QTEST_GUILESS_MAIN(TestTransferFormats)
#include "tst_transferformats.moc"
