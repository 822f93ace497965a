// The workstation's forms options: the start-up load and its messages, both records saved and reloaded byte for
// byte through the dialog, every box landing at its offset with the defaults of blank boxes, the separator-line
// switch kept, a logo that only "&Ok" saves, a failed write that leaves the old file whole, rights, help.

#include "app/MainForm.h"
#include "platform/files/AtomicFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Session.h"
#include "shell/common/StartFolder.h"
#include "shell/settings/FormOpts1.h"
#include "shell/settings/FormsOptions.h"
#include "shell/settings/SFontOpts.h"
#include "support/CompanyFolder.h"
#include "support/RecordBytes.h"
#include "support/TestFiles.h"
#include "support/WindowChecks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace qvn;
using namespace qvn::test;
using namespace qvn::ui;

namespace {

// Settings every box can show as they are, flags and letters mixed so that a box bound to the wrong field shows.
FormsRecords storedRecords()
{
    // Flags that a box stores as a raw byte are set true here, so an unticked box bound to one of
    // them would show up as a changed byte on save; any field not set keeps its value from a
    // default-made record.
    FormsRecords r;
    FormSettingsRecord &f = r.forms;
    f.verticalLines = true;
    f.lineWidths = QStringLiteral("2");
    f.boxAroundInvoices = true;
    f.useShading = true;
    f.salesMessage = true;
    f.moveDownTotals = true;
    f.boxTop = QStringLiteral("12");
    f.topMargin = QStringLiteral("05");
    f.leftMargin = QStringLiteral("3 "); // a masked box's blank is kept as stored
    f.logoPath = QStringLiteral("/srv/logo.bmp");
    f.shadingLineStyle = QStringLiteral("L");
    f.shadingLineSpacing = QStringLiteral("6");
    f.moveAddressesRight = QStringLiteral("15");
    f.dontPrintCompanyAddress = QStringLiteral("Y");
    f.maxLines = QStringLiteral("20");
    f.invoiceCaption = QStringLiteral("INVOICE");
    f.statementCaption = QStringLiteral("STATEMENT");
    f.packingSlipCaption = QStringLiteral("PACKING SLIP");
    f.fileCopyCaption = QStringLiteral("FILE COPY");
    f.productCodeHeading = QStringLiteral("Code");
    f.quantityHeading = QStringLiteral("Qty");
    f.descriptionHeading = QStringLiteral("Description of goods");
    f.unitCostHeading = QStringLiteral("Price");
    f.extensionHeading = QStringLiteral("Amount");
    f.statementNote = QStringLiteral("Thank you for your business");
    f.shippingCaption = QStringLiteral("Ship To:");
    f.showPrinterDialog = QStringLiteral("N");
    f.poPrintProductCodes = QStringLiteral("Y");
    f.defaultQuantity = QStringLiteral("1.5");
    f.envelopeLineSpacing = QStringLiteral("90");
    f.envelopeLeftMargin = QStringLiteral("120");
    f.envelopeTopMargin = QStringLiteral("1250");
    f.envelopeSendAddressLeft = QStringLiteral("1450");
    f.envelopeLandscape = QStringLiteral("P");
    f.envelopeUseShipTo = QStringLiteral("S");
    f.newInvoiceToLabelQueue = QStringLiteral("Y");
    f.batchPrintToLabelQueue = QStringLiteral("N");
    f.invoiceCopies = QStringLiteral("2");
    f.envelopeReturnAddress = QStringLiteral("Y");
    f.packingSlip = true;
    f.printDuplicate = true;
    f.receiptPrinterMode = QStringLiteral("N");
    // The separator-line switch, which no box shows; savedAndReloadedByteExactThroughTheDialog
    // finds it at offset 766 as shortText("Y", 1) and expects the dialog to write it back
    // unchanged.
    f.textSeparatorLines = QStringLiteral("Y");

    // The purchase order record, written to "POforms1.qvs"; its encoding is 194 bytes long,
    // against 770 for the forms record.
    POFormSettingsRecord &p = r.po;
    p.autoReceive = true;
    p.newPOPrintFlag = QStringLiteral("N");
    p.newPOToLabelQueue = true;
    p.fileDuplicateCopy = true;
    p.copies = QStringLiteral("3");
    p.signatureLine1 = QStringLiteral("Authorised by ____________");
    p.signatureLine2 = QStringLiteral("Received by");
    p.poCaption = QStringLiteral("PURCHASE ORDER");
    p.printInvoiceQtyTotal = QStringLiteral("Y");
    p.printPOQtyTotal = QStringLiteral("N");
    p.skipLineBetweenItems = QStringLiteral("Y");
    return r;
}

// Returns FormResult instead of a fixed code, so the script records whatever result the Ok click
// left on the dialog; callers then compare that result with mrOk.
int pressOk(TFormOpts1 *d)
{
    d->OkBtn->click();
    return DialogScript::FormResult;
}

} // namespace

