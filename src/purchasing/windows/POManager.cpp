#include "purchasing/windows/POManager.h"

#include "invoicing/InvoiceViews.h"
#include "masterdata/Party.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/POViews.h"
#include "purchasing/windows/EditPO.h"
#include "purchasing/windows/POPrinting.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Helpers.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/PostingErrors.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

qvn::ui::FormInstance<TPOManager> POManager;

namespace {

using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

// The messages of Edit and Delete name an order by the nine characters its detail rows were once filed under.
QString shownPONumber(const QString &ivNum)
{
    return ivNum.trimmed().left(9);
}

ManagerLayout poLayout()
{
    ManagerLayout l;
    l.objectName = QStringLiteral("POManager");
    l.caption = QStringLiteral("Purchase Order Manager");
    l.positionSection = QStringLiteral("POLForm");
    l.gridName = QStringLiteral("POList");
    l.popupName = QStringLiteral("PopupMenu1");
    l.shapeName = QStringLiteral("POShape1");
    l.searchName = QStringLiteral("POSearchEB");
    l.searchLabel = QStringLiteral("&Goto PO Number:");
    l.searchMaxLength = 10;
    return l;
}

// The grand totals drawn ",0.00" with their points one above the other: the whole part ends a fixed distance
// from the cell's right edge, the point and the cents follow it.
class PointAlignedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString().trimmed();
        if (text.isEmpty() || !IsValidNumber(text)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem blank = option;
        initStyleOption(&blank, index);
        blank.text.clear();
        QStyle *style = blank.widget ? blank.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &blank, painter, blank.widget);
        const QString shown = ShownAmount(*AmountOf(text));
        const int point = int(shown.lastIndexOf(QLatin1Char('.')));
        const QFontMetrics metrics(blank.font);
        const QRect cell = option.rect;
        const int x = cell.right() - metrics.horizontalAdvance(QStringLiteral(".00")) - 4;
        painter->save();
        painter->setFont(blank.font);
        painter->setPen(
            blank.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // On the same base line as the other cells of the row, which the style centres in the cell.
        const QRect whole(cell.left(), cell.top(), x - cell.left(), cell.height());
        const QRect cents(x, cell.top(), cell.right() + 1 - x, cell.height());
        painter->setClipRect(whole);
        painter->drawText(whole, Qt::AlignRight | Qt::AlignVCenter, shown.left(point));
        painter->setClipRect(cents);
        painter->drawText(cents, Qt::AlignLeft | Qt::AlignVCenter, shown.mid(point));
        painter->restore();
    }
};

QString field(qvn::db::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

// Gives the lock of a record put in edit state back on every way out that does not post.
struct LockRelease {
    qvn::db::Table *t;
    ~LockRelease()
    {
        try {
            if (t->isOpen() && t->state() == qvn::db::Table::State::Edit)
                t->cancel();
        } catch (const std::exception &) {
            // A lost connection ends the lock anyway.
        }
    }
};

} // namespace

TPOManager::TPOManager(QWidget *parent) : TManagerForm(poLayout(), parent)
{
    POSearchEB = SearchBox;
    buildButtons();
    buildMenus();

    POViewLBL = new QLabel(Panel1);
    POViewLBL->setObjectName(QStringLiteral("POViewLBL"));
    if (auto *rows = qobject_cast<QVBoxLayout *>(Panel1->layout()))
        rows->addWidget(POViewLBL);

    TextMemo = new QPlainTextEdit(this);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextMemo->hide();
    TempGrid = new QTableWidget(1, 6, this);
    TempGrid->setObjectName(QStringLiteral("TempGrid"));
    TempGrid->hide();
    POViewIndex = QStringLiteral("podate");
}

qvn::db::Table *TPOManager::table() const
{
    return DataModule1 ? DataModule1->POTbl : nullptr;
}

