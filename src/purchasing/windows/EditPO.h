#pragma once
// The purchase order editor "New Purchase Order" / "Edit PO": vendor, number, date, date required, received date,
// notes, key code, terms, ship-to address, two signature lines, the tax rate and up to 99 lines, with extensions
// and totals kept up to date while the user types. It writes nothing: the purchase order manager fills it, shows
// it modally and, when it closes with OK, posts what draft() gathers (POPosting.h).
//
// The grid, the controls and the handlers it shares with the invoice editor are TDocumentEditor's; the line editor
// serves it in mode "P". The grid itself holds the lines: no values are kept beside them.

#include "documents/windows/DocumentEditor.h"
#include "platform/ui/FormInstance.h"
#include "purchasing/POEditing.h"
#include "purchasing/POPosting.h"

#include <QString>

class FrameShape;

class TEditPO : public TDocumentEditor {
    Q_OBJECT
public:
    explicit TEditPO(QWidget *parent = nullptr);

    // The boxes of a new order (the manager's New), and of a stored one (its Edit).
    void prepareNew();
    void loadStored(const StoredPO &stored, const POVendor &vendor);
    // What the postings read.
    PODraft draft() const;
    // The lines as the grid holds them.
    InvoiceLines lines() const;
    // The next showing keeps the contents (a new order shown again after a refusal of its posting).
    void keepContentsOnNextShow() { m_keepContents = true; }
    // Handlers.
    void FormShow();
    void ClearPOGrid();
    // keepRateBox: the rate box is being typed in, so an emptied box stays empty for the next rate.
    void RecalcPOTotals(bool keepRateBox = false);
    void BitBtn3Click() override; // Select Vendor (also Label12)
    void Button1Click();          // Ship To
    void CalbuttonClick();
    void DateReqClick();
    void ARecCalClick();
    void MarkRecdClick();
    void GetProdSBClick() override;
    void EditLineSBClick() override;
    void DeleteSBClick() override;
    void InsertSBClick() override;
    void UndoAllClick() override;
    void POSBSortLinesClick();
    void LinesSaveClick() override;
    void LinesImportClick() override;
    void InvGridSetEditText(int line) override;
    void InvGridDblClick(int line, int column) override;
    void CodeEntered(int line) override;
    void OKButtonClick() override;

    // --- its own controls (object names are the system's) ---
    QMenu *PurchaseOrder1 = nullptr;
    QAction *SelectVendor1 = nullptr;
    FrameShape *POHeaderShape = nullptr;
    FrameShape *POHeaderShape2 = nullptr;
    QLineEdit *MEDateReq = nullptr;
    QToolButton *DateReq = nullptr;
    QPushButton *Button1 = nullptr; // "&Ship To"
    QToolButton *POSBSortLines = nullptr;
    QToolButton *InvClose = nullptr;
    QCheckBox *MarkRecd = nullptr; // "Mar&k PO Received on:"
    QLineEdit *ARecDate = nullptr;
    QToolButton *ARecCal = nullptr;
    QLineEdit *Sig1 = nullptr; // 75
    QLineEdit *Sig2 = nullptr; // 75

protected:
    void showEvent(QShowEvent *event) override;
    bool refusesCellKey(int column, const QString &cellText, QChar key) const override;
    bool takeGridKey(int line, int column, const QKeyEvent &key) override;

private:
    void buildControls();
    void buildMenus();
    void showLines(const InvoiceLines &lines);
    void showLine(int line, const InvoiceLine &l);
    void runProductPick(int line);
    // Takes a product into the line, unless its code is on another line (compared upper-cased when typed).
    bool takeProduct(int line, const QString &code, const QString &description, const QString &cost,
                     const QString &taxed, bool typed);
    void runLineEditor(int line);
    void focusRefusal(const POOkRefusal &refusal);
    QString todayText() const;

    bool m_keepContents = false;
};

extern qvn::ui::FormInstance<TEditPO> EditPO;
