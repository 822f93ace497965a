// The label wizard's layout side: opening and saving layouts, the font and bitmap, printing the queue and the
// calibration ruler.

#include "labels/windows/lblwiz.h"

#include "platform/print/PainterCanvas.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/BarCode1.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/session/DataModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>

namespace {

using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

constexpr char kReady[] = "Ready. Add and remove records as needed or select print button.";
constexpr char kOpenLayout[] = "Open a label layout file (Label Menu)...";

// Converts the stored layout font to a QFont for the dialog and the font-name label. The point
// size is raised to at least 1, because QFont only takes positive point sizes: a stored size of 0
// becomes 1.
QFont qtFont(const qvn::print::CanvasFont &f)
{
    QFont q(f.name);
    q.setPointSize(qMax(1, f.size));
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikeOut);
    return q;
}

// Converts the font dialog's choice back to the layout font. QFont has no colour, so the caller
// passes in the colour it wants to keep. pointSize() is -1 for a font sized in pixels, and such a
// font falls back to 8 points.
qvn::print::CanvasFont canvasFont(const QFont &q, const QColor &color)
{
    qvn::print::CanvasFont f;
    f.name = q.family();
    f.size = q.pointSize() > 0 ? q.pointSize() : 8;
    f.color = color;
    f.bold = q.bold();
    f.italic = q.italic();
    f.underline = q.underline();
    f.strikeOut = q.strikeOut();
    return f;
}

} // namespace

// The line, line-width, caption and picture controls only work with the return address, so they
// follow the checkbox. The picture name is taken from the stored LabelLayout, not from the box.
// Unchecking clears the shown name, and checking again brings back the saved name, dropping any
// picture picked but not saved.
void Tlblwiz::UpdateReturnAddressControls()
{
    const bool on = UseCmpAdd->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{PLine, MaskEdit1, CaptName, BitMpButn})
        w->setEnabled(on);
    BMapName->setText(on ? LabelLayout.bitmapName.trimmed() : QString());
}

// Fills every layout box from a record and makes m_font the layout's font. It ends with
// UpdateReturnAddressControls so the enabled state matches useCompanyAddress. Callers assign
// LabelLayout first, so the picture name shown there is the same as the one set here.
void Tlblwiz::layoutToControls(const TLabelLayoutRec &l)
{
    Edit1->setText(l.description);
    LMargin->setText(l.leftMargin);
    TMargin->setText(l.topMargin);
    ColAcross->setText(l.columns);
    RowsDown->setText(l.rows);
    LWdth->setText(l.width);
    LHght->setText(l.height);
    m_font = LayoutFont(l);
    FontDialog1->setCurrentFont(qtFont(m_font));
    CFName->setText(m_font.name);
    CFName->setFont(qtFont(m_font));
    CheckBox1->setChecked(l.useShipping);
    UseCmpAdd->setChecked(l.useCompanyAddress);
    BMapName->setText(l.bitmapName.trimmed());
    PLine->setChecked(l.printLine);
    MaskEdit1->setText(l.lineWidth);
    CaptName->setText(l.caption);
    UpdateReturnAddressControls();
}

// Builds a record from the boxes, the inverse of layoutToControls. The font comes from m_font, not
// from a box. With the return address off, the picture name is stored as a single space and
// printLine is forced false, whatever the hidden boxes hold.
TLabelLayoutRec Tlblwiz::layoutFromControls() const
{
    TLabelLayoutRec l;
    l.description = Edit1->text();
    l.leftMargin = LMargin->text();
    l.topMargin = TMargin->text();
    l.columns = ColAcross->text();
    l.rows = RowsDown->text();
    l.width = LWdth->text();
    l.height = LHght->text();
    SetLayoutFont(l, m_font);
    l.useShipping = CheckBox1->isChecked();
    l.useCompanyAddress = UseCmpAdd->isChecked();
    l.bitmapName = UseCmpAdd->isChecked() ? BMapName->text() : QStringLiteral(" ");
    l.printLine = UseCmpAdd->isChecked() && PLine->isChecked();
    l.lineWidth = MaskEdit1->text();
    l.caption = CaptName->text();
    return l;
}

// Compares nine text boxes and the return-address check with LabelLayout. The description, font,
// shipping check and line check are not compared. Both sides are trimmed, so padded file fields
// still match: "0.5 " equals "0.5".
bool Tlblwiz::layoutChanged() const
{
    const TLabelLayoutRec &l = LabelLayout;
    const QString boxes[][2] = {
        {TMargin->text(), l.topMargin},   {LMargin->text(), l.leftMargin},  {ColAcross->text(), l.columns},
        {RowsDown->text(), l.rows},       {LWdth->text(), l.width},         {LHght->text(), l.height},
        {BMapName->text(), l.bitmapName}, {MaskEdit1->text(), l.lineWidth}, {CaptName->text(), l.caption}};
    for (const auto &b : boxes)
        if (b[0].trimmed() != b[1].trimmed())
            return true;
    return UseCmpAdd->isChecked() != l.useCompanyAddress;
}

