// The label files: record lists read back as written (values cut to their columns), the address export's lines
// and the rows it takes, the layout record byte for byte, damaged layouts, and "Lastlbl.DAT".

#include "support/DataFolder.h"

#include "labels/LabelLayout.h"
#include "labels/RecordList.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QTemporaryDir>
#include <QtTest>

using qvn::db::Database;
using qvn::db::Table;

class TestLabelFiles : public QObject {
    Q_OBJECT

private slots:
    void recordListRoundTrip_data();
    void recordListRoundTrip();
    void recordListAppendsAndKeepsCrLf();
    void exportLine_data();
    void exportLine();
    void exportTakesFoundCustomersOnly();
    void layoutBytes();
    void layoutKeepsEveryCharacter();
    void layoutReturnAddressOff();
    void layoutRoundTrip();
    void layoutCraftedLengths();
    void layoutBitmapUrlDropped();
    void lastLabelRestoresAndMissing();
};

// Each row gives one record's five fields and the name expected back after a save and a load.
void TestLabelFiles::recordListRoundTrip_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("nameBack"); // what reads back
    QTest::newRow("short values") << "1001A" << "Acme Supply" << "NORTH" << "Retail" << "C" << "Acme Supply";
    QTest::newRow("35-character name, 25-character codes") << "20" << QString(35, 'N') << QString(25, 'S') << QString(25, 'T') << "V" << QString(35, 'N');
    // 35 + 5 = 40 characters: the name reads back cut to 35 while the sort and type fields after
    // it still read correctly, so each field keeps a fixed width.
    QTest::newRow("40-character name is cut, later fields stay") << "30" << QString(35, 'N') + "XXXXX" << "SC" << "TY" << "C" << QString(35, 'N');
    QTest::newRow("product row") << "WIDGET-20" << "BLUE WIDGET" << "12.50" << "KEY1" << "P" << "BLUE WIDGET";
}

void TestLabelFiles::recordListRoundTrip()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QFETCH(QString, sort);
    QFETCH(QString, type);
    QFETCH(QString, kind);
    QFETCH(QString, nameBack);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.LST");
    SaveRecordList(path, {{caption, name, sort, type, kind}});
    const QList<LabelRow> back = LoadRecordList(path);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0], (LabelRow{caption, nameBack, sort, type, kind}));
    // Every line is 110 characters whatever its values; the raw line written below is 21 + 88 + 1
    // = 110.
    QCOMPARE(RecordListLine({caption, name, sort, type, kind}).size(), 110);
}

void TestLabelFiles::recordListAppendsAndKeepsCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("b.LST");
    SaveRecordList(path, {{"1", "A", "", "", "C"}, {"2", "Łódź Trading €", "", "", "V"}});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // Each of the two rows ends in CR LF.
    QCOMPARE(bytes.count("\r\n"), 2);
    QVERIFY(bytes.contains(QStringLiteral("Łódź Trading €").toUtf8()));
    // Two loads of the same file give the same two rows each, so loading leaves the file as it
    // was.
    QList<LabelRow> twice = LoadRecordList(path) + LoadRecordList(path);
    QCOMPARE(twice.size(), 4);
    QCOMPARE(twice[3].name, QStringLiteral("Łódź Trading €"));
    QCOMPARE(twice[3].kind, QStringLiteral("V"));
    // A list written in Windows-1252 before still reads.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Written in Windows-1252, where 0xFC is ü and 0x80 is €; the name reads back decoded from
    // that code page.
    f.write(QByteArray("7").leftJustified(21) + QByteArray("M\xFCller \x80").leftJustified(88) + "C\r\n");
    f.close();
    QCOMPARE(LoadRecordList(path), (QList<LabelRow>{{"7", "Müller €", "", "", "C"}}));
    // A missing file throws LabelFileError instead of giving an empty list.
    QVERIFY_THROWS_EXCEPTION(LabelFileError, LoadRecordList(dir.filePath("missing.LST")));
}

void TestLabelFiles::exportLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("address");
    QTest::addColumn<QString>("line");
    QTest::newRow("name and lines") << " Acme " << QStringList{"1 Main St", "", "Springfield", "IL 62701"} << "Acme,1 Main St,Springfield,IL 62701";
    // The name slot stays as an empty field before the comma, while one-character and empty
    // address parts are dropped.
    QTest::newRow("one-character parts left out") << "A" << QStringList{"12 Elm", "X", "", ""} << ",12 Elm";
    // When no part has two characters the whole line is empty.
    QTest::newRow("nothing of two characters") << "A" << QStringList{"B", "", "", ""} << "";
    QTest::newRow("comma quoted") << "Smith, John" << QStringList{"", "", "", ""} << "\"Smith, John\"";
    QTest::newRow("quote doubled") << "Joe \"Big\" Co" << QStringList{"", "", "", ""} << "\"Joe \"\"Big\"\" Co\"";
    // A value starting with =, +, - or @ gets a leading apostrophe.
    QTest::newRow("formula start") << "=SUM(A1)" << QStringList{"+1 555", "-x-", "@home", ""} << "'=SUM(A1),'+1 555,'-x-,'@home";
    // 150 + 1 + 49 = 200: the line is cut at 200 characters, comma included.
    QTest::newRow("cut to 200") << QString(150, 'N') << QStringList{QString(100, 'A'), "", "", ""} << QString(150, 'N') + "," + QString(49, 'A');
}

