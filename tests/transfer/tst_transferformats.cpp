// The import line format, the reading of import files and the export layouts.

#include "transfer/ExportLayout.h"
#include "transfer/ImportLine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestTransferFormats : public QObject {
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void readFile_data();
    void readFile();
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
    QTest::newRow("name, empty, quoted address, two trailing commas") << "Acme,,\"1 Main St, Apt 2\",," << QStringList{"Acme", "", "1 Main St, Apt 2", "", ""};
    QTest::newRow("unquoted two words") << "John Smith,100" << QStringList{"John", "Smith", "100"};
    QTest::newRow("doubled quote") << "\"12\"\" pipe\",x" << QStringList{"12\" pipe", "x"};
    QTest::newRow("unclosed quote runs to the end") << "a,\"b, c" << QStringList{"a", "b, c"};
    QTest::newRow("leading control characters") << "\t \001a,b" << QStringList{"a", "b"};
    QTest::newRow("blanks around commas") << "a ,  b" << QStringList{"a", "b"};
    QTest::newRow("comma last adds one empty field") << "a," << QStringList{"a", ""};
    QTest::newRow("comma then blank adds none") << "a, " << QStringList{"a"};
    QTest::newRow("field after a quote starts at once") << "\"ab\"cd" << QStringList{"ab", "cd"};
    QTest::newRow("empty line") << "" << QStringList{};
    QTest::newRow("guard dropped") << "'=SUM(A1),'-x,'+1" << QStringList{"=SUM(A1)", "-x", "+1"};
    QTest::newRow("other apostrophes kept") << "'abc,O'Neil" << QStringList{"'abc", "O'Neil"};
    QTest::newRow("quoted guard dropped") << "\"'@home page\"" << QStringList{"@home page"};
}

void TestTransferFormats::split()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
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
    QTest::newRow("blank line inside") << QByteArray("a\n\nb\n") << Records{{"a"}, {}, {"b"}};
    QTest::newRow("empty file") << QByteArray() << Records{};
    QTest::newRow("UTF-8") << QByteArray("M\xc3\xbcller\r\n") << Records{{QString::fromUtf8("M\xc3\xbcller")}};
    QTest::newRow("UTF-8 with mark") << QByteArray("\xef\xbb\xbfx\n") << Records{{"x"}};
    QTest::newRow("Windows-1252") << QByteArray("M\xfcller \x80 5\r\n") << Records{{QString::fromUtf8("M\xc3\xbcller"), QString::fromUtf8("\xe2\x82\xac"), "5"}};
    // RFC 4180: a quoted field keeps its line breaks as they are, and the record goes on after it.
    QTest::newRow("quoted line break") << QByteArray("Acme,\"one\r\ntwo\",x\r\nBolt\r\n") << Records{{"Acme", "one\r\ntwo", "x"}, {"Bolt"}};
    QTest::newRow("quoted LF and quote") << QByteArray("\"a\n\"\"b\"\"\"\n") << Records{{"a\n\"b\""}};
    QTest::newRow("comma last before the next line") << QByteArray("a,\nb") << Records{{"a", ""}, {"b"}};
    QTest::newRow("quote never closed runs to its line end") << QByteArray("a,\"b, c\nd\n") << Records{{"a", "b, c"}, {"d"}};
    QTest::newRow("quote inside a bare field starts nothing") << QByteArray("12\"x,y\nz\n") << Records{{"12\"x", "y"}, {"z"}};
}

void TestTransferFormats::readFile()
{
    using Records = QList<QStringList>;
    QFETCH(QByteArray, bytes);
    QFETCH(Records, records);
    QTemporaryDir dir;
    QFile f(dir.filePath("in.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const ImportFile file = ReadImportFile(f.fileName());
    QVERIFY(file.ok);
    QCOMPARE(file.records, records);
}

void TestTransferFormats::unreadableFile()
{
    QTemporaryDir dir;
    QVERIFY(!ReadImportFile(dir.filePath("missing.csv")).ok);
    QVERIFY(!ReadImportFile(dir.path()).ok);
}

void TestTransferFormats::layouts_data()
{
    QTest::addColumn<QStringList>("raw");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("kept");
    const int csv = int(ExportLayout::Csv), quote = int(ExportLayout::CommaQuote), comma = int(ExportLayout::CommaOnly),
              character = int(ExportLayout::Character);
    QTest::newRow("csv plain") << QStringList{"Acme", "100A"} << csv << "Acme,100A" << true;
    QTest::newRow("csv blank and comma quoted") << QStringList{" Acme Tools ", "1 Main, Apt 2"} << csv << "\"Acme Tools\",\"1 Main, Apt 2\"" << true;
    QTest::newRow("csv inch mark") << QStringList{"12\"pipe", "x"} << csv << "\"12\"\"pipe\",x" << true;
    QTest::newRow("csv empty values") << QStringList{"", "", ""} << csv << ",," << true;
    QTest::newRow("csv name only") << QStringList{"Acme"} << csv << "Acme" << true;
    QTest::newRow("quote") << QStringList{"Bob \"B\"", "", "x"} << quote << "\"Bob \"\"B\"\"\",\"\",\"x\"" << true;
    QTest::newRow("comma only") << QStringList{"a b", "c"} << comma << "a b,c" << true;
    QTest::newRow("comma only empty dropped") << QStringList{"", ""} << comma << "," << false;
    QTest::newRow("character") << QStringList{"a", "b", ""} << character << "a;b;" << true;
    QTest::newRow("character one value dropped") << QStringList{"x"} << character << "x" << false;
    QTest::newRow("formula guarded") << QStringList{"=1+2", "+x", "-x", "@x"} << csv << "'=1+2,'+x,'-x,'@x" << true;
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
    const QString built = BuildExportLine(values, ExportLayout(layout), QLatin1Char(';'));
    QCOMPARE(built, line);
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
    const QStringList values = {"Bob \"The Hammer\" Ltd", "12\" pipe", "a,b", "", "=HYPERLINK(x)", "-5.00", "@me",
                                "O'Neil", "x\ty", "Łódź Trading €", "line 1\r\nline 2", "a\nb"};
    QStringList written;
    for (const QString &v : values)
        written << ExportValue(v);
    const QString line = BuildExportLine(written, ExportLayout(layout), QLatin1Char(';'));
    QCOMPARE(SplitImportLine(line), values);
    QCOMPARE(SplitImportRecords(line + "\r\n" + line + "\r\n"), (QList<QStringList>{values, values}));
}

void TestTransferFormats::writtenFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    QVERIFY(WriteExportFile(path, {QStringLiteral("Łódź Trading €"), "*** 1 customer records exported."}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\xc5\x81\xc3\xb3" "d\xc5\xba Trading \xe2\x82\xac\r\n*** 1 customer records exported.\r\n"));
    QVERIFY(!WriteExportFile(dir.filePath("no/such/folder/out.csv"), {"x"}));
    QCOMPARE(ExportDelimiter("  "), QChar(';'));
    QCOMPARE(ExportDelimiter(" |x"), QChar('|'));
}

QTEST_GUILESS_MAIN(TestTransferFormats)
#include "tst_transferformats.moc"
