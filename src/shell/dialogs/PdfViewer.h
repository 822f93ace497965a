#pragma once
// The program's own PDF view: the documents it saves as PDF, shown in a window of the program, never handed to
// another program.
//
// The view itself (TPdfViewer, shell/pdfview/PdfView.h) stands on the PDF library, which the main program loads
// with its network module on first use; everything else reaches it through PdfViewForm and the PdfViewer instance
// below, which need no PDF library.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <functional>

class PdfViewForm : public qvn::ui::Form {
    Q_OBJECT
public:
    using qvn::ui::Form::Form;

    // Loads the file; false (and the reason in errorText()) when it is not a PDF document that can be read.
    virtual bool load(const QString &path) = 0;
    QString errorText() const { return m_error; }
    virtual int pageCount() const = 0;

protected:
    QString m_error;
};

extern qvn::ui::FormInstance<PdfViewForm> PdfViewer;

// Makes the view when PdfViewer is first reached from the program's start (ProgramStart); the program sets it at
// start. A maker that returns nullptr has said why itself; ShowPdfFile then shows nothing.
extern std::function<PdfViewForm *(QWidget *parent)> MakePdfViewer;

// Whether a file name names a PDF file: it ends in ".pdf", in any case.
bool IsPdfFileName(const QString &fileName);

// Shows the file in the PDF view, modally; a file that cannot be read is reported under the caption
// "View PDF File". Returns whether it was shown.
bool ShowPdfFile(const QString &path);
