/*
 * Builds the PDF viewing window: a Qt Pdf document owned by the window, shown in a multi-page view
 * fitted to width above a right-aligned Close button. load reports success, names the file in the
 * title and keeps an error text on failure.
 */
#include "shell/pdfview/PdfView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QVBoxLayout>

TPdfViewer::TPdfViewer(QWidget *parent) : PdfViewForm(parent)
{
    setObjectName(QStringLiteral("PdfViewer"));
    setWindowTitle(QStringLiteral("View PDF File"));
    m_document = new QPdfDocument(this);
    PdfView = new QPdfView(this);
    PdfView->setObjectName(QStringLiteral("PdfView"));
    PdfView->setDocument(m_document);
    PdfView->setPageMode(QPdfView::PageMode::MultiPage);
    PdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    PdfView->setMinimumSize(600, 700);
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    auto *main = new QVBoxLayout(this);
    main->addWidget(PdfView, 1);
    main->addLayout(buttons);
    // Close ends the window through the form's modal result with the OK value.
    connect(CloseBtn, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
}

bool TPdfViewer::load(const QString &path)
{
    // Cleared first, so a successful load leaves no earlier error behind.
    m_error.clear();
    const QPdfDocument::Error e = m_document->load(path);
    if (e == QPdfDocument::Error::None) {
        setWindowTitle(QStringLiteral("View PDF File - ") + QFileInfo(path).fileName());
        return true;
    }
    // Only a missing file gets its own text; every other load error gets the unreadable-document
    // text.
    m_error = e == QPdfDocument::Error::FileNotFound ? QStringLiteral("The file %1 was not found.").arg(path)
                                                     : QStringLiteral("The file %1 is not a PDF document that can "
                                                                      "be read.")
                                                           .arg(path);
    return false;
}

int TPdfViewer::pageCount() const
{
    return m_document->pageCount();
}
