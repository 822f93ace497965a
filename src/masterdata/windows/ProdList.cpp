/*
 * Builds the Product Manager window on top of TManagerForm and routes its commands through
 * namespace-scope globals shared with the UpdProd editor and with callers that use the window as a
 * pick list. The constructor connects the toolbar buttons, the Products and Help menus and the
 * grid's popup menu to the same member handlers, and table() hands the base form DataModule1's
 * ProdTbl. On each showing, FormShow binds the grid columns, opens the table on the PCode index
 * and seeks ProdGotoCode; the Goto box seeks again as each character is typed. New, Edit and Clone
 * fill UpdProd, set ProdEditMode and ProdOrigCode (and, for Edit and Clone, EditPriceType and
 * EditUpdateMethod) for its FormShow, then loop in editUntilStored until a store succeeds or the
 * editor is cancelled. A double click records the pick into ProdPicked, ProdPick and StockFlag,
 * then either closes the modal pick list or opens the product for editing.
 */
#include "masterdata/windows/ProdList.h"

#include "masterdata/PartyPrintouts.h"
#include "masterdata/ProductPostings.h"
#include "masterdata/ProductPrintouts.h"
#include "masterdata/windows/UpdProd.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/print/PainterCanvas.h"
#include "platform/print/WordWrap.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/BarCode1.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/PostingErrors.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/ListWindow.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

std::function<void()> ShowProductImport;
std::function<void()> ShowProductExport;
// These globals live at namespace scope, so they keep their values between showings of the window
// and are read and written by UpdProd as well as by callers of the pick list.
QString ProdGotoCode;
QString ProdEditMode;
QString ProdOrigCode;
bool ProdPickMode = false;
bool ProdPicked = false;
ProductPick ProdPick;
QString StockFlag;
qvn::ui::FormInstance<TProdList> ProdList;

namespace {

// Key field of the PCode index: each seek in this file (the Goto box, Find, and ProdGotoCode on
// show) writes a code into this field after setKey and then calls gotoNearest.
const QString kCodeField = QStringLiteral("ProdCode");

// Names and captions the base TManagerForm uses for the shared widgets; the Goto box takes at most
// 10 characters, while the codes this window stores in ProdGotoCode are cut to 20.
ManagerLayout productLayout()
{
    ManagerLayout l;
    l.objectName = QStringLiteral("ProdList");
    l.caption = QStringLiteral("Product Manager");
    l.positionSection = QStringLiteral("ProdWin");
    l.gridName = QStringLiteral("DBGrid1");
    l.popupName = QStringLiteral("PopupMenu1");
    l.shapeName = QStringLiteral("Shape1");
    l.searchName = QStringLiteral("EBTxtSearch");
    l.searchLabel = QStringLiteral("&Goto Code:");
    l.searchMaxLength = 10;
    return l;
}

// Trimmed code of the current row; Edit, Delete's confirmation caption, the print status text and
// the bar-code check all read the code through this.
QString currentCode(qvn::db::Table &t)
{
    return t.fieldByName(kCodeField).asString().trimmed();
}

} // namespace