void TPOManager::buildButtons()
{
    using F = TPOManager;
    NewBtn = addButton("Button1", QStringLiteral("New"), &F::Button1Click);
    SpeedButton2 = addButton("SpeedButton2", QStringLiteral("Edit"), &F::EdittnClick);
    SpeedButton3 = addButton("SpeedButton3", QStringLiteral("Delete"), &F::Button2Click);
    BTNVInv = addButton("BTNVInv", QStringLiteral("View"), &F::BTNVInvClick);
    SpeedButton1 = addButton("SpeedButton1", QStringLiteral("Print"), &F::PrnBtnClick);
    BatchPrinButn = addButton("BatchPrinButn", QStringLiteral("Batch Print"), &F::BatchPrinButnClick);
    SpeedButton4 = addButton("SpeedButton4", QStringLiteral("Copy to Clipboard"), &F::ClipBtnClick);
    PrnPDF = addButton("PrnPDF", QStringLiteral("Send to PDF"), &F::PrnPDFClick);
    EMInv = addButton("EMInv", QStringLiteral("Email PO"), &F::EMInvClick);
    FBtn = addButton("FBtn", QStringLiteral("Find"), &F::FBtnClick);
    RefreshDataBtn = addButton("RefreshDataBtn", QStringLiteral("Refresh"), &F::RefreshDataBtnClick);
    InvClose = addButton("InvClose", QStringLiteral("Close"), &F::InvCloseClick);
    SpeedButton5 = addButton("SpeedButton5", QStringLiteral("Help"),
                             [] { qvn::sys::ShowHelpTopic(QStringLiteral("Purchase Order Manager")); });
    SBVFilter = addButton("SBVFilter", QStringLiteral("Filter"), &F::SBVFilterClick);
    SBVFilter->setToolTip(QStringLiteral("Filter OFF"));
    Shape1 = addFilterMark(SBVFilter);
}

void TPOManager::buildMenus()
{
    using F = TPOManager;
    PurchaseOrder1 = MainMenu1->addMenu(QStringLiteral("&Purchase Order"));
    PurchaseOrder1->setObjectName(QStringLiteral("PurchaseOrder1"));
    View1 = MainMenu1->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));

    QMenu *m = PurchaseOrder1;
    addCommand(m, "New1", QStringLiteral("&New..."), &F::Button1Click);
    addCommand(m, "Edit1", QStringLiteral("&Edit..."), &F::EdittnClick);
    addCommand(m, "Delete1", QStringLiteral("&Delete"), &F::Button2Click);
    m->addSeparator();
    addCommand(m, "QuickView1", QStringLiteral("Quick &View"), &F::BTNVInvClick);
    addCommand(m, "Print2", QStringLiteral("&Print PO"), &F::PrnBtnClick);
    addCommand(m, "PrintFileCopy1", QStringLiteral("Print &File Copy"), &F::PrintFileCopy1Click);
    addCommand(m, "BatchPrint1", QStringLiteral("&Batch Print..."), &F::BatchPrinButnClick);
    addCommand(m, "PrinterSetup1", QStringLiteral("Printer &Setup..."), &F::PrinterSetup1Click);
    m->addSeparator();
    addCommand(m, "MenPDFPrint", QStringLiteral("Send t&o PDF"), &F::PrnPDFClick);
    addCommand(m, "EmailInvoice1", QStringLiteral("E&mail PO"), &F::EMInvClick);
    addCommand(m, "CopyToClipboard1", QStringLiteral("Copy &To Clipboard"), &F::ClipBtnClick);
    addCommand(m, "Find1", QStringLiteral("F&ind..."), &F::FBtnClick);
    m->addSeparator();
    addCommand(m, "Exit1", QStringLiteral("E&xit"), &F::InvCloseClick);

    for (const POView &v : POViews()) {
        const QString index = v.index;
        QAction *a = addCommand(View1, v.item.toLatin1().constData(), v.caption, [this, index] { showView(index); });
        a->setCheckable(true);
        ViewItems << a;
    }
    addCommand(Help1, "Overview1", QStringLiteral("&Overview"),
               [] { qvn::sys::ShowHelpTopic(QStringLiteral("Purchase Order Manager")); });

    addCommand(PopupMenu, "New2", QStringLiteral("&New..."), &F::Button1Click);
    addCommand(PopupMenu, "Edit2", QStringLiteral("&Edit..."), &F::EdittnClick);
    addCommand(PopupMenu, "Delete2", QStringLiteral("&Delete"), &F::Button2Click);
    addCommand(PopupMenu, "QuickView2", QStringLiteral("Quick &View"), &F::BTNVInvClick);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "Print1", QStringLiteral("&Print"), &F::PrnBtnClick);
    addCommand(PopupMenu, "Email1", QStringLiteral("E&mail"), &F::EMInvClick);
    addCommand(PopupMenu, "SendtoPDF1", QStringLiteral("&Send to PDF"), &F::PrnPDFClick);
    addCommand(PopupMenu, "CopyToClipboard2", QStringLiteral("Copy &To Clipboard"), &F::ClipBtnClick);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "Find2", QStringLiteral("&Find..."), &F::FBtnClick);
    addCommand(PopupMenu, "Filter1", QStringLiteral("Filte&r"), &F::SBVFilterClick);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "Exit2", QStringLiteral("E&xit"), &F::InvCloseClick);
}

