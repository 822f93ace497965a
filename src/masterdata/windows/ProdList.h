#pragma once
// The Product Manager "Product Manager": the grid of all products in code order, with New, Edit, Clone and Delete
// through the product editor (TUpdProd), Find, Goto Code while a code is typed, the printed record, the product
// list, the bar-code check, and the product import and export. The same window is the product pick list of the
// invoice editor, the purchase order editor and the label wizard.
//
// Pick-list protocol: the caller sets ProdPickMode, clears ProdPicked, puts the code to start from into
// ProdGotoCode (and may put a hint into status panel 1), shows the window modally and afterwards reads ProdPicked,
// ProdPick and StockFlag. A double click or Enter on a row picks it (showing the hold-sale notice when the product
// is marked so); in pick mode the window then closes and the pick mode ends, outside it the product is opened
// for editing. A window closed without a pick leaves the pick mode set: the caller clears it.

#include "masterdata/Product.h"
#include "masterdata/windows/ManagerForm.h"
#include "platform/ui/FormInstance.h"

#include <functional>

class QAction;
class QMenu;
class QToolButton;

// The product import and export dialogs stand above the manager: the program sets these at start (empty: the
// commands show the placeholder). The import's hook returns when its dialog closed.
extern std::function<void()> ShowProductImport;
extern std::function<void()> ShowProductExport;

extern QString ProdGotoCode; // 20: the code the window positions on when shown; the last one saved
extern QString ProdEditMode; // "0" New and Clone, "1" Edit: handed to the product editor
extern QString ProdOrigCode; // 20: the code of the edited product, "/" for New and Clone
extern bool ProdPickMode;    // set by a picker; the window is then a pick list; a pick clears it
extern bool ProdPicked;      // set by every pick
extern ProductPick ProdPick; // the picked product
extern QString StockFlag;    // 1: "S", "Y" or "Z" (StockFlagOf)

inline constexpr char kHoldSaleNotice[] =
    "Notice: This product is marked as Hold Sale. Please verify the status of this product.";

class TProdList : public TManagerForm {
    Q_OBJECT
public:
    explicit TProdList(QWidget *parent = nullptr);

    qvn::db::Table *table() const override;

    // Handlers.
    void FormShow();
    void Button1Click(); // New
    void EditBtnClick();
    void Clone1Click();
    void Button2Click(); // Delete (also the Delete key anywhere in the window)
    void Print1Click();  // Print Record
    void FindBtnClick();
    void ValidateBarCode1Click();
    void ProdListBtnClick(); // Product List
    void ExportToTextFile1Click();
    void ImportfromTextFile1Click();
    void RefreshDataBtnClick();
    void InvCloseClick();
    void DBGrid1DblClick(); // also Enter in the grid
    void EBTxtSearchChange();

    QMenu *Products1 = nullptr; // "&Products"
    QMenu *Help1 = nullptr;
    QToolButton *NewBtn = nullptr; // Button1
    QToolButton *EditBtn = nullptr;
    QToolButton *CloneBtn = nullptr;
    QToolButton *DeleteBtn = nullptr; // Button2
    QToolButton *FindBtn = nullptr;
    QToolButton *RefreshDataBtn = nullptr;
    QToolButton *ProdListBtn = nullptr;
    QToolButton *InvClose = nullptr;
    QToolButton *SpeedButton3 = nullptr; // Help
    QLineEdit *EBTxtSearch = nullptr;    // "&Goto Code:", at most 10 characters

protected:
    void showEvent(QShowEvent *event) override;
    void gridDoubleClicked() override { DBGrid1DblClick(); }
    void deleteCommand() override { Button2Click(); }
    void searchTextChanged() override { EBTxtSearchChange(); }

private:
    // Shows the editor until the product is stored or the user cancels; a refusal of the posting, or a posting the
    // lost link kept from being stored, shows its message and the editor again with what was typed. Returns whether
    // the product was stored.
    bool editUntilStored(const std::function<void(const ProductFields &fields)> &store);
    // The refusals of Edit and Clone: no current product, or the right to edit missing.
    bool mayEditCurrent();
    void fillEditorFromCurrent(const QString &caption);
};

extern qvn::ui::FormInstance<TProdList> ProdList;