// Each command reachable from a button, the Products menu and the popup menu calls the same member
// handler, so changing a handler changes all of its entries. ProdGotoCode is cleared here, so the
// first showing of a newly built window starts at the first product unless a caller sets the code
// after construction.
TProdList::TProdList(QWidget *parent) : TManagerForm(productLayout(), parent)
{
    // EBTxtSearch and the base form's SearchBox are the same line edit; the handlers use the
    // EBTxtSearch name.
    EBTxtSearch = SearchBox;
    ProdGotoCode.clear();

    using F = TProdList;
    NewBtn = addButton("Button1", QStringLiteral("New"), &F::Button1Click);
    EditBtn = addButton("EditBtn", QStringLiteral("Edit"), &F::EditBtnClick);
    CloneBtn = addButton("CloneBtn", QStringLiteral("Clone"), &F::Clone1Click);
    DeleteBtn = addButton("Button2", QStringLiteral("Delete"), &F::Button2Click);
    FindBtn = addButton("FindBtn", QStringLiteral("Find"), &F::FindBtnClick);
    RefreshDataBtn = addButton("RefreshDataBtn", QStringLiteral("Refresh"), &F::RefreshDataBtnClick);
    ProdListBtn = addButton("ProdListBtn", QStringLiteral("Product List"), &F::ProdListBtnClick);
    InvClose = addButton("InvClose", QStringLiteral("Close"), &F::InvCloseClick);
    SpeedButton3 = addButton("SpeedButton3", QStringLiteral("Help"),
                             [] { qvn::sys::ShowHelpTopic(QStringLiteral("Product Manager")); });

    Products1 = MainMenu1->addMenu(QStringLiteral("&Products"));
    Products1->setObjectName(QStringLiteral("Products1"));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    addCommand(Products1, "New1", QStringLiteral("&New..."), &F::Button1Click);
    addCommand(Products1, "Edit1", QStringLiteral("&Edit..."), &F::EditBtnClick);
    addCommand(Products1, "Clone1", QStringLiteral("Clone..."), &F::Clone1Click);
    addCommand(Products1, "Delete1", QStringLiteral("&Delete"), &F::Button2Click);
    Products1->addSeparator();
    addCommand(Products1, "Print1", QStringLiteral("&Print Record"), &F::Print1Click);
    addCommand(Products1, "Find1", QStringLiteral("&Find..."), &F::FindBtnClick);
    addCommand(Products1, "ValidateBarCode1", QStringLiteral("&Validate Bar Code"), &F::ValidateBarCode1Click);
    addCommand(Products1, "ProductList1", QStringLiteral("Product &List"), &F::ProdListBtnClick);
    Products1->addSeparator();
    addCommand(Products1, "ExportToTextFile1", QStringLiteral("Export To Text File..."), &F::ExportToTextFile1Click);
    addCommand(Products1, "ImportfromTextFile1", QStringLiteral("Import from Text File..."),
               &F::ImportfromTextFile1Click);
    Products1->addSeparator();
    addCommand(Products1, "Exit1", QStringLiteral("E&xit"), &F::InvCloseClick);
    addCommand(Help1, "Overview1", QStringLiteral("&Overview"),
               [] { qvn::sys::ShowHelpTopic(QStringLiteral("Product Manager")); });

    addCommand(PopupMenu, "New2", QStringLiteral("&New..."), &F::Button1Click);
    addCommand(PopupMenu, "Edit2", QStringLiteral("&Edit..."), &F::EditBtnClick);
    addCommand(PopupMenu, "PMCloneProd1", QStringLiteral("&Clone..."), &F::Clone1Click);
    addCommand(PopupMenu, "Delete2", QStringLiteral("&Delete"), &F::Button2Click);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "PrintRecord1", QStringLiteral("&Print Record"), &F::Print1Click);
    addCommand(PopupMenu, "Find2", QStringLiteral("&Find..."), &F::FindBtnClick);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "Exit2", QStringLiteral("E&xit"), &F::InvCloseClick);
}

// Null when DataModule1 does not exist; FormShow, the Goto search, New, pick, Print, Product List,
// Validate and Import test the result before using it.
qvn::db::Table *TProdList::table() const
{
    return DataModule1 ? DataModule1->ProdTbl : nullptr;
}

// ---- showing --------------------------------------------------------------------------------------------------

void TProdList::showEvent(QShowEvent *event)
{
    TManagerForm::showEvent(event);
    // FormShow runs after the base class's own show handling, on every showing of the window.
    guarded([this] { FormShow(); });
}

void TProdList::FormShow()
{
    Shape->applyHeaderColors();
    qvn::db::Table *t = table();
    if (!t)
        return;
    // Column widths come from the window font: 21 characters for the code (20 'X' and a 'W'), 12
    // for the sales price and 93 for the description, while In Stock gets 70 pixels, Key Code 80,
    // and the one-letter P and T columns 15 each.
    const QFontMetrics metrics(font());
    bindGrid({{kCodeField, QStringLiteral("Product Code")},
              {QStringLiteral("ProdSell"), QStringLiteral("Sales Price")},
              {QStringLiteral("ProdOnHand"), QStringLiteral("In Stock")},
              {QStringLiteral("PKeyCd"), QStringLiteral("Key Code")},
              {QStringLiteral("ProdDesc"), QStringLiteral("Product Description")},
              {QStringLiteral("PUMethod"), QStringLiteral("P")},
              {QStringLiteral("PPriceTyp"), QStringLiteral("T")}},
             {metrics.horizontalAdvance(QString(20, QLatin1Char('X')) + QLatin1Char('W')),
              metrics.horizontalAdvance(QString(12, QLatin1Char('X'))), 70, 80,
              metrics.horizontalAdvance(QString(93, QLatin1Char('X'))), 15, 15});
    // The PCode index is set before the table opens, so the grid runs in code order and the
    // ProdCode seeks below search on that index.
    t->setIndexName(QStringLiteral("PCode"));
    t->open();
    tableOpened();
    // The window starts on the first product; a non-empty ProdGotoCode then moves it to the
    // nearest code. Example: after New stores code ABC123, ProdGotoCode holds ABC123 and the next
    // showing lands on that product.
    t->first();
    countRecords();
    setGridFont(FontFromRecord(ManagerFont));
    clearSearchBox();
    const QString code = ProdGotoCode.trimmed();
    if (!code.isEmpty()) {
        t->setKey();
        t->fieldByName(kCodeField).setAsString(code);
        t->gotoNearest();
    }
    Grid->setFocus();
}

