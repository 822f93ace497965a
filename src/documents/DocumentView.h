#pragma once
// The quick view of a document: a simplified page on screen (addresses, date, number and account, terms and notes,
// a five-column item table, totals), drawn again from copies read once when the window is shown. Invoices and
// purchase orders share the page and the window; what each shows after its grand total is data of
// DocumentPreview, and each loads its own copies (TDocumentView::loadContent). The window writes nothing.

#include "documents/DocumentRecords.h"
#include "documents/DocumentText.h"
#include "platform/ui/Form.h"

#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <utility>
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
struct DocumentPreview {
    QString partyName;
    std::array<QString, 4> address;
    std::array<QString, 4> ship;
    QString dateText;    // "Date: March 07, 2024"
    QString numberText;  // "Number: A100"
    QString accountText; // "Account Number: C1"
    QString terms;
    QString notes;
    DocumentHeader header; // amounts
    std::vector<DocumentDetail> details;
    bool printProductCodes = false;
    bool quantityTotal = false;
    bool (*totalsLine)(const QString &code, const QString &description) = nullptr; // left out of the quantity total
    QString besideGrandTotal;                              // at the quantity column's rule, on the grand total's row
    std::optional<std::pair<QString, QString>> balanceRow; // a row after the grand total: caption and amount
    QString besideBalance;
};

// "Printed: YES" / "Printed: NO", or "Email Date: Mar 20, 2024" for a document that was e-mailed.
QString PreviewPrintedText(const DocumentHeader &header);

// The page drawn on a canvas in screen pixels (a canvas whose document has begun); returns the page's size: its
// width and its bottom.
inline constexpr int kPreviewPageWidth = 775;
QSize DrawDocumentPreview(qvn::print::Canvas &canvas, const DocumentPreview &preview);

// The system names of a quick view's form and controls, and its help topic.
struct DocumentViewNames {
    const char *form;
    const char *shape;
    const char *modeLabel;
    const char *help;
};

struct DocumentViewContent {
    DocumentPreview preview;
    QString caption;
};

class TDocumentView : public qvn::ui::Form {
    Q_OBJECT
public:
    TDocumentView(const DocumentViewNames &names, QWidget *parent = nullptr);

    void FormShow();
    void TMFCPaint();
    void Button1Click(); // "+"
    void Button2Click(); // "-"
    void InvCloseClick();
    void SpeedButton5Click();

    const DocumentPreview &preview() const { return m_preview; }

    FrameShape *Shape = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QToolButton *InvClose = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QLabel *pmode = nullptr; // the receipt printer note
    QLabel *EmailDate = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *TMFC = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // The document's copies and the window's caption, read from the manager's current row.
    virtual DocumentViewContent loadContent() = 0;

private:
    QString m_help;
    DocumentPreview m_preview;
    bool m_drawable = false; // the copies were read whole and drawn once
};
