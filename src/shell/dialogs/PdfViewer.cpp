/*
 * Keeps the PDF view's shared instance and its maker, and shows files in that view modally, with
 * each failure ending in false.
 */
#include "shell/dialogs/PdfViewer.h"

#include "platform/ui/Dialogs.h"

qvn::ui::FormInstance<PdfViewForm> PdfViewer;
std::function<PdfViewForm *(QWidget *parent)> MakePdfViewer;

bool IsPdfFileName(const QString &fileName)
{
    // Only the ending is compared, in any case, so "A.PDF" matches and "a.pdf.bak" does not. The
    // file's content is never looked at.
    return fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

bool ShowPdfFile(const QString &path)
{
    PdfViewForm *viewer = PdfViewer;
    if (!viewer)
        return false;
    if (!viewer->load(path)) {
        qvn::ui::MessageDlg(viewer->errorText(), QStringLiteral("View PDF File"), qvn::ui::MsgType::Error);
        return false;
    }
    qvn::ui::ShowModal(viewer);
    return true;
}
