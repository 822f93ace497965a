#pragma once
// The quick view of an invoice or quote, "Quick View Invoice: <n>" (DocumentView.h), with the payment state after
// its totals. Its showing reads the invoice manager's current `Invs` row, its customer and its lines once.

#include "documents/DocumentView.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "platform/ui/FormInstance.h"

using InvoicePreview = DocumentPreview;

// The preview of a row of `Invs`: its customer by exact number (another customer's address is never shown), the
// lines of this document only, and what was paid beside the grand total and the balance due.
InvoicePreview LoadInvoicePreview(qvn::db::Database &db, const InvoiceHeader &header, const QString &number);

// "Quick View Invoice: <n>" or "Quick View Quote: <n>", with the repeat master's or generated invoice's note.
QString PreviewCaption(const QString &tran, const QString &number);

QSize DrawInvoicePreview(qvn::print::Canvas &canvas, const InvoicePreview &preview);

class TShowInv : public TDocumentView {
    Q_OBJECT
public:
    explicit TShowInv(QWidget *parent = nullptr);

protected:
    DocumentViewContent loadContent() override;
};

extern qvn::ui::FormInstance<TShowInv> ShowInv;
