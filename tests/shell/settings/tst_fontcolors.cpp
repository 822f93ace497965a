// The workstation's fonts and colours: start-up defaults, loading the twelve record files byte for byte, the
// background marker, the border colour, and the dialog's rules (refused header colour, picks that change the
// globals at once, Cancel that writes nothing, OK that writes every file).

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/ColorBox.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/common/StartFolder.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FontDialog.h"
#include "shell/settings/SFontOpts.h"
#include "support/CompanyFolder.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

using namespace qvn;
using namespace qvn::test;
using namespace qvn::ui;

namespace {

// A 48-byte record built by hand from the layout, independent of the encoder.
QByteArray rawRecord(const QByteArray &name, qint32 size, quint32 color, quint8 style)
{
    // Builds the on-disk layout: byte 0 holds the name length, the name starts at byte 1, the size
    // sits at bytes 36 to 39 and the colour at 40 to 43, each least significant byte first, the
    // style is byte 44, and every other byte stays zero. For example, size 12 gives byte 36 = 0x0C
    // and bytes 37 to 39 = 0.
    QByteArray b(48, '\0');
    b[0] = char(name.size());
    for (int i = 0; i < name.size(); ++i)
        b[1 + i] = name[i];
    for (int i = 0; i < 4; ++i) {
        b[36 + i] = char((quint32(size) >> (8 * i)) & 0xFF);
        b[40 + i] = char((color >> (8 * i)) & 0xFF);
    }
    b[44] = char(style);
    return b;
}

std::uint32_t rgb(int r, int g, int b)
{
    // Packs red into the low byte, green into the next and blue into the third, so rgb(200, 100,
    // 50) is 0x003264C8. The tests compare colours in this packed form.
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}

// The twelve record files in the same order as FontFileTable(). loadsEachFileIntoItsGlobal
// compares index i of both, so this order must match the table's.
const char *const kAllFiles[] = {"formfont.qvs", "capfont.qvs",  "compfont.qvs",   "custfont.qvs",
                                 "edfont.qvs",   "mgrfont.qvs",  "agfont.qvs",     "smgfont.qvs",
                                 "envpfont.qvs", "boxpfont.qvs", "shadepfont.qvs", "invpohead.qvs"};

} // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it. A *_data slot
// supplies rows to the test of the same name.
class TestFontColors : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultsWhenFilesAreMissing();
    void loadsEachFileIntoItsGlobal();
    void shortOrUnreadableFileKeepsTheDefault();
    void backgroundMarkerDecidesShowBackground();
    void borderColor_data();
    void borderColor();
    void savedFilesAreByteExactAndReloadTheSame();
    void colourRecordsKeepOnlyTheirColour();
    void failedWriteStopsThereAndKeepsHeaderGlobals();
    void backgroundOffMarker_data();
    void backgroundOffMarker();
    void fontRecordToQFontAndBack();

    void dialogShowsTheLoadedSettings();
    void dialogRefusesHeaderColourOfTheText();
    void dialogFontPickChangesGlobalEvenOnCancel();
    void dialogColourOnlyPickTakesOnlyTheColour();
    void dialogOkWritesEveryFileAndHeaderGlobals();
    void dialogArrowsAndPreview();
    void dialogHelp();

private:
    // Path of a file in the folder's uls subfolder, where the record files are read and written.
    QString uls(const QString &name) const { return m_dir->ulsPath(name); }
    // Created fresh in init and deleted in cleanup, so no record file carries over from one test
    // to the next.
    CompanyFolder *m_dir = nullptr;
};

void TestFontColors::init()
{
    // Pointing the StartFolder global at an empty folder makes load and save resolve their files
    // there, so each test starts with no record files and no marker.
    m_dir = new CompanyFolder(CompanyFolder::Uls);
    StartFolder = m_dir->path();
}