// Seeks as each character is typed: emptying the box returns to the first product, any other text
// moves to the nearest code in PCode order, and nothing happens while the table is closed.
void TProdList::EBTxtSearchChange()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    const QString text = EBTxtSearch->text().trimmed();
    if (text.isEmpty()) {
        t->first();
        return;
    }
    t->setKey();
    t->fieldByName(kCodeField).setAsString(text);
    t->gotoNearest();
}

// ---- New, Edit, Clone, Delete ---------------------------------------------------------------------------------

bool TProdList::editUntilStored(const std::function<void(const ProductFields &fields)> &store)
{
    // Each pass reads the boxes again through UpdProd->fields(), so a retry stores what the user
    // corrected after a refusal; the store callback's remaining steps run only when it does not
    // throw.
    while (qvn::ui::ShowModal(UpdProd) == qvn::ui::mrOk) {
        try {
            store(UpdProd->fields());
            return true;
        } catch (const ProductPostingRefusal &refusal) {
            qvn::ui::MessageDlg(refusal.message().text, refusal.message().caption, qvn::ui::MsgType::Information);
        } catch (const std::exception &e) {
            // What the lost link kept from being stored comes back in the editor, as typed.
            if (!ShowIfKeepsTyped(e))
                throw;
        }
    }
    // Reached only when the editor closes with a result other than mrOk, so nothing has been
    // stored.
    return false;
}

void TProdList::Button1Click()
{
    // Set before the right check, so a refused New still leaves ProdEditMode at "0".
    ProdEditMode = QStringLiteral("0");
    if (!CheckRight(QLatin1Char('1'), QStringLiteral("You are not authorized to enter data.")))
        return;
    qvn::db::Table *t = table();
    if (!UpdProd || !t || !t->isOpen() || postingOpen())
        return;
    UpdProd->setWindowTitle(QStringLiteral("Add Product"));
    // "/" marks a product with no stored code: UpdProd's FormShow then focuses the code box, and
    // OkBtnClick passes it to CheckProductEntry.
    ProdOrigCode = QStringLiteral("/");
    UpdProd->setFields(NewProductFields());
    UpdProd->setStatusTexts(QStringLiteral("Setup Date: ") + ProductDateToday(), QStringLiteral("Last Changed:"));
    // On success the window remembers the new code, trimmed and cut to 20 characters, for the next
    // showing, and recounts; the false passed to AddProduct is what separates New from Clone,
    // which passes true.
    editUntilStored([&](const ProductFields &f) {
        AddProduct(*t, f, ProductDateToday(), false);
        ProdGotoCode = f.code.trimmed().left(20);
        countRecords();
    });
}

bool TProdList::mayEditCurrent()
{
    // The checks run in this order: a row without a code refuses silently before the rights check
    // can show its message, and the editor and posting checks come last.
    if (currentRowEmpty(kCodeField))
        return false;
    return CheckRight(QLatin1Char('3'), QStringLiteral("You are not authorized to edit data.")) && UpdProd &&
           !postingOpen();
}

void TProdList::fillEditorFromCurrent(const QString &caption)
{
    qvn::db::Table *t = table();
    UpdProd->setWindowTitle(caption);
    // Only the first letter of each field is kept; UpdProd's FormShow reads these two globals only
    // when ProdEditMode is "1", so for Clone they have no effect.
    EditPriceType = t->fieldByName(QStringLiteral("PPriceTyp")).asString().left(1);
    EditUpdateMethod = t->fieldByName(QStringLiteral("PUMethod")).asString().left(1);
}

