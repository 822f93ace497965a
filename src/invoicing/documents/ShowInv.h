#pragma once
// The quick view of an invoice or quote, "Quick View Invoice: <n>": a simplified page on screen (addresses, date,
// number and account, terms and notes, a five-column item table, totals and the payment state). Its showing reads
// the invoice manager's current `Invs` row, its customer and its lines once; every paint draws the page again from
// those copies. The window writes nothing.

#include "invoicing/documents/InvoiceDocument.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <QSize>
#include <QString>

#include <array>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class FrameShape;

namespace qvn::print {
class Canvas;
}

// What the page shows, copied once when the window is shown.
struct InvoicePreview {
    QString customerName;
    std::array<QString, 4> address;
    std::array<QString, 4> ship;
    QString dateText;    // "Date: March 07, 2024"
    QString numberText;  // "Number: A100"
    QString accountText; // "Account Number: C1"
    QString terms;
    QString notes;
    QString paidDateText; // the paid date in words, or empty
    InvoiceHeader header; // amounts and type
    std::vector<InvoiceDetail> details;
};

// The preview of a row of `Invs`: its customer by exact number (another customer's address is never shown) and the
// lines of this document only.
InvoicePreview LoadInvoicePreview(qvn::db::Database &db, const InvoiceHeader &header, const QString &number);

// "Quick View Invoice: <n>" or "Quick View Quote: <n>", with the repeat master's or generated invoice's note.
QString PreviewCaption(const QString &tran, const QString &number);
// "Printed: YES" / "Printed: NO", or "Email Date: Mar 20, 2024" for a document that was e-mailed.
QString PreviewPrintedText(const InvoiceHeader &header);

// The page drawn on a canvas in screen pixels (a canvas whose document has begun); returns the page's size: its
// width and its bottom.
inline constexpr int kPreviewPageWidth = 775;
QSize DrawInvoicePreview(qvn::print::Canvas &canvas, const InvoicePreview &preview);

class TShowInv : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TShowInv(QWidget *parent = nullptr);

    void FormShow();
    void TMFCPaint();
    void Button1Click(); // "+"
    void Button2Click(); // "-"
    void InvCloseClick();
    void SpeedButton5Click();

    const InvoicePreview &preview() const { return m_preview; }

    FrameShape *VInvShape1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QToolButton *InvClose = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QLabel *pmode = nullptr;
    QLabel *EmailDate = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *TMFC = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    InvoicePreview m_preview;
    bool m_drawable = false; // the copies were read whole and drawn once
};

extern qvn::ui::FormInstance<TShowInv> ShowInv;