void TestFontColors::cleanup()
{
    // StartFolder is cleared before the folder is deleted, so it never names a removed path. The
    // window check then catches any dialog a test left open.
    StartFolder.clear();
    delete m_dir;
    m_dir = nullptr;
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestFontColors::defaultsWhenFilesAreMissing()
{
    // Both globals are set to junk first, so the checks below show that loading resets them even
    // when no file exists.
    BodyFont.name = QStringLiteral("junk");
    BoxColorRec.color = 0x123456;
    LoadFontsAndColors();

    FontRecord arial;
    arial.name = QStringLiteral("Arial");
    arial.size = 10;
    // Colour-only entries fall back to an empty FontRecord, and font entries fall back to Arial 10
    // with the other fields at their defaults.
    for (const FontFileEntry &e : FontFileTable()) {
        if (e.colorOnly)
            QCOMPARE(*e.record, FontRecord{});
        else
            QCOMPARE(*e.record, arial);
    }
    QCOMPARE(HeaderColor, kColorBtnFace);
    QCOMPARE(BorderIntensity, kDefaultBorderIntensity);
    // With no header file, the border is the button face colour scaled by the default intensity.
    QCOMPARE(BorderColor, ScaleColor(ColorToRGB(kColorBtnFace), quint8(kDefaultBorderIntensity)));
    QVERIFY(ShowBackground);
}

void TestFontColors::loadsEachFileIntoItsGlobal()
{
    // Every file gets a different record, so a swapped pair (edfont/mgrfont) would show.
    int n = 0;
    for (const char *file : kAllFiles) {
        ++n;
        // Mixed case on disk: the look-up does not care.
        const QString onDisk = n % 2 ? QString::fromLatin1(file).toUpper() : QString::fromLatin1(file);
        // File n gets name "Font<n>", size 6+n, colour rgb(n, 2n, 3n) and style n%16. For n = 3
        // that is Font3, 9, rgb(3,6,9), 3.
        writeAll(uls(onDisk), rawRecord("Font" + QByteArray::number(n), 6 + n, rgb(n, 2 * n, 3 * n), quint8(n % 16)));
    }
    LoadFontsAndColors();
    for (int i = 0; i < FontFileTable().size(); ++i) {
        const FontFileEntry &e = FontFileTable().at(i);
        QCOMPARE(QString::fromLatin1(e.fileName), QString::fromLatin1(kAllFiles[i]));
        const int k = i + 1;
        QCOMPARE(e.record->name, QStringLiteral("Font%1").arg(k));
        QCOMPARE(e.record->size, 6 + k);
        QCOMPARE(e.record->color, rgb(k, 2 * k, 3 * k));
        QCOMPARE(int(e.record->style), k % 16);
    }
    // The table maps these two crosswise: ManagerFont is stored in edfont.qvs and EditorFont in
    // mgrfont.qvs. These checks pin that pairing.
    QCOMPARE(&ManagerFont, FontFileTable().at(4).record); // edfont.qvs
    QCOMPARE(&EditorFont, FontFileTable().at(5).record);  // mgrfont.qvs
    // invpohead.qvs is file 12, so its colour rgb(12,24,36) becomes HeaderColor and its size field
    // 6+12 = 18 becomes BorderIntensity.
    QCOMPARE(HeaderColor, rgb(12, 24, 36));
    QCOMPARE(BorderIntensity, 18);
    QCOMPARE(BorderColor, ScaleColor(rgb(12, 24, 36), 18));
}

void TestFontColors::shortOrUnreadableFileKeepsTheDefault()
{
    // 20 bytes is less than one 48-byte record, so BodyFont, which comes from formfont.qvs, keeps
    // Arial 10.
    writeAll(uls(QStringLiteral("formfont.qvs")), rawRecord("Tiny", 0, 0xFF, 1).left(20));
    // At 40 bytes the header record is also short, so the header colour and intensity keep their
    // defaults.
    writeAll(uls(QStringLiteral("invpohead.qvs")), rawRecord("", 50, 0x00FF00, 0).left(40));
    // A longer file still holds a whole record: the record counts, the rest is ignored.
    writeAll(uls(QStringLiteral("capfont.qvs")), rawRecord("Long", 14, 0, 0) + QByteArray(10, 'x'));
    LoadFontsAndColors();
    QCOMPARE(BodyFont.name, QStringLiteral("Arial"));
    QCOMPARE(BodyFont.size, 10);
    QCOMPARE(HeaderColor, kColorBtnFace);
    QCOMPARE(BorderIntensity, kDefaultBorderIntensity);
    QCOMPARE(CaptionFont.name, QStringLiteral("Long"));
    QCOMPARE(CaptionFont.size, 14);
}

void TestFontColors::backgroundMarkerDecidesShowBackground()
{
    LoadFontsAndColors();
    QVERIFY(ShowBackground);
    // An empty marker file in the start folder turns the background off. It is written upper case,
    // so its name is matched without regard to case.
    writeAll(m_dir->filePath(QStringLiteral("BKGRD.QVS")), QByteArray());
    LoadFontsAndColors();
    QVERIFY(!ShowBackground);
    // The marker lies in the start folder, not in "uls".
    QFile::remove(m_dir->filePath(QStringLiteral("BKGRD.QVS")));
    writeAll(uls(QStringLiteral("bkgrd.qvs")), QByteArray());
    LoadFontsAndColors();
    QVERIFY(ShowBackground);
}

void TestFontColors::borderColor_data()
{
    // Colours travel as uint columns and are compared after a cast.
    QTest::addColumn<uint>("header");
    QTest::addColumn<int>("intensity");
    QTest::addColumn<uint>("expected");
    // Each channel is scaled by intensity/100: 200, 100 and 50 at 50 give 100, 50 and 25.
    QTest::newRow("50% of (200,100,50)") << uint(rgb(200, 100, 50)) << 50 << uint(rgb(100, 50, 25));
    QTest::newRow("100% keeps it") << uint(rgb(17, 34, 51)) << 100 << uint(rgb(17, 34, 51));
    QTest::newRow("0 gives black") << uint(rgb(255, 255, 255)) << 0 << uint(0);
    // Halves round to even: 1, 3 and 5 at 50 are 0.5, 1.5 and 2.5, which round to 0, 2 and 2.
    QTest::newRow("halves to even") << uint(rgb(1, 3, 5)) << 50 << uint(rgb(0, 2, 2));
    // The intensity is taken as one byte, so 300 becomes 44, and 100, 200 and 250 scale to 44, 88
    // and 110.
    QTest::newRow("low byte of 300 is 44") << uint(rgb(100, 200, 250)) << 300 << uint(rgb(44, 88, 110));
}

void TestFontColors::borderColor()
{
    QFETCH(uint, header);
    QFETCH(int, intensity);
    QFETCH(uint, expected);
    QCOMPARE(uint(ComputeBorderColor(header, intensity)), expected);
}

void TestFontColors::savedFilesAreByteExactAndReloadTheSame()
{
    LoadFontsAndColors();
    // BodyFont is saved to formfont.qvs. EnvelopeFont's 40-character name tests the cut to 32 on
    // save, and ShadeColorRec is a colour-only record in shadepfont.qvs.
    BodyFont = FontRecord{QStringLiteral("Courier New"), 12, rgb(0x33, 0x22, 0x11), FontBold | FontItalic};
    EnvelopeFont = FontRecord{QString(40, QLatin1Char('N')), 9, rgb(1, 2, 3), FontStrikeOut | FontUnderline};
    ShadeColorRec.color = rgb(9, 8, 7);
    // The arguments are the folders, the new header colour, the intensity, and false, which leaves
    // the background on.
    const FontColorSaveResult r = SaveFontsAndColors(DefaultFontColorFolders(), rgb(200, 100, 50), 50, false);
    QVERIFY2(r.ok, qPrintable(r.error));

    QCOMPARE(readAll(uls(QStringLiteral("formfont.qvs"))),
             rawRecord("Courier New", 12, rgb(0x33, 0x22, 0x11), FontBold | FontItalic));
    // The name is cut to its 32 positions.
    QCOMPARE(readAll(uls(QStringLiteral("envpfont.qvs"))),
             rawRecord(QByteArray(32, 'N'), 9, rgb(1, 2, 3), FontStrikeOut | FontUnderline));
    // The header file stores an empty name, the intensity in the size field, the header colour and
    // style 0.
    QCOMPARE(readAll(uls(QStringLiteral("invpohead.qvs"))), rawRecord("", 50, rgb(200, 100, 50), 0));
    // A colour-only record keeps only its colour; the name, size and style are written as empty or
    // zero.
    QCOMPARE(readAll(uls(QStringLiteral("shadepfont.qvs"))), rawRecord("", 0, rgb(9, 8, 7), 0));
    // An untouched font global is saved with its loaded default, Arial 10 in colour 0.
    QCOMPARE(readAll(uls(QStringLiteral("capfont.qvs"))), rawRecord("Arial", 10, 0, 0));
    for (const char *file : kAllFiles)
        QCOMPARE(readAll(uls(QString::fromLatin1(file))).size(), 48);

    // After a successful save the header globals take the new values, and the border becomes 50%
    // of (200,100,50), which is (100,50,25).
    QCOMPARE(HeaderColor, rgb(200, 100, 50));
    QCOMPARE(BorderIntensity, 50);
    QCOMPARE(BorderColor, rgb(100, 50, 25));

    // Reloaded, every global is what was saved.
    QList<FontRecord> before;
    for (const FontFileEntry &e : FontFileTable())
        before << *e.record;
    // Every record and HeaderColor are wiped, so only the reload can bring the saved values back.
    for (const FontFileEntry &e : FontFileTable())
        *e.record = FontRecord{};
    HeaderColor = 0;
    LoadFontsAndColors();
    for (int i = 0; i < FontFileTable().size(); ++i) {
        FontRecord expected = before.at(i);
        // The saved name was cut to 32 characters, so that is what the reload gives back.
        expected.name = expected.name.left(32);
        QCOMPARE(*FontFileTable().at(i).record, expected);
    }
    QCOMPARE(HeaderColor, rgb(200, 100, 50));
    QCOMPARE(BorderColor, rgb(100, 50, 25));

    // Saving what was loaded gives the same bytes again.
    QList<QByteArray> bytes;
    // The first save's bytes are kept, so the second save of the reloaded globals can be compared
    // byte for byte.
    for (const char *file : kAllFiles)
        bytes << readAll(uls(QString::fromLatin1(file)));
    QVERIFY(SaveFontsAndColors(DefaultFontColorFolders(), HeaderColor, BorderIntensity, false).ok);
    for (int i = 0; i < int(std::size(kAllFiles)); ++i)
        QCOMPARE(readAll(uls(QString::fromLatin1(kAllFiles[i]))), bytes.at(i));
}

void TestFontColors::colourRecordsKeepOnlyTheirColour()
{
    // A shipped box file may carry a name and size; only the colour is written back.
    writeAll(uls(QStringLiteral("boxpfont.qvs")), rawRecord("Arial", 10, rgb(1, 1, 1), 3));
    LoadFontsAndColors();
    QCOMPARE(BoxColorRec.name, QStringLiteral("Arial"));
    QVERIFY(SaveFontsAndColors(DefaultFontColorFolders(), HeaderColor, BorderIntensity, false).ok);
    QCOMPARE(readAll(uls(QStringLiteral("boxpfont.qvs"))), rawRecord("", 0, rgb(1, 1, 1), 0));
}

void TestFontColors::failedWriteStopsThereAndKeepsHeaderGlobals()
{
    LoadFontsAndColors();
    // edfont.qvs cannot be replaced: a folder stands in its place.
    QVERIFY(QDir(m_dir->path() + QStringLiteral("/uls")).mkdir(QStringLiteral("edfont.qvs")));
    const std::uint32_t oldHeader = HeaderColor;
    const std::uint32_t oldBorder = BorderColor;
    // The save is tried with a new header colour and intensity, and it must report failure.
    const FontColorSaveResult r = SaveFontsAndColors(DefaultFontColorFolders(), rgb(10, 20, 30), 40, false);
    QVERIFY(!r.ok);
    QCOMPARE(r.failedFile, QStringLiteral("edfont.qvs"));
    QVERIFY(!r.error.isEmpty());
    // The four files before edfont.qvs are written before the failure.
    for (const char *file : {"formfont.qvs", "capfont.qvs", "compfont.qvs", "custfont.qvs"})
        QVERIFY2(QFile::exists(uls(QString::fromLatin1(file))), file);
    // Nothing after the failing file is written, including invpohead.qvs, which is last. So the
    // header globals keep their old values.
    for (const char *file : {"mgrfont.qvs", "agfont.qvs", "invpohead.qvs"})
        QVERIFY2(!QFile::exists(uls(QString::fromLatin1(file))), file);
    QCOMPARE(HeaderColor, oldHeader);
    QCOMPARE(BorderColor, oldBorder);
    QCOMPARE(BorderIntensity, kDefaultBorderIntensity);
}

void TestFontColors::backgroundOffMarker_data()
{
    QTest::addColumn<bool>("withSource");
    // When formfont.fnt exists in the start folder, the background-off marker is written as a copy
    // of it; otherwise the marker is empty.
    QTest::newRow("copy of formfont.fnt") << true;
    QTest::newRow("no formfont.fnt") << false;
}

void TestFontColors::backgroundOffMarker()
{
    QFETCH(bool, withSource);
    const QByteArray source = rawRecord("Arial", 10, 0, 0);
    if (withSource)
        writeAll(m_dir->filePath(QStringLiteral("formfont.fnt")), source);
    // Marker content that was there before, which the save is expected to replace.
    writeAll(m_dir->filePath(QStringLiteral("bkgrd.qvs")), "old");
    LoadFontsAndColors();
    QVERIFY(!ShowBackground);

    // true asks for the background to be off. The marker is rewritten and ShowBackground stays
    // false.
    QVERIFY(SaveFontsAndColors(DefaultFontColorFolders(), HeaderColor, BorderIntensity, true).ok);
    QVERIFY(!ShowBackground);
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("bkgrd.qvs"))));
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("bkgrd.qvs"))), withSource ? source : QByteArray());
    // The choice holds at the next start.
    LoadFontsAndColors();
    QVERIFY(!ShowBackground);

    // false removes the marker and turns the background back on.
    QVERIFY(SaveFontsAndColors(DefaultFontColorFolders(), HeaderColor, BorderIntensity, false).ok);
    QVERIFY(ShowBackground);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("bkgrd.qvs"))));
    LoadFontsAndColors();
    QVERIFY(ShowBackground);
}