// When no last layout is recorded, the window only asks for one. When the recorded file no longer
// exists, the record is deleted so later starts do not try it again, and printing stays off until
// a layout is opened.
void Tlblwiz::RestoreLastLayout()
{
    const std::optional<QString> last = ReadLastLabel(StartFolder);
    if (!last) {
        setStatus(QString::fromLatin1(kOpenLayout));
        return;
    }
    if (!QFile::exists(*last)) {
        QFile::remove(QDir(StartFolder).filePath(QString::fromLatin1(kLastLabelFile)));
        PrnButn->setEnabled(false);
        setStatus(QString::fromLatin1(kOpenLayout));
        return;
    }
    LabelLayout = ReadLabelLayoutFile(*last);
    layoutToControls(LabelLayout);
    setStatus(QString::fromLatin1(kReady));
}

// Reads the chosen layout, records it as the last one and enables the queue and print commands,
// which need a layout.
void Tlblwiz::Open2Click()
{
    const QString path = chosenFile(LayoutOpen, "LBL");
    if (path.isEmpty())
        return;
    LabelLayout = ReadLabelLayoutFile(path);
    WriteLastLabel(StartFolder, path);
    layoutToControls(LabelLayout);
    for (QWidget *w :
         std::initializer_list<QWidget *>{PrnButn, AddOne, DeleteBtn, SavetoFile, LoadFrmFile, SpeedButton3, FontButn})
        w->setEnabled(true);
    Records1->setEnabled(true);
    SaveAs1->setEnabled(true);
    ProcessMessages();
    // Keeps a copy of the opened layout in the start folder. The old copy is removed first because
    // QFile::copy does not overwrite an existing file.
    const QString copy = QDir(StartFolder).filePath(QString::fromLatin1(kLabelCopyFile));
    QFile::remove(copy);
    QFile::copy(path, copy);
    setStatus(QString::fromLatin1(kReady));
}

// Saves the boxes as a layout without reloading them into the window.
void Tlblwiz::SaveAs1Click()
{
    const QString path = chosenFile(LayoutSave, "LBL");
    if (path.isEmpty())
        return;
    const TLabelLayoutRec l = layoutFromControls();
    WriteLabelLayoutFile(path, l);
    // What was written is what the file holds: texts cut to their fields.
    LabelLayout = DecodeLabelLayout(EncodeLabelLayout(l));
    WriteLastLabel(StartFolder, path);
}

// The dialog starts on the current font. Cancelling changes nothing. The colour is kept because
// the font dialog has none. LabelLayout's font is updated at once, while the other fields only
// change on open or save.
void Tlblwiz::FontButnClick()
{
    FontDialog1->setCurrentFont(qtFont(m_font));
    if (qvn::ui::ShowModal(FontDialog1) != qvn::ui::mrOk)
        return;
    m_font = canvasFont(FontDialog1->selectedFont(), m_font.color);
    SetLayoutFont(LabelLayout, m_font);
    CFName->setText(m_font.name);
    CFName->setFont(qtFont(m_font));
}

// The dialog starts on the current picture if there is one. Cancelling keeps the old name.
void Tlblwiz::BitMpButnClick()
{
    if (!BMapName->text().trimmed().isEmpty())
        BitmapDialog->selectFile(BMapName->text().trimmed());
    const QString path = chosenFile(BitmapDialog, "BMP");
    if (!path.isEmpty())
        BMapName->setText(path);
}

void Tlblwiz::SpeedButton4Click()
{
    ShowPrinterSetup();
}

// If the sheet boxes do not parse, the sheet keeps its default values; PrnButnClick checks the
// parse before it gets here. The screen DPI and the width of "XX" in the window's font let
// printing scale values measured on screen. Bar codes are on only when the company setting is
// exactly "Y".
LabelPrintSettings Tlblwiz::printSettings() const
{
    LabelPrintSettings p;
    if (const std::optional<LabelSheet> s = ReadLabelSheet({TMargin->text(), LMargin->text(), ColAcross->text(),
                                                            RowsDown->text(), LWdth->text(), LHght->text(),
                                                            LblStart->text(), LabelCopies->text()}))
        p.sheet = *s;
    p.font = m_font;
    p.useShipping = CheckBox1->isChecked();
    p.returnAddress = UseCmpAdd->isChecked();
    p.printLine = PLine->isChecked();
    p.lineWidth = OneBasedBox(MaskEdit1->text());
    p.caption = CaptName->text();
    p.bitmapPath = BMapName->text();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        p.screenDpiX = qRound(screen->logicalDotsPerInchX());
        p.screenDpiY = qRound(screen->logicalDotsPerInchY());
    }
    p.screenXXWidth = fontMetrics().horizontalAdvance(QStringLiteral("XX"));
    p.companyName = CompanyName;
    p.companyAddress = {CompanyAddr1, CompanyAddr2, CompanyAddr3, CompanyAddr4};
    p.barCodes = BarCodesOnLabels == QLatin1String("Y");
    p.barCodeType = CompanyBarCodeType();
    return p;
}