// Each slot runs between init and cleanup, and each "_data" slot feeds its rows to the slot of the
// same name; every test works on the globals FormSettings, POFormSettings, FormOpts1 and
// StartFolder.
class TestFormsOptions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadAtStart_data();
    void loadAtStart();
    void savedAndReloadedByteExactThroughTheDialog();
    void boxToRecord_data();
    void boxToRecord();
    void openingWithoutFilesShowsEmptyBoxes();
    void logoOnlyOkSaves();
    void failedWriteLeavesTheOldFileWhole_data();
    void failedWriteLeavesTheOldFileWhole();
    void tabsAndHelp_data();
    void tabsAndHelp();
    void fontSettingsAndMenuItem();

private:
    // Path of a file inside the company folder's "uls" folder, where both record files are read
    // and written.
    QString uls(const QString &name) const { return m_dir->ulsPath(name); }
    // Replaces both record files with the encoded records; tests call this before
    // LoadFormsOptionsAtStart so the load finds them.
    void writeRecords(const FormsRecords &r)
    {
        writeAll(uls(QStringLiteral("forms1.qvs")), r.forms.encode());
        writeAll(uls(QStringLiteral("POforms1.qvs")), r.po.encode());
    }
    // Owned by the test: made fresh in init and deleted in cleanup, so files from one row never
    // reach the next.
    CompanyFolder *m_dir = nullptr;
};

void TestFormsOptions::init()
{
    // StartFolder is pointed at the fresh folder so the start's load and the dialog's save use it;
    // the two globals are reset so a row expecting empty records is not fooled by an earlier test.
    m_dir = new CompanyFolder(CompanyFolder::Uls);
    StartFolder = m_dir->path();
    SecurityLevel = QStringLiteral("123");
    FormSettings = {};
    POFormSettings = {};
}

void TestFormsOptions::cleanup()
{
    // The rename hook is cleared first so a failing hook from failedWriteLeavesTheOldFileWhole
    // cannot break a later write. FormOpts1 is reset because tests point it at a dialog on their
    // own stack, which no longer exists here.
    qvn::testing::setBeforeRenameHook({});
    FormOpts1 = nullptr;
    SecurityLevel.clear();
    StartFolder.clear();
    delete m_dir;
    m_dir = nullptr;
    // Checked last, after the folder is gone, so any dialog or message box a test left open fails
    // that test.
    qvn::test::verifyNoTopLevelWindowsLeft();
}

void TestFormsOptions::loadAtStart_data()
{
    // Any other negative value would write nothing, the same as missing.
    QTest::addColumn<int>("formsBytes"); // -1 missing, -2 a folder in its place
    QTest::addColumn<int>("poBytes");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("formsLoaded");
    QTest::addColumn<bool>("poLoaded");
    // Expected texts are only substrings of the shown messages, compared in order.
    const QString noForms = QString::fromLatin1(kFormsNotFoundText);
    const QString noPO = QString::fromLatin1(kPOFormsNotFoundText);
    const QString readError = QString::fromLatin1(kFormsReadErrorText);
    // 770 and 194 are exactly one encoded record each, so both files load and no message is shown.
    QTest::newRow("both there") << 770 << 194 << QStringList() << true << true;
    // Extra bytes after the record are ignored: 800 gives the 770-byte record plus 30 padding
    // bytes, 200 gives 194 plus 6.
    QTest::newRow("longer files: one record each") << 800 << 200 << QStringList() << true << true;
    QTest::newRow("both missing") << -1 << -1 << QStringList{noForms, noPO} << false << false;
    // 500 bytes is short of 770, so the forms record is not loaded while the PO file, being whole,
    // still is; each file succeeds or fails on its own.
    QTest::newRow("forms file short") << 500 << 194 << QStringList{readError} << false << true;
    QTest::newRow("forms file unreadable") << -2 << 194 << QStringList{readError} << false << true;
    // The PO file's message names how many bytes it holds against the 194 it needs.
    QTest::newRow("PO file short") << 770 << 100 << QStringList{"holds 100 of its 194 bytes"} << true << false;
    QTest::newRow("PO file unreadable") << 770 << -2 << QStringList{"cannot be read"} << true << false;
}