void TestFontColors::fontRecordToQFontAndBack()
{
    // The style bits map one for one to QFont's bold, italic, underline and strikeout.
    const FontRecord rec{QStringLiteral("Times New Roman"), 14, rgb(1, 2, 3), FontBold | FontUnderline};
    const QFont f = FontFromRecord(rec);
    QCOMPARE(f.family(), QStringLiteral("Times New Roman"));
    QCOMPARE(f.pointSize(), 14);
    QVERIFY(f.bold());
    QVERIFY(!f.italic());
    QVERIFY(f.underline());
    QVERIFY(!f.strikeOut());
    FontRecord back;
    // SetRecordFont fills a record from a QFont plus a colour, so the round trip gives back the
    // starting record.
    SetRecordFont(&back, f, rec.color);
    QCOMPARE(back, rec);
    QCOMPARE(ColorToQColor(rgb(1, 2, 3)), QColor(1, 2, 3));
    // kColorBtnFace resolves to the application palette's Button colour.
    QCOMPARE(ColorToRGB(kColorBtnFace), RGBFromQColor(QGuiApplication::palette().color(QPalette::Button)));
}

// ---------------------------------------------------------------------------------------------------------------

void TestFontColors::dialogShowsTheLoadedSettings()
{
    // Blue italic Courier New for agfont, a header colour at intensity 30, and a background-off
    // marker, for the dialog to show.
    writeAll(uls(QStringLiteral("agfont.qvs")), rawRecord("Courier New", 11, rgb(0, 0, 255), FontItalic));
    writeAll(uls(QStringLiteral("invpohead.qvs")), rawRecord("", 30, rgb(200, 100, 50), 0));
    writeAll(m_dir->filePath(QStringLiteral("bkgrd.qvs")), QByteArray());
    LoadFontsAndColors(); // the program start's load
    // The dialog is built after the load and shows the globals as they stand.
    TSFontOpts dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("System Fonts and Colors"));
    QCOMPARE(AgingFont.name, QStringLiteral("Courier New"));

    DialogScript script;
    // The handler runs while the dialog is modal, and its return value closes it. mrOk means every
    // check passed, and mrAbort marks a mismatch.
    script.onModal<TSFontOpts>([&](TSFontOpts *d) {
        auto *ag = d->findChild<QLabel *>(QStringLiteral("AgFontLbl"));
        if (!ag)
            return int(mrNone);
        const QFont f = ag->font();
        const bool fontOk = f.family() == QStringLiteral("Courier New") && f.pointSize() == 11 && f.italic();
        const bool colourOk = ag->palette().color(QPalette::WindowText) == QColor(0, 0, 255);
        const bool headerOk = d->ColorBox1->selected() == rgb(200, 100, 50) &&
                              d->Shape1->brushColor() == rgb(200, 100, 50) && d->Shape1->penColor() == rgb(60, 30, 15);
        const bool restOk = d->IntensityLbl->text() == QStringLiteral("30") && d->UpDown1->value() == 30 &&
                            d->BkgrdCB->isChecked();
        return fontOk && colourOk && headerOk && restOk ? int(mrOk) : int(mrAbort);
    });
    QCOMPARE(ShowModal(&dlg), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
}