void TestLabelFiles::exportLine()
{
    QFETCH(QString, name);
    QFETCH(QStringList, address);
    QFETCH(QString, line);
    QCOMPARE(AddressExportLine(name, {address[0], address[1], address[2], address[3]}), line);
}

// Only the row of kind C whose number is found in Customer is exported; the vendor row with the
// same number, the missing GONE and the product row give no line.
void TestLabelFiles::exportTakesFoundCustomersOnly()
{
    qvn::test::DataFolder data;
    Database db(data.engine());
    db.open();
    Table c(&db, "Customer");
    c.open();
    c.append();
    c.fieldByName("CustNo").setAsString("C1");
    c.fieldByName("CustName").setAsString("First Co");
    c.fieldByName("CustAdd1").setAsString("1 Road");
    c.post();
    const QStringList lines = AddressExportLines(
        db, {{"C1", "", "", "", "C"}, {"C1", "", "", "", "V"}, {"GONE", "", "", "", "C"}, {"P1", "", "", "", "P"}});
    QCOMPARE(lines, QStringList{"First Co,1 Road"});
}

namespace {
// The trailing spaces in the text values are kept, and layoutBytes checks them byte for byte.
TLabelLayoutRec sampleLayout()
{
    TLabelLayoutRec l;
    l.description = "Avery 5160";
    l.leftMargin = "56 ";
    l.topMargin = "150";
    l.columns = "3";
    l.rows = "10";
    l.width = "825 ";
    l.height = "300 ";
    l.fontName = "Arial";
    l.fontSize = 10;
    l.fontColor = 0x00FF0000; // blue
    l.fontStyle = 1;
    l.useShipping = true;
    l.useCompanyAddress = true;
    l.bitmapName = "/tmp/logo.bmp";
    l.printLine = true;
    l.lineWidth = "2";
    l.caption = "TO:";
    return l;
}
} // namespace

void TestLabelFiles::layoutBytes()
{
    // The record is 444 bytes, and each text is a length byte followed by its characters; the
    // description spans bytes 0 to 50, so the left margin starts at 51.
    const QByteArray b = EncodeLabelLayout(sampleLayout());
    QCOMPARE(b.size(), 444);
    QCOMPARE(b.mid(0, 11), QByteArray("\x0A" "Avery 5160"));
    QCOMPARE(b.mid(51, 4), QByteArray("\x03" "56 "));
    QCOMPARE(b.mid(55, 4), QByteArray("\x03" "150"));
    QCOMPARE(b.mid(59, 2), QByteArray("\x01" "3"));
    QCOMPARE(b.mid(61, 3), QByteArray("\x02" "10"));
    QCOMPARE(b.mid(64, 5), QByteArray("\x04" "825 "));
    QCOMPARE(b.mid(74, 6), QByteArray("\x05" "Arial"));
    // The font size and colour are stored as four little-endian bytes each.
    QCOMPARE(b.mid(108, 4), QByteArray("\x0A\0\0\0", 4));
    QCOMPARE(b.mid(112, 4), QByteArray("\0\0\xFF\0", 4));
    // Three one-byte flags follow; byte 118 is the return-address flag, as layoutReturnAddressOff
    // shows.
    QCOMPARE(b.mid(116, 3), QByteArray("\x01\x01\x01", 3));
    QCOMPARE(b.mid(119, 14), QByteArray("\x0D" "/tmp/logo.bmp"));
    // This byte is 1 here and becomes 0 when useCompanyAddress is off, even though printLine stays
    // true.
    QCOMPARE(b[426], '\x01');
    QCOMPARE(b.mid(427, 2), QByteArray("\x01" "2"));
    QCOMPARE(b.mid(431, 4), QByteArray("\x03" "TO:"));
    // The bitmap field runs from 119 for 256 bytes (one length byte, up to 255 characters), which
    // ends at 375; the 51 bytes from there to 426 are all zero here.
    QCOMPARE(b.mid(375, 51), QByteArray(51, '\0'));
}