void TestFormsOptions::loadAtStart()
{
    QFETCH(int, formsBytes);
    QFETCH(int, poBytes);
    QFETCH(QStringList, messages);
    QFETCH(bool, formsLoaded);
    QFETCH(bool, poLoaded);
    const FormsRecords stored = storedRecords();
    // With -2 a folder takes the file's name, so the path exists but cannot be read as a file.
    // Otherwise the record is padded with 64 'x' bytes and cut to the size asked for; 64 covers
    // the largest padding used (30), and a size under the record's length gives a truncated
    // record.
    auto lay = [&](const char *name, const QByteArray &record, int bytes) {
        if (bytes == -2)
            QVERIFY(QDir(m_dir->ulsPath()).mkdir(QString::fromLatin1(name)));
        else if (bytes >= 0)
            writeAll(uls(QString::fromLatin1(name)), (record + QByteArray(64, 'x')).left(bytes));
    };
    lay("forms1.qvs", stored.forms.encode(), formsBytes);
    lay("POforms1.qvs", stored.po.encode(), poBytes);
    // Stale values prove the load replaces the globals: a file that fails leaves an empty record,
    // not the old value, as the comparisons at the end show.
    FormSettings.boxTop = QStringLiteral("stale");
    POFormSettings.poCaption = QStringLiteral("stale");

    DialogScript script;
    // Answers every message box, so the start's load does not wait on a note.
    script.autoOk();
    LoadFormsOptionsAtStart();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    const QStringList shown = script.messageTexts();
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(shown.at(i).contains(messages.at(i)), qPrintable(shown.at(i)));
    // Each note is a custom box captioned with the application title, whichever file it is about.
    for (const RecordedMessage &m : script.messages()) {
        QCOMPARE(m.type, MsgType::Custom);
        QCOMPARE(m.caption, applicationTitle());
    }
    QCOMPARE(FormSettings, formsLoaded ? stored.forms : FormSettingsRecord{});
    QCOMPARE(POFormSettings, poLoaded ? stored.po : POFormSettingsRecord{});
}

void TestFormsOptions::savedAndReloadedByteExactThroughTheDialog()
{
    const FormsRecords stored = storedRecords();
    writeRecords(stored);
    const QByteArray forms = readAll(uls(QStringLiteral("forms1.qvs")));
    const QByteArray po = readAll(uls(QStringLiteral("POforms1.qvs")));
    // shortText(s, n) spans n + 1 bytes, as this 2-byte slice and the 251-byte logo slice in
    // logoOnlyOkSaves show; so the offsets in boxToRecord_data step by width plus one, e.g. Box
    // Top at 12 with width 2 ends where Top Margin starts, at 15.
    QCOMPARE(forms.mid(766, 2), shortText("Y", 1));

    // Both rounds compare against the bytes first written, so a byte changed by the first save
    // would also fail the second round, which loads the file the first round wrote.
    for (int round = 0; round < 2; ++round) {
        // Each round is a program start: the start loads the files, the dialog is made later.
        LoadFormsOptionsAtStart();
        // ShowFormsOptions uses the dialog through the FormOpts1 global; it is reset at the end of
        // the round, before the dialog is destroyed.
        TFormOpts1 dlg;
        FormOpts1 = &dlg;
        QCOMPARE(FormSettings, stored.forms);
        DialogScript script;
        // The handler runs when the dialog is shown modally; the Ok press saves both files
        // unchanged.
        script.onModal<TFormOpts1>(pressOk);
        ShowFormsOptions();
        QVN_VERIFY_DIALOG_SCRIPT(script);
        QCOMPARE(script.forms().at(0).result, int(mrOk));
        // The separator-line switch, which no box shows, is saved as it was.
        QCOMPARE(readAll(uls(QStringLiteral("forms1.qvs"))), forms);
        QCOMPARE(readAll(uls(QStringLiteral("POforms1.qvs"))), po);
        QCOMPARE(FormSettings, stored.forms);
        QCOMPARE(POFormSettings, stored.po);
        FormOpts1 = nullptr;
    }
}

