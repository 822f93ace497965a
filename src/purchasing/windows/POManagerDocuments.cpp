// The purchase order manager's document commands: print, file copy, PDF, quick view, clipboard, e-mail and batch.
// The renderers read the order through table handles of their own, so the grid keeps its index and row; the view
// is read again afterwards to show the marks they wrote.

#include "purchasing/windows/POManager.h"

#include "platform/db/Table.h"
#include "platform/print/PainterCanvas.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/documents/POPage.h"
#include "purchasing/documents/POText.h"
#include "purchasing/documents/ShowPO.h"
#include "purchasing/windows/POBatch.h"
#include "purchasing/windows/POEmail.h"
#include "purchasing/windows/POPrinting.h"
#include "shell/common/Application.h"
#include "shell/common/SharedPrinter.h"
#include "shell/session/Rights.h"

#include <QPlainTextEdit>
#include <QTableView>

namespace {

QString fieldOf(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

} // namespace

POPrintRow TPOManager::currentPrintRow() const
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || t->isEmpty())
        return {};
    return {fieldOf(*t, "IvNum"), fieldOf(*t, "IvCustNo")};
}

void TPOManager::PrnBtnClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    const QString status = DispatchPOPrint(currentPrintRow(), SharedPOPrinters(), true);
    ShowWrittenMarks(*t);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
    ProcessMessages();
}

void TPOManager::PrintFileCopy1Click()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || t->isEmpty())
        return;
    const QString status = PrintPOFileCopy(currentPrintRow(), fieldOf(*t, "IvTran"), SharedPOPrinters());
    ShowWrittenMarks(*t);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
}

void TPOManager::PrinterSetup1Click()
{
    ShowPrinterSetup();
}

void TPOManager::PrnPDFClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // The file opens in the program's PDF view; the modes go back however the dispatch ends.
    struct PdfMode {
        PdfMode() { POMyPdf.WantShow = POPdfMode = true; }
        ~PdfMode() { POMyPdf.WantShow = POPdfMode = false; }
    } pdfMode;
    const QString status = DispatchPOPrint(currentPrintRow(), SharedPOPrinters(), false);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
    ProcessMessages();
}

void TPOManager::BTNVInvClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    const QString number = t->isEmpty() ? QString() : fieldOf(*t, "IvNum").trimmed();
    if (number.isEmpty()) {
        qvn::ui::ShowMessage(QStringLiteral("There is no record currently selected or is an empty record."));
        return;
    }
    PODocNumber = number.left(10);
    if (ShowPO)
        qvn::ui::ShowModal(ShowPO);
}

void TPOManager::BatchPrinButnClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || !CheckExclusiveUse(QStringLiteral("Batch Print/Email Invoices")))
        return;
    const BatchRunResult result = RunPOBatch(*t, [this](const QString &text) { setStatusPanelText(1, text); });
    if (!result.status.isEmpty())
        setStatusPanelText(1, result.status);
    if (result.closeManager)
        InvCloseClick();
}

void TPOManager::EMInvClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    const QString status = EmailPO(*t);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
}

void TPOManager::ClipBtnClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || t->isEmpty())
        return;
    const std::optional<DocumentText> text = BuildPOClipboardText(*t);
    if (text) {
        TextMemo->setFont(qvn::print::PainterCanvas::toQFont(DocumentTextFont(DocumentTextKind::Clipboard)));
        TextMemo->setPlainText(text->lines.join(QLatin1Char('\n')));
    }
    // Only a whole text went to the clipboard.
    if (text && text->complete)
        setStatusPanelText(1, QStringLiteral("Document: ") + PODocNumber +
                                  QStringLiteral(" was copied to Windows Clipboard."));
    Grid->setFocus();
    ProcessMessages();
}