// The checks run in order, and each one returns early with a message: the queue has records, the
// six sheet boxes are filled and parse, the user may save a changed layout, the boxes are
// normalised, and the sheet fits the printer page. Only then does printing start.
void Tlblwiz::PrnButnClick()
{
    if (LabelList->count() == 0) {
        qvn::ui::MessageDlg(QStringLiteral("You do not have any records listed (selected) in the print queue."),
                            QStringLiteral("Print Labels"), MsgType::Information);
        return;
    }
    for (QLineEdit *box : {TMargin, LMargin, ColAcross, RowsDown, LWdth, LHght})
        if (box->text().trimmed().isEmpty()) {
            qvn::ui::MessageDlg(QString::fromLatin1(kEmptyLayoutField), QStringLiteral("Print Labels"),
                                MsgType::Warning);
            return;
        }
    if (!ReadLabelSheet({TMargin->text(), LMargin->text(), ColAcross->text(), RowsDown->text(), LWdth->text(),
                         LHght->text(), LblStart->text(), LabelCopies->text()})) {
        qvn::ui::MessageDlg(QString::fromLatin1(kEmptyLayoutField), QStringLiteral("Print Labels"), MsgType::Warning);
        return;
    }
    if (layoutChanged() &&
        qvn::ui::MessageDlg(QStringLiteral("Your layout settings have changed. Do you want to save the changes "
                                           "before printing?"),
                            QStringLiteral("Print Labels"), MsgType::Confirmation, MsgButtons::YesNo) == qvn::ui::mrYes)
        SaveAs1Click();
    // The boxes as printing reads them.
    for (QLineEdit *box : {LblStart, LabelCopies})
        box->setText(QString::number(OneBasedBox(box->text())));
    // A line width written with a leading zero, such as "0" or "05", is replaced by "1".
    if (MaskEdit1->text().trimmed().startsWith(QLatin1Char('0')))
        MaskEdit1->setText(QStringLiteral("1"));
    const LabelPrintSettings settings = printSettings();
    QPrinter *printer = SharedPrinter();
    // Without a shared printer, the check that the sheet fits the page is skipped and printing
    // still goes ahead.
    if (printer) {
        qvn::print::PainterCanvas probe(printer);
        if (const std::optional<QString> problem = SheetProblem(settings.sheet, probe.pageWidth(),
                                                                probe.pageHeight())) {
            qvn::ui::MessageDlg(*problem, QStringLiteral("Print Labels"), MsgType::Warning);
            return;
        }
    }
    setStatus(QStringLiteral("Printing labels..."));
    ProcessMessages();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LabelPrintResult result;
    // If printing throws, the wait cursor is restored and the status records the failure before
    // the exception goes on. LabelQueueChanged then stays set.
    try {
        // The sheet is placed by the user's measurements from the printer's own margins, as measured above.
        PrintOnSharedPrinter(
            false,
            [&](qvn::print::Canvas &canvas) {
                result = PrintLabels(canvas, *DataModule1->ThisDB, LabelList->rows(), settings);
            },
            PrinterMargins::Own);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        setStatus(QStringLiteral("Labels were not printed."));
        throw;
    }
    QApplication::restoreOverrideCursor();
    // Only a job that ended without error empties the worry about unprinted labels.
    LabelQueueChanged = false;
    setStatus(result.statusText(PrintDestination(QStringLiteral("printer"))));
    // The bar-code note is shown only when the print result has one.
    if (!result.barCodesText().isEmpty())
        qvn::ui::MessageDlg(result.barCodesText(), QStringLiteral("Print Labels"), MsgType::Information);
    LabelListView->setFocus();
}

// Prints the ruler after an OK/Cancel confirmation. It uses the printer's own margins, the same
// ones labels are printed with, so the margins read off the ruler can be typed straight into the
// layout. On an exception, the cursor is restored and the exception is thrown again, with no
// status change.
void Tlblwiz::CalibrationRuler1Click()
{
    if (qvn::ui::MessageDlg(QStringLiteral("This feature will print the calibration ruler on your printer. You can use "
                                           "it to help you calculate margin settings. Continue?"),
                            QStringLiteral("Please Confirm"), MsgType::Confirmation,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // It measures the margins the label sheets are placed from.
        PrintOnSharedPrinter(
            false, [](qvn::print::Canvas &canvas) { DrawCalibrationRuler(canvas); }, PrinterMargins::Own);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    setStatus(QStringLiteral("Calibration ruler sent to ") + PrintDestination(QStringLiteral("printer")) +
              QLatin1Char('.'));
    LabelListView->setFocus();
}