void TestFormsOptions::boxToRecord_data()
{
    // The object name of the widget, looked up with findChild inside the dialog.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("input"); // check boxes: "tick"; the line style list: its item
    QTest::addColumn<bool>("po");       // the field is in "POforms1.qvs"
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    // Some flags are stored as a raw byte 1, others as a one-letter shortText "Y" or "N"; the rows
    // check each field in its own form.
    const QByteArray on("\x01", 1);
    QTest::newRow("Vertical Lines") << "VertLinesCB" << "tick" << false << 0 << on;
    QTest::newRow("Horizontal Lines") << "HorzLinesCB" << "tick" << false << 1 << on;
    QTest::newRow("Line Widths") << "LineWidthEd" << "3" << false << 2 << shortText("3", 1);
    // A blank box is saved with its default: Line Widths gets "1", while Top Margin and PO copies
    // (rows below) are saved blank.
    QTest::newRow("Line Widths blank") << "LineWidthEd" << "" << false << 2 << shortText("1", 1);
    QTest::newRow("Box around statements") << "BoxStmtCB" << "tick" << false << 4 << on;
    QTest::newRow("Box around invoices") << "BoxInvCB" << "tick" << false << 5 << on;
    QTest::newRow("Customer Aging") << "AgingCB" << "tick" << false << 6 << on;
    QTest::newRow("Use Shading") << "ShadingCB" << "tick" << false << 7 << on;
    QTest::newRow("Letterhead Style") << "LetterheadCB" << "tick" << false << 8 << on;
    QTest::newRow("Sales Message") << "SalesMsgCB" << "tick" << false << 9 << on;
    QTest::newRow("Print Product Codes on Invoices") << "InvProdCodesCB" << "tick" << false << 10 << on;
    QTest::newRow("Move down totals") << "MoveTotalsCB" << "tick" << false << 11 << on;
    QTest::newRow("Box Top") << "BoxTopEd" << "8" << false << 12 << shortText("8", 2);
    QTest::newRow("Box Top blank") << "BoxTopEd" << "" << false << 12 << shortText("10", 2);
    QTest::newRow("Top Margin") << "TopMarginEd" << "04" << false << 15 << shortText("04", 2);
    // Blank stays blank here, unlike Box Top just above, which falls back to "10".
    QTest::newRow("Top Margin has no default") << "TopMarginEd" << "" << false << 15 << shortText("", 2);
    QTest::newRow("Left Margin") << "LeftMarginEd" << "7" << false << 18 << shortText("7", 2);
    QTest::newRow("Print bitmap logo") << "BitmapCB" << "tick" << false << 21 << on;
    QTest::newRow("Line Style solid") << "LineStyleCB" << "solid" << false << 273 << shortText("L", 1);
    QTest::newRow("Line Style dots") << "LineStyleCB" << "dots" << false << 273 << shortText("D", 1);
    QTest::newRow("shading spacing") << "ShadeSpacingEd" << "12" << false << 275 << shortText("12", 2);
    // Spaces are trimmed before the default applies: " " gives "8" and " 7" gives "7"; the same
    // holds for the address move, where " 5 " gives "5" and blank gives "0".
    QTest::newRow("shading spacing blank") << "ShadeSpacingEd" << " " << false << 275 << shortText("8", 2);
    QTest::newRow("shading spacing trimmed") << "ShadeSpacingEd" << " 7" << false << 275 << shortText("7", 2);
    QTest::newRow("move addresses") << "MoveAddrEd" << "125" << false << 278 << shortText("125", 10);
    QTest::newRow("move addresses blank") << "MoveAddrEd" << "" << false << 278 << shortText("0", 10);
    QTest::newRow("move addresses trimmed") << "MoveAddrEd" << " 5 " << false << 278 << shortText("5", 10);
    QTest::newRow("no company address") << "NoCompanyCB" << "tick" << false << 289 << shortText("Y", 1);
    // An empty input unticks the box, which saves the opposite letter; the envelope rows below use
    // "P" for portrait and "N" for the billing address.
    QTest::newRow("company address") << "NoCompanyCB" << "" << false << 289 << shortText("N", 1);
    QTest::newRow("Max Lines") << "MaxLinesEd" << "25" << false << 291 << shortText("25", 2);
    QTest::newRow("Max Lines blank") << "MaxLinesEd" << "" << false << 291 << shortText("10", 2);
    // Captions keep their blanks as typed, unlike the numeric boxes.
    QTest::newRow("Invoices caption as typed") << "InvCaptionEd" << " INVOICE " << false << 294 << shortText(" INVOICE ", 25);
    QTest::newRow("Statements caption") << "StmtCaptionEd" << "STATEMENT" << false << 320 << shortText("STATEMENT", 25);
    QTest::newRow("Packing Slip caption") << "PackCaptionEd" << "SLIP" << false << 346 << shortText("SLIP", 25);
    QTest::newRow("File copy caption") << "FileCaptionEd" << "COPY" << false << 372 << shortText("COPY", 25);
    QTest::newRow("Product Code heading") << "ProdCodeHdEd" << "Item" << false << 398 << shortText("Item", 15);
    QTest::newRow("Quantity heading") << "QtyHdEd" << "Qty" << false << 414 << shortText("Qty", 15);
    QTest::newRow("Description heading") << "DescHdEd" << "What" << false << 430 << shortText("What", 32);
    QTest::newRow("Unit Cost heading") << "UnitCostHdEd" << "Each" << false << 463 << shortText("Each", 15);
    QTest::newRow("Extention heading") << "ExtHdEd" << "Total" << false << 479 << shortText("Total", 15);
    QTest::newRow("Statement Note") << "StmtNoteEd" << "Thanks" << false << 506 << shortText("Thanks", 80);
    QTest::newRow("Shipping Caption") << "ShipCaptionEd" << "Deliver to" << false << 587 << shortText("Deliver to", 25);
    QTest::newRow("printer selection") << "PrinterDlgCB" << "tick" << false << 613 << shortText("Y", 1);
    QTest::newRow("product codes on PO's") << "POProdCodesCB" << "tick" << false << 615 << shortText("Y", 1);
    QTest::newRow("default quantity") << "DefQtyEd" << "2.5" << false << 617 << shortText("2.5", 9);
    QTest::newRow("envelope spacing") << "EnvLineSpacingEd" << "95" << false << 627 << shortText("95", 3);
    QTest::newRow("envelope spacing blank") << "EnvLineSpacingEd" << "" << false << 627 << shortText("100", 3);
    QTest::newRow("envelope left") << "EnvLeftMarginEd" << "150" << false << 631 << shortText("150", 4);
    QTest::newRow("envelope left blank") << "EnvLeftMarginEd" << "" << false << 631 << shortText("100", 4);
    QTest::newRow("envelope top") << "EnvTopMarginEd" << "1200" << false << 636 << shortText("1200", 4);
    QTest::newRow("envelope top blank") << "EnvTopMarginEd" << "" << false << 636 << shortText("1300", 4);
    QTest::newRow("send address left") << "EnvSendLeftEd" << "1500" << false << 641 << shortText("1500", 4);
    QTest::newRow("send address left blank") << "EnvSendLeftEd" << "" << false << 641 << shortText("1400", 4);
    QTest::newRow("landscape") << "EnvLandscapeCB" << "tick" << false << 646 << shortText("L", 1);
    QTest::newRow("portrait") << "EnvLandscapeCB" << "" << false << 646 << shortText("P", 1);
    QTest::newRow("ship-to address") << "EnvShipToCB" << "tick" << false << 648 << shortText("S", 1);
    QTest::newRow("billing address") << "EnvShipToCB" << "" << false << 648 << shortText("N", 1);
    QTest::newRow("new invoices to labels") << "NewInvLabelCB" << "tick" << false << 650 << shortText("Y", 1);
    QTest::newRow("batch print to labels") << "BatchLabelCB" << "tick" << false << 652 << shortText("Y", 1);
    // Blank copies are saved as "0".
    QTest::newRow("invoice copies") << "InvCopiesEd" << "4" << false << 654 << shortText("4", 1);
    QTest::newRow("invoice copies blank") << "InvCopiesEd" << "" << false << 654 << shortText("0", 1);
    QTest::newRow("return address") << "EnvReturnCB" << "tick" << false << 656 << shortText("Y", 1);
    QTest::newRow("Packing Slip") << "PackSlipCB" << "tick" << false << 658 << on;
    QTest::newRow("File/Remittance Copy") << "FileCopyCB" << "tick" << false << 659 << on;
    QTest::newRow("Duplicate on invoices") << "DupInvCB" << "tick" << false << 660 << on;
    QTest::newRow("new invoice print flag") << "InvPrintFlagCB" << "tick" << false << 661 << on;
    QTest::newRow("receipt printer") << "ReceiptCB" << "tick" << false << 764 << shortText("Y", 1);
    // From here on the field lives in "POforms1.qvs", whose offsets start again at 0.
    QTest::newRow("Auto-Receive") << "AutoRecvCB" << "tick" << true << 0 << on;
    QTest::newRow("new PO print flag") << "POPrintFlagCB" << "tick" << true << 1 << shortText("Y", 1);
    QTest::newRow("Duplicate on PO's") << "DupPOCB" << "tick" << true << 3 << on;
    QTest::newRow("new PO's to labels") << "NewPOLabelCB" << "tick" << true << 4 << on;
    QTest::newRow("PO batch to labels") << "POBatchLabelCB" << "tick" << true << 5 << on;
    QTest::newRow("File/Duplicate Copy") << "POFileCopyCB" << "tick" << true << 6 << on;
    QTest::newRow("PO copies") << "POCopiesEd" << "2" << true << 7 << shortText("2", 1);
    QTest::newRow("PO copies has no default") << "POCopiesEd" << "" << true << 7 << shortText("", 1);
    QTest::newRow("signature line 1") << "SigLine1Ed" << "Signed" << true << 9 << shortText("Signed", 78);
    QTest::newRow("signature line 2") << "SigLine2Ed" << "Dated" << true << 88 << shortText("Dated", 78);
    // The caption is cut to its 20-byte field: "A PURCHASE ORDER CAPTION" has 24 characters, of
    // which the first 20 end at "CAP".
    QTest::newRow("PO caption cut to 20") << "POCaptionEd" << "A PURCHASE ORDER CAPTION" << true << 167 << shortText("A PURCHASE ORDER CAP", 20);
    QTest::newRow("invoice quantity total") << "InvQtyTotalCB" << "tick" << true << 188 << shortText("Y", 1);
    QTest::newRow("PO quantity total") << "POQtyTotalCB" << "tick" << true << 190 << shortText("Y", 1);
    QTest::newRow("skip a line") << "SkipLineCB" << "tick" << true << 192 << shortText("Y", 1);
}