void TProdList::EditBtnClick()
{
    if (!mayEditCurrent())
        return;
    qvn::db::Table *t = table();
    ProdEditMode = QStringLiteral("1");
    // The code the record was found under, cut to 20 characters; as ProdOrigCode it makes UpdProd
    // focus Ok instead of the code box and is passed to CheckProductEntry, and as ProdGotoCode it
    // brings the window back to this product.
    const QString code = currentCode(*t).left(20);
    ProdGotoCode = ProdOrigCode = code;
    fillEditorFromCurrent(QStringLiteral("Edit Product"));
    // The fields as stored are kept, because their onHand goes to SaveEditedProduct together with
    // the edited fields and the original code.
    const ProductFields stored = ReadProductFields(*t);
    UpdProd->setFields(stored);
    UpdProd->setStatusTexts(QStringLiteral("Setup Date: ") + t->fieldByName(QStringLiteral("ProdAdded")).asString(),
                            QStringLiteral("Last Changed: ") + t->fieldByName(QStringLiteral("ProdModi")).asString());
    // saved starts true so that a cancelled editor shows no warning; only a store that ran and got
    // false back from SaveEditedProduct brings up the "no longer on file" message.
    bool saved = true;
    editUntilStored(
        [&](const ProductFields &f) { saved = SaveEditedProduct(*t, code, stored.onHand, f, ProductDateToday()); });
    if (!saved)
        qvn::ui::MessageDlg(QStringLiteral("This product is no longer on file; it may have been deleted at another "
                                           "workstation. Your changes were not saved."),
                            QStringLiteral("Edit Product"), qvn::ui::MsgType::Warning);
}

void TProdList::Clone1Click()
{
    if (!mayEditCurrent())
        return;
    qvn::db::Table *t = table();
    // Clone is entered as a new product: mode "0" and code "/" as for New, with the boxes filled
    // from the current row by CloneProductFields.
    ProdEditMode = QStringLiteral("0");
    ProdOrigCode = QStringLiteral("/");
    fillEditorFromCurrent(QStringLiteral("Clone Product (New Product From Cloned Product)"));
    UpdProd->setFields(CloneProductFields(*t));
    // The status panels show only the captions, since the clone has no setup or change date until
    // it is stored.
    UpdProd->setStatusTexts(QStringLiteral("Setup Date: "), QStringLiteral("Last Changed: "));
    editUntilStored([&](const ProductFields &f) {
        AddProduct(*t, f, ProductDateToday(), true);
        ProdGotoCode = f.code.trimmed().left(20);
        // The count would otherwise show one product too few.
        countRecords();
    });
}