// ---- showing, views, search -----------------------------------------------------------------------------------

void TPOManager::showEvent(QShowEvent *event)
{
    TManagerForm::showEvent(event);
    guarded([this] { FormShow(); });
}

void TPOManager::FormShow()
{
    Shape->applyHeaderColors();
    qvn::db::Table *t = table();
    if (!t || !DataModule1)
        return;
    bindGrid({{QStringLiteral("ivsortdt"), QStringLiteral("Year/Mo/Dy")},
              {QStringLiteral("ivnum"), QStringLiteral("PO Number")},
              {QStringLiteral("ivcustno"), QStringLiteral("Vendor#")},
              {QStringLiteral("ivsname"), QStringLiteral("Short Name")},
              {QStringLiteral("ivtot"), QStringLiteral("Grand Total")},
              {QStringLiteral("ivskey"), QStringLiteral("Key Code")},
              {QStringLiteral("PORecDt"), QStringLiteral("Received")},
              {QStringLiteral("PODateReq"), QStringLiteral("Required")},
              {QStringLiteral("ivnotes"), QStringLiteral("Notes/Comments")}},
             {68, 80, 64, 80, 90, 64, 68, 68, 500});
    Grid->setItemDelegateForColumn(4, new PointAlignedDelegate(Grid));
    t->open();
    DataModule1->PODtlTbl->open();
    DataModule1->NxtPONumbTbl->open();
    tableOpened();
    t->setIndexName(POViewIndex);
    clearSearchBox();
    POViewLBL->clear();
    ShowPOIndexView();
    countRecords();
    setStatusPanelText(1, QStringLiteral(" "));
    setGridFont(FontFromRecord(ManagerFont));
    Grid->setFocus();
    t->first();
    t->last();
}

void TPOManager::closeTables()
{
    setFilterOff();
    if (DataModule1) {
        DataModule1->POTbl->close();
        DataModule1->PODtlTbl->close();
        DataModule1->NxtPONumbTbl->close();
    }
}

void TPOManager::ShowPOIndexView()
{
    qvn::db::Table *t = table();
    if (POSearchEB->text().trimmed().size() > 1)
        clearSearchBox();
    const QString index = t ? t->indexName() : QString();
    const POView *view = POViewOf(index);
    for (QAction *a : ViewItems)
        a->setChecked(view && a->objectName() == view->item);
    if (view)
        POViewLBL->setText(view->label);
    POViewIndex = index.left(10);
    ProcessMessages();
}

void TPOManager::showView(const QString &index)
{
    if (qvn::db::Table *t = table(); t && t->isOpen()) {
        t->setIndexName(index);
        ShowPOIndexView();
    }
}

void TPOManager::POSearchEBChange()
{
    goToDocumentNumber(POSearchEB->text(), QStringLiteral("ponum"), Qt::CaseInsensitive, [this] { ShowPOIndexView(); });
}

void TPOManager::gridEnterPressed()
{
    Button1Click();
    // As after any key typed in the grid, the key goes on to the search box.
    POSearchEB->setFocus();
    POSearchEB->setText(QStringLiteral("\r"));
}

// ---- postings -------------------------------------------------------------------------------------------------

POTables TPOManager::poTables() const
{
    return {DataModule1->POTbl, DataModule1->PODtlTbl, DataModule1->NxtPONumbTbl, DataModule1->ProdTbl};
}

PostingContext TPOManager::postingContext() const
{
    return {LoginID, UserID, DateOrder, QDate::currentDate()};
}