void TestFormsOptions::boxToRecord()
{
    QFETCH(QString, box);
    QFETCH(QString, input);
    QFETCH(bool, po);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);

    DialogScript script;
    // No record files exist, so the load shows one note per missing file and starts from empty
    // records; every other box then saves its empty or default value.
    script.autoOk(); // the notes of the missing files
    LoadFormsOptionsAtStart();
    TFormOpts1 dlg;
    FormOpts1 = &dlg;
    // Drops the load's notes, so the check that no message appears covers the dialog alone.
    script.clearRecorded();
    script.onModal<TFormOpts1>([&](TFormOpts1 *d) {
        // An unknown name gives a null widget; each qobject_cast of null is null, so the row ends
        // in mrAbort and the check of mrOk below names the row.
        QWidget *w = d->findChild<QWidget *>(box);
        if (auto *check = qobject_cast<QCheckBox *>(w))
            check->setChecked(input == QStringLiteral("tick"));
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setText(input);
        else if (auto *list = qobject_cast<QComboBox *>(w))
            list->setCurrentText(input);
        else
            return int(mrAbort);
        return pressOk(d);
    });
    ShowFormsOptions();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.forms().at(0).result, int(mrOk));
    QVERIFY(script.messages().isEmpty());
    const QByteArray file = readAll(uls(QString::fromLatin1(po ? "POforms1.qvs" : "forms1.qvs")));
    // A save writes the whole record whatever the boxes hold.
    QCOMPARE(file.size(), po ? 194 : 770);
    QCOMPARE(file.mid(offset, bytes.size()), bytes);
    // The global in use encodes to exactly the saved file, so saving also updates FormSettings or
    // POFormSettings.
    QCOMPARE(po ? POFormSettings.encode() : FormSettings.encode(), file);
}

