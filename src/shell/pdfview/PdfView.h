#pragma once
// The PDF view on Qt Pdf: the window behind PdfViewer (shell/dialogs/PdfViewer.h).

#include "shell/dialogs/PdfViewer.h"

class QPdfDocument;
class QPdfView;
class QPushButton;

class TPdfViewer final : public PdfViewForm {
    Q_OBJECT
public:
    explicit TPdfViewer(QWidget *parent = nullptr);

    bool load(const QString &path) override;
    int pageCount() const override;

    QPdfView *PdfView = nullptr;
    QPushButton *CloseBtn = nullptr;

private:
    QPdfDocument *m_document = nullptr;
};