void TestLabelFiles::layoutKeepsEveryCharacter()
{
    TLabelLayoutRec l = sampleLayout();
    l.description = QStringLiteral("Łódź Trading € sheet");
    l.bitmapName = QStringLiteral("/tmp/Łódź/logo.bmp");
    QCOMPARE(DecodeLabelLayout(EncodeLabelLayout(l)), l);
    // A text longer than its field's bytes is cut after a whole character.
    l.description = QString(49, 'x') + QStringLiteral("ź");
    // The description field has 50 bytes after its length byte; 49 x's plus ź do not fit, and ź is
    // dropped whole rather than split.
    QCOMPARE(DecodeLabelLayout(EncodeLabelLayout(l)).description, QString(49, 'x'));
    // A layout written in Windows-1252 still reads.
    QByteArray b = EncodeLabelLayout(sampleLayout());
    // Overwrites the length byte and the first six characters: 1 + 6 = 7 bytes.
    b.replace(0, 7, QByteArray("\x06M\xFCller"));
    QCOMPARE(DecodeLabelLayout(b).description, QStringLiteral("Müller"));
}

void TestLabelFiles::layoutReturnAddressOff()
{
    TLabelLayoutRec l = sampleLayout();
    l.useCompanyAddress = false;
    const QByteArray b = EncodeLabelLayout(l);
    QCOMPARE(b[118], '\0');
    // With the return address off, the bitmap name is stored as the single character " ".
    QCOMPARE(b.mid(119, 3), QByteArray("\x01 \0", 3));
    QCOMPARE(b[426], '\0');
}

void TestLabelFiles::layoutRoundTrip()
{
    QTemporaryDir dir;
    WriteLabelLayoutFile(dir.filePath("x.LBL"), sampleLayout());
    QCOMPARE(QFileInfo(dir.filePath("x.LBL")).size(), 444);
    QCOMPARE(ReadLabelLayoutFile(dir.filePath("x.LBL")), sampleLayout());
    const qvn::print::CanvasFont f = LayoutFont(sampleLayout());
    QCOMPARE(f.color, QColor(Qt::blue));
    // A style of 1 decodes as bold and not italic.
    QVERIFY(f.bold && !f.italic);
    TLabelLayoutRec back;
    SetLayoutFont(back, f);
    // SetLayoutFont writes back the same colour and style that LayoutFont read.
    QCOMPARE(back.fontColor, 0x00FF0000u);
    QCOMPARE(back.fontStyle, quint8(1));
}

void TestLabelFiles::layoutCraftedLengths()
{
    QByteArray b = EncodeLabelLayout(sampleLayout());
    b[59] = char(0xFF);  // columns: past its one character into rows
    b[119] = char(0xFF); // bitmap: 255 is its full size
    b[431] = char(200);  // caption: past the record's end
    // Lengths that overrun a field or the record are held to what the field can take, and input
    // shorter than 444 bytes still decodes.
    const TLabelLayoutRec l = DecodeLabelLayout(b.left(440)); // a short file too
    QCOMPARE(l.columns, QStringLiteral("3"));
    QCOMPARE(l.bitmapName.size(), 255);
    QCOMPARE(l.caption.size(), 10);
    // Empty input decodes to an empty layout instead of throwing.
    QCOMPARE(DecodeLabelLayout(QByteArray()).description, QString());
}

void TestLabelFiles::layoutBitmapUrlDropped()
{
    TLabelLayoutRec l = sampleLayout();
    l.bitmapName = "http://example.invalid/x.bmp";
    // A bitmap name that is a URL comes back as " ", the value a layout without a bitmap holds.
    QCOMPARE(DecodeLabelLayout(EncodeLabelLayout(l)).bitmapName, QStringLiteral(" "));
    QVERIFY(IsLocalBitmapName("C:\\logos\\a.bmp"));
    // A drive path counts as local, a UNC share path does not.
    QVERIFY(!IsLocalBitmapName("\\\\server\\share\\a.bmp"));
}

void TestLabelFiles::lastLabelRestoresAndMissing()
{
    QTemporaryDir start, elsewhere;
    // With no Lastlbl.DAT in the folder there is no last label.
    QCOMPARE(ReadLastLabel(start.path()), std::nullopt);
    const QString layout = elsewhere.filePath("sheet.LBL");
    WriteLabelLayoutFile(layout, sampleLayout());
    WriteLastLabel(start.path(), layout);
    // Lastlbl.DAT is always 256 bytes long.
    QCOMPARE(QFileInfo(start.filePath("Lastlbl.DAT")).size(), 256);
    QCOMPARE(*ReadLastLabel(start.path()), layout);
    QCOMPARE(ReadLabelLayoutFile(*ReadLastLabel(start.path())).description, QStringLiteral("Avery 5160"));
    // Lastlbl.DAT goes to the folder passed in, never to the layout's own folder.
    QVERIFY(!QFile::exists(elsewhere.filePath("Lastlbl.DAT")));
    QVERIFY_THROWS_EXCEPTION(LabelFileError, ReadLabelLayoutFile(elsewhere.filePath("gone.LBL")));
}

QTEST_GUILESS_MAIN(TestLabelFiles)
#include "tst_labelfiles.moc"
