#pragma once
// The program's own PDF view: the documents it saves as PDF, shown in a window of the program, never handed to
// another program.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;

class TPdfViewer : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TPdfViewer(QWidget *parent = nullptr);

    // Loads the file; false (and the reason in errorText()) when it is not a PDF document that can be read.
    bool load(const QString &path);
    QString errorText() const { return m_error; }
    int pageCount() const;

    QPdfView *PdfView = nullptr;
    QPushButton *CloseBtn = nullptr;

private:
    QPdfDocument *m_document = nullptr;
    QString m_error;
};

extern qvn::ui::FormInstance<TPdfViewer> PdfViewer;

// Whether a file name names a PDF file: it ends in ".pdf", in any case.
bool IsPdfFileName(const QString &fileName);

// Shows the file in the PDF view, modally; a file that cannot be read is reported under the caption
// "View PDF File". Returns whether it was shown.
bool ShowPdfFile(const QString &path);