void TProdList::Button2Click()
{
    // The checks run from cheapest to the one with a dialog: a row without a code, right '4', an
    // open posting, then the confirmation; only OK deletes.
    if (currentRowEmpty(kCodeField))
        return;
    if (!CheckRight(QLatin1Char('4'), QStringLiteral("You are not authorized to delete data.")))
        return;
    qvn::db::Table *t = table();
    if (postingOpen())
        return;
    if (qvn::ui::MessageDlg(QStringLiteral("Are you sure you want to delete this product?"),
                            QStringLiteral("Delete Product#: ") + currentCode(*t), qvn::ui::MsgType::Confirmation,
                            qvn::ui::MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    DeleteCurrentProduct(*t);
    // Cleared so a later showing does not seek the code of the deleted product.
    ProdGotoCode.clear();
    countRecords();
}

// ---- pick -----------------------------------------------------------------------------------------------------

void TProdList::DBGrid1DblClick()
{
    qvn::db::Table *t = table();
    // An empty list has nothing to pick.
    if (!t || !t->isOpen() || t->isEmpty())
        return;
    // The pick globals are written before the mode is looked at, so a double click outside pick
    // mode also overwrites ProdPicked, ProdPick and StockFlag.
    ProdPicked = true;
    ProdPick = ProductPickOf(*t);
    StockFlag = StockFlagOf(*t);
    // The notice appears only when PHoldSale is exactly "Y"; it does not stop the pick.
    if (t->fieldByName(QStringLiteral("PHoldSale")).asString() == QLatin1String("Y"))
        qvn::ui::ShowMessage(QString::fromLatin1(kHoldSaleNotice));
    // Outside pick mode the double click opens the product in the editor; in pick mode the window
    // closes with mrOk and the pick mode ends.
    if (!ProdPickMode) {
        EditBtnClick();
        return;
    }
    setModalResult(qvn::ui::mrOk);
    ProdPickMode = false;
}

// ---- other commands -------------------------------------------------------------------------------------------

void TProdList::FindBtnClick()
{
    // Cancelling the find box returns null and leaves the position unchanged; otherwise the seek
    // uses the trimmed text of the chosen row's first column.
    const QTreeWidgetItem *row = runFindBox(QStringLiteral("Find Product"), QStringLiteral("Prod"));
    if (!row)
        return;
    qvn::db::Table *t = table();
    // The index is set again so that the seek runs on PCode.
    t->setIndexName(QStringLiteral("PCode"));
    t->setKey();
    t->fieldByName(kCodeField).setAsString(row->text(0).trimmed());
    t->gotoNearest();
}

void TProdList::RefreshDataBtnClick()
{
    // The record count is redone only when refreshTable reports success.
    if (refreshTable())
        countRecords();
}

void TProdList::Print1Click()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // The wait cursor lasts until the method returns, covering the page build and the printing.
    WaitCursor wait;
    const qvn::print::CanvasFont font = CanvasFontFromRecord(ReportViewerFont());
    // The hidden memo wraps in the printer font, 50 of this window's "X" wide.
    const QFont memoFont = qvn::print::PainterCanvas::toQFont(font);
    // Example: if 'X' is 7 pixels wide in the window font, memoWidth is 350 pixels, which
    // memoTextWidth turns into the wrap width used with the printer font.
    const int memoWidth = 50 * QFontMetrics(this->font()).horizontalAdvance(QLatin1Char('X'));
    const ProductRecordPage page = ProductRecordPageOf(
        *t,
        [&](const QString &text) { return qvn::print::wrapText(text, memoFont, qvn::print::memoTextWidth(memoWidth)); },
        CompanyName, QDateTime::currentDateTime());
    const RecordMargins margins = RecordMarginsFrom(FormSettings);
    // The page is fully built before printing starts, so the drawing callback only lays out page
    // with the chosen font and margins.
    PrintOnSharedPrinter(false, [&](qvn::print::Canvas &canvas) { DrawProductRecord(canvas, page, font, margins); });
    // Status panel 1 reports which product code was sent and the destination text from
    // PrintDestination.
    setStatusPanelText(1, QStringLiteral("Product: ") + currentCode(*t) + QStringLiteral(" sent to ") + PrintDestination(QStringLiteral("printer")) + QLatin1Char('.'));
}

void TProdList::ProdListBtnClick()
{
    qvn::db::Table *t = table();
    if (!t || !ListWindow)
        return;
    // The list is wrapped in the list window's own font, at the width memoTextWidth gives for 650.
    const QFont viewerFont = ListWindow->LView->font();
    showListReport(QStringLiteral("Product List"), QString::fromLatin1(kProductListTitle), QStringLiteral("Product"),
                   [&] {
                       // The lines are read through the table's database rather than through the
                       // grid's position, so the report does not depend on the current row.
                       return ProductListLines(
                           *t->database(),
                           [&](const QString &text) {
                               return qvn::print::wrapText(text, viewerFont, qvn::print::memoTextWidth(650));
                           },
                           CompanyName, QDateTime::currentDateTime());
                   });
}

void TProdList::ValidateBarCode1Click()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // The code is cleared before the bar-code type is set from the company setting, then set to
    // the upper-cased code of the current row.
    BarCode1.setCode(QString());
    BarCode1.setBarCodeType(CompanyBarCodeType());
    const QString code = currentCode(*t).toUpper();
    BarCode1.setCode(code);
    try {
        // validate(true) throws BarCodeError when the code does not fit the defined type; that
        // case is turned into the message that repeats the code.
        BarCode1.validate(true);
        qvn::ui::ShowMessage(QStringLiteral("This is a valid Product Code for the bar code type you have defined."));
    } catch (const qvn::barcode::BarCodeError &) {
        qvn::ui::ShowMessage(code + QStringLiteral(" - This is not a valid Product Code for the bar code type you "
                                                   "have defined. See the online help for Bar Codes."));
    }
}

void TProdList::ExportToTextFile1Click()
{
    // Without an export hook the command only names itself as not available.
    if (!ShowProductExport) {
        ShowNotAvailable(QStringLiteral("Product Export"));
        return;
    }
    ShowProductExport();
}

void TProdList::ImportfromTextFile1Click()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // Refusals come in this order: a closed table, no product on file, missing right '1',
    // exclusive use not granted, then no import hook.
    if (t->isEmpty()) {
        qvn::ui::ShowMessage(QStringLiteral("You need to have at least one product on file to import new products."));
        return;
    }
    // An import adds products as New does: the same right, before the count of clients.
    if (!CheckRight(QLatin1Char('1'), QStringLiteral("You are not authorized to enter data.")))
        return;
    if (!CheckExclusiveUse(QStringLiteral("Product Import")))
        return;
    if (!ShowProductImport) {
        ShowNotAvailable(QStringLiteral("Product Import"));
        return;
    }
    ShowProductImport();
    // After the import dialog returns, the manager closes with mrCancel, so it is shown again
    // fresh, with the recount FormShow does.
    InvCloseClick();
}

void TProdList::InvCloseClick()
{
    // Closing this way leaves ProdPicked as the caller set it and ProdPickMode still set, since
    // only a pick clears the mode.
    setModalResult(qvn::ui::mrCancel);
}
