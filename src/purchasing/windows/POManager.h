#pragma once
// The Purchase Order Manager "Purchase Order Manager": the orders of `PORec` in one grid, in four views by index, on
// the document manager base (DocumentManager.h) with the purchase order editor and postings, the vendor filter, and
// beside the shared commands the quick view and the file copy.
//
// Its own document commands (the print dispatch, the file copy, the quick view) are in POManagerDocuments.cpp.

#include "documents/windows/DocumentManager.h"
#include "platform/ui/FormInstance.h"
#include "purchasing/POPosting.h"

class QLabel;
class QMenu;
class QToolButton;
struct POPrintRow;

class TPOManager : public TDocumentManager {
    Q_OBJECT
public:
    explicit TPOManager(QWidget *parent = nullptr);

    qvn::db::Table *table() const override;

    // Handlers of its own.
    void BTNVInvClick(); // Quick View (also a double click in the grid)
    void PrintFileCopy1Click() override;
    void SBVFilterClick() { filterClick(); }

    // --- controls (object names are the system's) ---
    QMenu *PurchaseOrder1 = nullptr;
    QToolButton *SBVFilter = nullptr; // Filter
    QLabel *POViewLBL = nullptr;
    QLineEdit *POSearchEB = nullptr; // "&Goto PO Number:", at most 10 characters (the whole PO number)

protected:
    void gridDoubleClicked() override { BTNVInvClick(); }
    void addPopupCommands(QMenu *popup) override;
    void takeDraft() override;
    std::function<QString()> newDocumentPrinter() override;
    void postNew(const NewDocumentPrint &print) override;
    void newStored() override;
    void editLocked() override;
    void deleteCurrent(const QString &number) override;
    QString dispatchPrint(bool printCommand) override;

private:
    POTables poTables() const;
    POPrintRow currentPrintRow() const;

    PODraft m_draft; // what the editor held when it closed with OK
    NewPOResult m_stored;
};

extern qvn::ui::FormInstance<TPOManager> POManager;