void TestFontColors::dialogRefusesHeaderColourOfTheText()
{
    LoadFontsAndColors(); // the program start's load
    TSFontOpts dlg;
    // The sample text colour, which is refused as the header colour.
    const std::uint32_t text = dlg.sampleTextColor();
    DialogScript script;
    // Message boxes shown during the script are answered with OK.
    script.autoOk();
    script.onModal<TSFontOpts>([&](TSFontOpts *d) {
        d->ColorBox1->setSelected(text);
        d->ColorBox1Change();
        // OK with the refused colour shows the message, leaves the dialog open with no result, and
        // puts the button face colour back in the box and the preview.
        d->OkBtn->click();
        const bool stayedOpen = d->isVisible() && d->result() == mrNone;
        const bool reset = d->ColorBox1->selected() == kColorBtnFace && d->Shape1->brushColor() == kColorBtnFace;
        return stayedOpen && reset ? int(mrCancel) : int(mrAbort);
    });
    QCOMPARE(ShowModal(&dlg), int(mrCancel));
    QCOMPARE(script.messageTexts(), QStringList{QString::fromLatin1(kUnreadableHeaderColorText)});
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The uls folder stays empty, because the refused OK and the Cancel save nothing.
    QCOMPARE(QDir(m_dir->path() + QStringLiteral("/uls")).entryList(QDir::Files), QStringList());
    QCOMPARE(HeaderColor, kColorBtnFace);
    // When the text colour is black, the refused case is one that HeaderColorHidesText reports for
    // black against the window text.
    if (text == kColorBlack)
        QVERIFY(HeaderColorHidesText(kColorBlack, kColorWindowText));
}