// With no record files, the address move box still shows "0" while the caption stays empty, and a
// cancelled dialog writes no file.
void TestFormsOptions::openingWithoutFilesShowsEmptyBoxes()
{
    DialogScript script;
    script.autoOk();
    LoadFormsOptionsAtStart();
    TFormOpts1 dlg;
    FormOpts1 = &dlg;
    QString moveAddresses;
    QString caption;
    script.onModal<TFormOpts1>([&](TFormOpts1 *d) {
        moveAddresses = d->findChild<QLineEdit *>(QStringLiteral("MoveAddrEd"))->text();
        caption = d->findChild<QLineEdit *>(QStringLiteral("InvCaptionEd"))->text();
        return int(mrCancel);
    });
    ShowFormsOptions();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(moveAddresses, QStringLiteral("0"));
    QCOMPARE(caption, QString());
    // The global already holds "0" after the cancelled opening, not the empty string of the blank
    // record.
    QCOMPARE(FormSettings.moveAddressesRight, QStringLiteral("0"));
    // Hidden files are listed too, so no temporary file is left behind either.
    QCOMPARE(QDir(m_dir->ulsPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestFormsOptions::logoOnlyOkSaves()
{
    // Two small bitmap files outside "uls"; the test only switches the logo path between them.
    const QString oldLogo = m_dir->filePath(QStringLiteral("old.bmp"));
    const QString newLogo = m_dir->filePath(QStringLiteral("new.bmp"));
    writeAll(oldLogo, "BM");
    writeAll(newLogo, "BM");
    FormsRecords stored = storedRecords();
    stored.forms.logoPath = oldLogo;
    writeRecords(stored);
    const QByteArray forms = readAll(uls(QStringLiteral("forms1.qvs")));
    LoadFormsOptionsAtStart();
    TFormOpts1 dlg;
    FormOpts1 = &dlg;

    QString proposed;
    QString filter;
    QString shown;
    // Records what the file dialog proposes and filters on, then selects the new logo and accepts.
    auto pick = [&](QFileDialog *fd) {
        proposed = fd->selectedFiles().value(0);
        filter = fd->nameFilters().join(QLatin1Char(';'));
        fd->selectFile(newLogo);
        return int(mrOk);
    };
    DialogScript script;
    // The Bitmap button opens the file dialog, handled by pick; the label then shows the new path,
    // but Cancel must leave both the global and the file on the old logo.
    script.onModal<TFormOpts1>([&](TFormOpts1 *d) {
        d->BitmapBtn->click();
        shown = d->LogoLbl->text();
        d->CancelBtn->click();
        return DialogScript::FormResult;
    });
    script.onModal<QFileDialog>(pick);
    ShowFormsOptions();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(proposed, oldLogo);
    QCOMPARE(filter, QStringLiteral("Bitmap files (*.bmp)"));
    QCOMPARE(shown, newLogo);
    QCOMPARE(FormSettings.logoPath, oldLogo);
    QCOMPARE(readAll(uls(QStringLiteral("forms1.qvs"))), forms);

    // Opened again, the dialog shows the logo in use; picked and confirmed, it is saved.
    script.onModal<TFormOpts1>([&](TFormOpts1 *d) {
        // Read before the button is pressed: the label shows the logo in use, so the pick
        // cancelled earlier did not stick to the reused dialog.
        shown = d->LogoLbl->text();
        d->BitmapBtn->click();
        return pressOk(d);
    });
    script.onModal<QFileDialog>(pick);
    ShowFormsOptions();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, oldLogo);
    QCOMPARE(FormSettings.logoPath, newLogo);
    // The path is stored from byte 22 as a 250-character shortText in the local 8-bit encoding,
    // 251 bytes in all.
    QCOMPARE(readAll(uls(QStringLiteral("forms1.qvs"))).mid(22, 251), shortText(newLogo.toLocal8Bit(), 250));

    // A picked file dialog cancelled leaves the label alone.
    script.onModal<TFormOpts1>([&](TFormOpts1 *d) {
        d->BitmapBtn->click();
        shown = d->LogoLbl->text();
        // Returning mrCancel without a click; nothing is saved from this opening.
        return int(mrCancel);
    });
    script.onModal<QFileDialog>([](QFileDialog *) { return int(mrCancel); });
    ShowFormsOptions();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(shown, newLogo);
}

void TestFormsOptions::failedWriteLeavesTheOldFileWhole_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("error");
    // A failed forms write shows two custom notes, the first naming the file and the second the
    // write error text; a failed PO write shows one error box naming its file.
    QTest::newRow("forms file") << "forms1.qvs" << QStringList{"forms1.qvs", kFormsWriteErrorText} << false;
    QTest::newRow("PO file") << "POforms1.qvs" << QStringList{"POforms1.qvs"} << true;
}

void TestFormsOptions::failedWriteLeavesTheOldFileWhole()
{
    QFETCH(QString, failing);
    QFETCH(QStringList, messages);
    QFETCH(bool, error);
    const FormsRecords stored = storedRecords();
    writeRecords(stored);
    const QByteArray oldFile = readAll(uls(failing));
    LoadFormsOptionsAtStart();
    TFormOpts1 dlg;
    FormOpts1 = &dlg;
    // The hook returns false for a rename whose target is the failing file and true for any other,
    // so only that file's write fails.
    qvn::testing::setBeforeRenameHook(
        [&](const QString &, const QString &target) { return !target.endsWith(QLatin1Char('/') + failing); });

    DialogScript script;
    script.autoOk();
    bool stayedOpen = false;
    QString typed;
    script.onModal<TFormOpts1>([&](TFormOpts1 *d) {
        // One field changes in each record, so the outcome shows which file was saved.
        d->findChild<QLineEdit *>(QStringLiteral("BoxTopEd"))->setText(QStringLiteral("33"));
        d->findChild<QCheckBox *>(QStringLiteral("AutoRecvCB"))->setChecked(false);
        d->OkBtn->click();
        // After a failed save the dialog stays open with no result, keeping what was typed; Cancel
        // then closes it.
        stayedOpen = d->isVisible() && d->result() == mrNone;
        typed = d->findChild<QLineEdit *>(QStringLiteral("BoxTopEd"))->text();
        d->CancelBtn->click();
        return DialogScript::FormResult;
    });
    ShowFormsOptions();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QVERIFY(stayedOpen);
    QCOMPARE(typed, QStringLiteral("33"));
    QCOMPARE(script.messages().size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        QVERIFY2(script.messages().at(i).text.contains(messages.at(i)), qPrintable(script.messages().at(i).text));
        QCOMPARE(script.messages().at(i).type, error ? MsgType::Error : MsgType::Custom);
    }
    QCOMPARE(readAll(uls(failing)), oldFile);
    // Only the two record files remain, hidden files included, so the failed write left no
    // temporary file.
    QCOMPARE(QDir(m_dir->ulsPath()).entryList(QDir::Files | QDir::Hidden), QStringList({"forms1.qvs", "POforms1.qvs"}));
    // The file that failed keeps its global; the other one was saved and is in use.
    const bool formsFailed = failing == QStringLiteral("forms1.qvs");
    // Forms failed: Box Top keeps the stored "12" while the saved PO record, with Auto-Receive
    // off, is in use. PO failed: Box Top "33" is in use while Auto-Receive keeps its stored value,
    // true.
    QCOMPARE(FormSettings.boxTop, formsFailed ? stored.forms.boxTop : QStringLiteral("33"));
    QCOMPARE(POFormSettings.autoReceive, formsFailed ? false : stored.po.autoReceive);
}

void TestFormsOptions::tabsAndHelp_data()
{
    // The index of a tab, its caption, and the help topic named when Help is pressed on it.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("topic");
    QTest::newRow("envelopes") << 0 << "Envelope Settings" << "Envelope Setup";
    QTest::newRow("forms setup") << 1 << "Forms Setup" << "Form Setup Options";
    QTest::newRow("headers") << 2 << "Headers/Captions" << "Form and Column Headings";
    QTest::newRow("invoices") << 3 << "Invoice Options" << "Invoice Options";
    QTest::newRow("purchase orders") << 4 << "PO Options" << "PO Form Options";
}

void TestFormsOptions::tabsAndHelp()
{
    QFETCH(int, tab);
    QFETCH(QString, caption);
    QFETCH(QString, topic);
    writeRecords(storedRecords());
    LoadFormsOptionsAtStart();
    TFormOpts1 dlg;
    FormOpts1 = &dlg;
    // A freshly made dialog opens on tab 2, Headers/Captions, whichever row runs.
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Forms Options"));
    QCOMPARE(dlg.PageControl1->tabText(2), QStringLiteral("Headers/Captions"));
    QCOMPARE(dlg.PageControl1->currentIndex(), 2);
    QCOMPARE(dlg.PageControl1->tabText(tab), caption);

    DialogScript script;
    script.autoOk();
    script.onModal<TFormOpts1>([&](TFormOpts1 *d) {
        d->PageControl1->setCurrentIndex(tab);
        // With no help installed, Help shows a note naming the current tab's topic; autoOk
        // dismisses it.
        d->HelpBtn->click();
        return int(mrCancel);
    });
    ShowFormsOptions();
    // The tab last used is on top at the next opening.
    int onTop = -1;
    // The same dialog object serves both openings.
    script.onModal<TFormOpts1>([&](TFormOpts1 *d) {
        onTop = d->PageControl1->currentIndex();
        return int(mrCancel);
    });
    ShowFormsOptions();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(onTop, tab);
    // Exactly one note: the second opening, closed with Cancel, shows no help.
    QCOMPARE(script.messageTexts(),
             QStringList{QStringLiteral("Help is not installed on this computer. Topic: ") + topic});
}

void TestFormsOptions::fontSettingsAndMenuItem()
{
    // A separate folder with the shipped defaults, entered as the start folder; it is not the
    // test's own m_dir.
    CompanyFolder start(CompanyFolder::Uls | CompanyFolder::ShippedDefaults);
    start.enter();
    TMainForm form;
    // The shipped defaults were copied into the start folder's "uls": no notes at the start's load.
    DialogScript script;
    LoadFormsOptionsAtStart();
    // Both dialogs are children of the main form, so Qt deletes them with it; SFontOpts is reset
    // before the form goes, while cleanup resets FormOpts1.
    FormOpts1 = new TFormOpts1(&form);
    SFontOpts = new TSFontOpts(&form);
    QVERIFY(script.messages().isEmpty());
    // The caption comes from the shipped defaults, not from storedRecords.
    QCOMPARE(FormSettings.invoiceCaption, QStringLiteral("INVOICE"));

    script.onModal<TFormOpts1>([](TFormOpts1 *d) {
        // The Font button opens the font dialog modally, handled by the second handler.
        d->FontBtn->click();
        return int(mrCancel);
    });
    script.onModal<TSFontOpts>([](TSFontOpts *) { return int(mrCancel); });
    QCOMPARE(form.FormsOptions11->text(), QStringLiteral("&Forms Setup (Local) ..."));
    // The menu item opens the forms dialog; two forms are counted, the forms dialog and the font
    // dialog it opened.
    form.FormsOptions11->trigger();
    QVN_VERIFY_DIALOG_SCRIPT(script);
    QCOMPARE(script.forms().size(), 2);
    SFontOpts = nullptr;
}

QTEST_MAIN(TestFormsOptions)
#include "tst_formsoptions.moc"