void TPOManager::addToLabelQueue(const QString &vendNo)
{
    if (!LabelList || !DataModule1)
        return;
    qvn::db::Table vendors(DataModule1->ThisDB, QStringLiteral("Vendors"));
    vendors.setIndexName(QStringLiteral("vnum"));
    vendors.open();
    vendors.setKey();
    vendors.fieldByName(QStringLiteral("CustNo")).setAsString(vendNo.trimmed());
    if (vendors.gotoKey())
        LabelList->append(PartyLabelRow(vendors, VendorParty()));
}

void TPOManager::Button1Click()
{
    if (!CheckRight(QLatin1Char('1'), QStringLiteral("You are not authorized to enter data.")))
        return;
    qvn::db::Table *t = table();
    if (!EditPO || !t || !t->isOpen() || postingOpen())
        return;
    const PostingScope posting;
    POEditMode = 0;
    EditPO->prepareNew();
    for (;;) {
        if (qvn::ui::ShowModal(EditPO) != qvn::ui::mrOk)
            return;
        const PODraft draft = EditPO->draft();
        // The printer is chosen before the transaction, so that no dialog waits while products are locked; a
        // cancelled choice stores the order unprinted. Printed inside the posting, a failing job rolls it back.
        const DocumentPrinters printers = SharedPOPrinters();
        const bool print = draft.print && !POReceiptPrinterRefuses() &&
                           (FormSettings.showPrinterDialog != QLatin1String("Y") || printers.printerSetup());
        std::function<void()> printNew;
        if (print)
            printNew = [this, &printers] {
                ProcessMessages();
                const QString status = DispatchPOPrint(currentPrintRow(), printers, false);
                if (!status.isEmpty())
                    setStatusPanelText(1, status);
            };
        HideAgingChartForPosting();
        NewPOResult result;
        try {
            result = PostNewPO(poTables(), draft, postingContext(), printNew);
        } catch (const NumberInUseError &e) {
            qvn::ui::MessageDlg(QString::fromStdString(e.what()), e.caption(), MsgType::Warning);
            EditPO->keepContentsOnNextShow();
            continue;
        } catch (const std::exception &e) {
            ShowStandardError(e);
            // What was typed comes back in the editor whenever the order was not stored or may not have been.
            if (!KeepsTyped(e))
                return;
            EditPO->keepContentsOnNextShow();
            continue;
        }
        POTodayDate = draft.date.trimmed();
        EditPO->INum->setText(result.number);
        setStatusPanelText(
            1, QStringLiteral("Added PO %1 containing %2 line item(s).").arg(result.ivNum).arg(result.lines));
        countRecords();
        if (POFormSettings.newPOToLabelQueue)
            addToLabelQueue(draft.vendNo);
        return;
    }
}