void TestFontColors::dialogFontPickChangesGlobalEvenOnCancel()
{
    LoadFontsAndColors(); // the program start's load
    TSFontOpts dlg;
    DialogScript script;
    script.onModal<TSFontOpts>([&](TSFontOpts *d) {
        DialogScript inner;
        // The inner script handles the font dialog opened by FormFontBtn. It first checks that the
        // dialog is preset from BodyFont's Arial 10.
        inner.onModal<TFontDialog>([](TFontDialog *fd) {
            // Preset from the record.
            if (fd->FontName->currentText() != QStringLiteral("Arial") || fd->FontSize->value() != 10)
                return int(mrCancel);
            fd->FontName->setCurrentText(QStringLiteral("Liberation Serif"));
            fd->FontSize->setValue(13);
            fd->BoldCB->setChecked(true);
            fd->FontColor->setSelected(rgb(0, 128, 0));
            fd->OkBtn->click();
            // FormResult takes the result the dialog set itself through the OkBtn click.
            return DialogScript::FormResult;
        });
        d->findChild<QPushButton *>(QStringLiteral("FormFontBtn"))->click();
        const bool used = inner.isClean();
        d->CancelBtn->click();
        return used ? DialogScript::FormResult : int(mrAbort);
    });
    QCOMPARE(ShowModal(&dlg), int(mrCancel));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // The pick changed BodyFont at once, and Cancel on the outer dialog does not undo it. Cancel
    // also does not write formfont.qvs.
    QCOMPARE(BodyFont, (FontRecord{QStringLiteral("Liberation Serif"), 13, rgb(0, 128, 0), FontBold}));
    QVERIFY(!QFile::exists(uls(QStringLiteral("formfont.qvs"))));
    // The sample label follows the pick in both font and colour.
    auto *lbl = dlg.findChild<QLabel *>(QStringLiteral("FormFontLbl"));
    QCOMPARE(lbl->font().family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(lbl->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

void TestFontColors::dialogColourOnlyPickTakesOnlyTheColour()
{
    LoadFontsAndColors(); // the program start's load
    TSFontOpts dlg;
    DialogScript script;
    // The handlers are used in order: the first answers PickFont(9) and the second answers
    // PickFont(10).
    script.onModal<TFontDialog>([](TFontDialog *fd) {
        fd->FontName->setCurrentText(QStringLiteral("Courier New"));
        fd->FontColor->setSelected(rgb(255, 0, 0));
        return int(mrOk);
    });
    script.onModal<TFontDialog>([](TFontDialog *fd) {
        fd->FontColor->setSelected(rgb(0, 0, 255));
        return int(mrCancel);
    });
    // Index 9 is boxpfont.qvs and index 10 is shadepfont.qvs in the table order.
    dlg.PickFont(9);  // Box Color
    dlg.PickFont(10); // Shading, cancelled
    QVN_VERIFY_DIALOG_SCRIPT(script);
    // A colour-only pick keeps just the colour; the Courier New name chosen in the dialog is
    // dropped.
    QCOMPARE(BoxColorRec, ColorOnlyRecord(rgb(255, 0, 0)));
    // The cancelled pick leaves shading at its default, a colour-only black record.
    QCOMPARE(ShadeColorRec, ColorOnlyRecord(kColorBlack));
    QCOMPARE(dlg.FontSamples.at(9)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

void TestFontColors::dialogOkWritesEveryFileAndHeaderGlobals()
{
    // With formfont.fnt present, the background-off marker will be a copy of it.
    writeAll(m_dir->filePath(QStringLiteral("formfont.fnt")), rawRecord("Arial", 10, 0, 0));
    LoadFontsAndColors(); // the program start's load
    TSFontOpts dlg;
    DialogScript script;
    script.onModal<TSFontOpts>([&](TSFontOpts *d) {
        // The header colour, intensity 50 and background off are set, then OK writes everything.
        d->ColorBox1->setSelected(rgb(200, 100, 50));
        d->ColorBox1Change();
        d->UpDown1->setValue(50);
        d->BkgrdCB->setChecked(true);
        d->OkBtn->click();
        return DialogScript::FormResult;
    });
    QCOMPARE(ShowModal(&dlg), int(mrOk));
    QVN_VERIFY_DIALOG_SCRIPT(script);
    for (const char *file : kAllFiles)
        QCOMPARE(readAll(uls(QString::fromLatin1(file))).size(), 48);
    QCOMPARE(readAll(uls(QStringLiteral("invpohead.qvs"))), rawRecord("", 50, rgb(200, 100, 50), 0));
    QCOMPARE(HeaderColor, rgb(200, 100, 50));
    QCOMPARE(BorderColor, rgb(100, 50, 25));
    QCOMPARE(BorderIntensity, 50);
    // Ticking the box turned the background off and created the marker in the start folder.
    QVERIFY(!ShowBackground);
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("bkgrd.qvs"))));

    // A frame shape shown afterwards takes the new colours.
    FrameShape shape;
    // applyHeaderColors reads the HeaderColor and BorderColor globals that the OK just set.
    shape.applyHeaderColors();
    QCOMPARE(shape.brushColor(), rgb(200, 100, 50));
    QCOMPARE(shape.penColor(), rgb(100, 50, 25));
}

void TestFontColors::dialogArrowsAndPreview()
{
    LoadFontsAndColors(); // the program start's load
    TSFontOpts dlg;
    dlg.ColorBox1->setSelected(rgb(200, 100, 50));
    dlg.ColorBox1Change();
    // Right after a colour change, the outline uses the default intensity.
    QCOMPARE(dlg.Shape1->penColor(), ScaleColor(rgb(200, 100, 50), kDefaultBorderIntensity));
    dlg.UpDown1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(dlg.IntensityLbl->text(), QStringLiteral("15"));
    dlg.UpDown1->setValue(100);
    // 100 is the top: one more step still shows 100, and the pen equals the header colour.
    dlg.UpDown1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(dlg.IntensityLbl->text(), QStringLiteral("100"));
    QCOMPARE(dlg.Shape1->penColor(), rgb(200, 100, 50));
    dlg.UpDown1->setValue(50);
    // At 50 the outline is half of (200,100,50), which is (100,50,25).
    QCOMPARE(dlg.Shape1->penColor(), rgb(100, 50, 25));
    // A colour chosen next is outlined at intensity 10, whatever the arrows show.
    dlg.ColorBox1->setSelected(rgb(40, 80, 120));
    dlg.ColorBox1Change();
    QCOMPARE(dlg.IntensityLbl->text(), QStringLiteral("50"));
    QCOMPARE(dlg.Shape1->penColor(), ScaleColor(rgb(40, 80, 120), 10));
    // Nothing reaches the globals before OK.
    QCOMPARE(HeaderColor, kColorBtnFace);
    QCOMPARE(BorderIntensity, kDefaultBorderIntensity);
}

void TestFontColors::dialogHelp()
{
    LoadFontsAndColors(); // the program start's load
    TSFontOpts dlg;
    DialogScript script;
    script.autoOk();
    // With no help installed, the Help button shows an information message naming the Fonts/Colors
    // topic.
    dlg.HelpBtn->click();
    QCOMPARE(script.messageTexts(),
             QStringList{QStringLiteral("Help is not installed on this computer. Topic: Fonts/Colors")});
    QCOMPARE(script.messages().at(0).type, MsgType::Information);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestFontColors)
#include "tst_fontcolors.moc"