void TPOManager::EdittnClick()
{
    if (currentRowEmpty(QStringLiteral("IvNum")))
        return;
    if (!CheckRight(QLatin1Char('3'), QStringLiteral("You are not authorized to edit data.")))
        return;
    qvn::db::Table *t = table();
    if (HasRight(QLatin1Char('A')) && field(*t, "iulogin").trimmed().toUpper() != LoginID.trimmed().toUpper()) {
        qvn::ui::MessageDlg(QStringLiteral("You are not authorized to edit data that was not entered by your login "
                                           "ID. See your System Administrator."),
                            QStringLiteral("System Security: A"), MsgType::Error);
        return;
    }
    if (AuditTrail == QLatin1String("Y")) {
        qvn::ui::MessageDlg(QStringLiteral("The Audit Trail feature is turned on. Unable to edit PO."),
                            QStringLiteral("Audit Trail"), MsgType::Information);
        return;
    }
    if (!EditPO || postingOpen())
        return;
    const PostingScope posting;
    POEditMode = 1;
    const auto editEnds = qScopeGuard([] { POEditMode = 0; });
    if (!lockCurrentRecord())
        return;
    const LockRelease release{t};
    if (field(*t, "IvPrinted") == QLatin1String("Y") &&
        qvn::ui::MessageDlg(QStringLiteral("This PO has been printed or emailed. Are you sure you want to edit this "
                                           "record?"),
                            QStringLiteral("Printed/Emailed PO"), MsgType::Confirmation,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    const StoredPO stored = ReadStoredPO(poTables(), DateOrder, TaxRate);
    if (stored.closed) {
        qvn::ui::MessageDlg(QStringLiteral("This PO has been fully received (Closed). Unable to edit. Another PO is "
                                           "needed to make any adjustments to stock that has been received. Use the "
                                           "VIEW option to review the PO or the Receiving Report (or Receiving "
                                           "Wizard) to see the items received."),
                            QStringLiteral("PO Received (Closed)"), MsgType::Information);
        return;
    }
    if (stored.autoReceived &&
        qvn::ui::MessageDlg(QStringLiteral("This PO has been received. Are you sure you want to continue?"),
                            QStringLiteral("Please Confirm!"), MsgType::Information,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    const std::optional<POVendor> vendor = ReadPOVendor(*DataModule1->ThisDB, stored.vendNo);
    if (!vendor) {
        qvn::ui::ShowMessage(QString::fromLatin1(kVendorNotFoundText));
        return;
    }
    EditPO->loadStored(stored, *vendor);
    EditPO->Label4->setText(QStringLiteral("Login ID: ") + LoginID + QStringLiteral("     Entered By: ") +
                            stored.iulogin);
    PODraft draft;
    const bool posted = postEditUntilStored(
        [&] {
            POEditMode = 1;
            const int result = qvn::ui::ShowModal(EditPO);
            POEditMode = 0;
            if (result == qvn::ui::mrOk)
                draft = EditPO->draft();
            return result;
        },
        [&] {
            HideAgingChartForPosting();
            PostEditedPO(poTables(), draft, postingContext());
        },
        [] { EditPO->keepContentsOnNextShow(); }, QStringLiteral("PO"));
    if (!posted)
        return;
    setStatusPanelText(1, QStringLiteral("Edit PO ") + shownPONumber(stored.ivNum) + QStringLiteral(" complete."));
}

void TPOManager::Button2Click()
{
    if (!CheckRight(QLatin1Char('4'), QStringLiteral("You are not authorized to delete data.")))
        return;
    if (AuditTrail == QLatin1String("Y")) {
        qvn::ui::MessageDlg(QStringLiteral("The Audit Trail feature is turned on. Unable to delete PO."),
                            QStringLiteral("Audit Trail"), MsgType::Information);
        return;
    }
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || t->isEmpty() || postingOpen())
        return;
    const PostingScope posting;
    const QString number = field(*t, "IvNum").trimmed();
    if (POIsClosed(field(*t, "PORecDt")))
        qvn::ui::MessageDlg(QStringLiteral("This PO has been fully received (closed). You should NOT delete this PO. "
                                           "If you decide to delete this PO, the items previously received will be "
                                           "REMOVED from stock!"),
                            QStringLiteral("Warning: PO Received"), MsgType::Information);
    if (qvn::ui::MessageDlg(QStringLiteral("Are you sure that you want to delete this record?"),
                            QStringLiteral("Delete PO: ") + shownPONumber(number), MsgType::Confirmation,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    HideAgingChartForPosting();
    const bool hadReceivers = DeletePO(poTables());
    setStatusPanelText(1, QStringLiteral("Deleted PO ") + shownPONumber(number));
    countRecords();
    if (hadReceivers)
        qvn::ui::MessageDlg(QString::fromLatin1(kReceiversPresentText), QString::fromLatin1(kReceiversPresentCaption),
                            MsgType::Information);
}

// ---- find, filter, refresh ------------------------------------------------------------------------------------

void TPOManager::FBtnClick()
{
    findDocumentNumber(QStringLiteral("Find PO"), QStringLiteral("PO"), QStringLiteral("ponum"));
}

void TPOManager::setFilterOff()
{
    setPartyFilterOff(SBVFilter, Shape1);
}

void TPOManager::SBVFilterClick()
{
    togglePartyFilter(SBVFilter, Shape1, QStringLiteral("Vendor"), &CustomerFilterText);
}

void TPOManager::RefreshDataBtnClick()
{
    if (refreshTable())
        countRecords();
}

void TPOManager::InvCloseClick()
{
    setModalResult(qvn::ui::mrCancel);
}
