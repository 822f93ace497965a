#include "invoicing/windows/InvManager.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/InvoiceViews.h"
#include "invoicing/Numbering.h"
#include "invoicing/RepeatBilling.h"
#include "invoicing/documents/InvoiceDocument.h"
#include "invoicing/documents/InvoicePdf.h"
#include "invoicing/documents/InvoiceReceipt.h"
#include "invoicing/documents/InvoiceText.h"
#include "invoicing/documents/ShowInv.h"
#include "invoicing/windows/EditInvoice.h"
#include "invoicing/windows/InvoiceBatch.h"
#include "invoicing/windows/InvoiceEmail.h"
#include "invoicing/windows/InvoicePrinting.h"
#include "invoicing/windows/QView.h"
#include "invoicing/windows/RepeatForm.h"
#include "masterdata/Party.h"
#include "masterdata/windows/CustListForm.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/print/PainterCanvas.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/PostingErrors.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/ShipWin.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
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

#include <functional>

QString InvIndexName = QStringLiteral("idate");
qvn::ui::FormInstance<TInvManager> InvManager;

namespace {

using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

ManagerLayout invoiceLayout()
{
    ManagerLayout l;
    l.objectName = QStringLiteral("InvManager");
    l.caption = QStringLiteral("Invoice Manager");
    l.positionSection = QStringLiteral("IvListForm");
    l.gridName = QStringLiteral("InvList");
    l.popupName = QStringLiteral("PopupMenu1");
    l.shapeName = QStringLiteral("InvShape1");
    l.searchName = QStringLiteral("InvSearchEB");
    l.searchLabel = QStringLiteral("&Goto Invoice Number:");
    l.searchMaxLength = 9;
    return l;
}

// The amounts of the grid drawn ",0.00" and right-aligned, so that their points line up.
class AmountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString text = option->text.trimmed();
        if (text.isEmpty() || !IsValidAmountText(text))
            return;
        option->text = ShownAmount(*AmountOf(text));
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    static bool IsValidAmountText(const QString &text) { return qvn::Decimal::fromText(text).has_value(); }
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

QString timerText()
{
    return TimerForm && TimerForm->isRunning() ? QStringLiteral("Timer running...") : QStringLiteral("Timer Off");
}

} // namespace

TInvManager::TInvManager(QWidget *parent) : TManagerForm(invoiceLayout(), parent)
{
    InvSearchEB = SearchBox;
    buildButtons();
    buildMenus();

    ViewLBL = new QLabel(Panel1);
    ViewLBL->setObjectName(QStringLiteral("ViewLBL"));
    if (auto *rows = qobject_cast<QVBoxLayout *>(Panel1->layout()))
        rows->addWidget(ViewLBL);

    TextMemo = new QPlainTextEdit(this);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setFont(QFont(QStringLiteral("MS Sans Serif"), -1));
    TextMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextMemo->hide();
    TempGrid = new QTableWidget(1, 6, this);
    TempGrid->setObjectName(QStringLiteral("TempGrid"));
    TempGrid->hide();
}

qvn::db::Table *TInvManager::table() const
{
    return DataModule1 ? DataModule1->InvTbl : nullptr;
}

void TInvManager::buildButtons()
{
    using F = TInvManager;
    NewBtn = addButton("Button1", QStringLiteral("New"), &F::Button1Click);
    SpeedButton2 = addButton("SpeedButton2", QStringLiteral("Edit"), &F::EdittnClick);
    SpeedButton3 = addButton("SpeedButton3", QStringLiteral("Delete"), &F::Button2Click);
    BTNVInv = addButton("BTNVInv", QStringLiteral("View"), &F::BTNVInvClick);
    CustDataButn = addButton("CustDataButn", QStringLiteral("Customer Data"), &F::CustDataBtnClick);
    SpeedButton1 = addButton("SpeedButton1", QStringLiteral("Print"), &F::PrnBtnClick);
    BatchPrinButn = addButton("BatchPrinButn", QStringLiteral("Batch Print/Email"), &F::BatchPrinButnClick);
    SpeedButton4 = addButton("SpeedButton4", QStringLiteral("Copy to Clipboard"), &F::ClipBtnClick);
    PrnPDF = addButton("PrnPDF", QStringLiteral("Send to PDF"), &F::PrnPDFClick);
    EMInv = addButton("EMInv", QStringLiteral("Email Invoice"), &F::EMInvClick);
    SpeedButton6 = addButton("SpeedButton6", QStringLiteral("Print Packing Slip"), &F::PrintPackingSlip1Click);
    FBtn = addButton("FBtn", QStringLiteral("Find"), &F::FBtnClick);
    RefreshDataBtn = addButton("RefreshDataBtn", QStringLiteral("Refresh"), &F::RefreshDataBtnClick);
    TimerBtn = addButton("TimerBtn", QStringLiteral("QV Timer"), &F::TimerBtnClick);
    InvClose = addButton("InvClose", QStringLiteral("Close"), &F::InvCloseClick);
    SpeedButton5 = addButton("SpeedButton5", QStringLiteral("Help"),
                             [] { qvn::sys::ShowHelpTopic(QStringLiteral("Invoice Manager")); });
    SBFilter = addButton("SBFilter", QStringLiteral("Filter"), &F::SBFilterClick);
    SBFilter->setToolTip(QStringLiteral("Filter OFF"));
    Shape1 = addFilterMark(SBFilter);
}

void TInvManager::buildMenus()
{
    using F = TInvManager;
    Invoice1 = MainMenu1->addMenu(QStringLiteral("&Invoices"));
    Invoice1->setObjectName(QStringLiteral("Invoice1"));
    View1 = MainMenu1->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));

    addCommand(Invoice1, "New1", QStringLiteral("&New..."), &F::Button1Click);
    addCommand(Invoice1, "Edit1", QStringLiteral("&Edit..."), &F::EdittnClick);
    addCommand(Invoice1, "Delete1", QStringLiteral("&Delete"), &F::Button2Click);
    Invoice1->addSeparator();
    addCommand(Invoice1, "QuickView1", QStringLiteral("Quick &View"), &F::BTNVInvClick);
    addCommand(Invoice1, "CustomerData1", QStringLiteral("&Customer Data"), &F::CustDataBtnClick);
    Invoice1->addSeparator();
    addCommand(Invoice1, "Print2", QStringLiteral("&Print Invoice"), &F::PrnBtnClick);
    addCommand(Invoice1, "PrintFileCopy1", QStringLiteral("Print &File Copy"), &F::PrintFileCopy1Click);
    addCommand(Invoice1, "PrintPackingSlip1", QStringLiteral("Print Pa&cking Slip"), &F::PrintPackingSlip1Click);
    addCommand(Invoice1, "PrintPickList1", QStringLiteral("Print Pick List"), &F::PrintPickList1Click);
    addCommand(Invoice1, "BatchPrintEmail1", QStringLiteral("&Batch Print/Email..."), &F::BatchPrinButnClick);
    addCommand(Invoice1, "PrinterSetup1", QStringLiteral("Printer &Setup..."), &F::PrinterSetup1Click);
    Invoice1->addSeparator();
    addCommand(Invoice1, "SendtoPDF1", QStringLiteral("Send t&o PDF"), &F::PrnPDFClick);
    addCommand(Invoice1, "EmailInvoice1", QStringLiteral("E&mail Invoice"), &F::EMInvClick);
    addCommand(Invoice1, "CopyToClipboard1", QStringLiteral("Copy &To Clipboard"), &F::ClipBtnClick);
    Invoice1->addSeparator();
    addCommand(Invoice1, "RepeatBillingSetup1", QStringLiteral("&Repeat Billing Setup..."),
               &F::RepeatBillingSetup1Click);
    addCommand(Invoice1, "Find1", QStringLiteral("F&ind..."), &F::FBtnClick);
    Invoice1->addSeparator();
    addCommand(Invoice1, "Exit1", QStringLiteral("E&xit"), &F::InvCloseClick);

    for (const InvoiceView &v : InvoiceViews()) {
        const QString index = v.index;
        QAction *a = addCommand(View1, v.item.toLatin1().constData(), v.caption, [this, index] { showView(index); });
        a->setCheckable(true);
        ViewItems << a;
    }
    addCommand(Help1, "Overview1", QStringLiteral("&Overview"),
               [] { qvn::sys::ShowHelpTopic(QStringLiteral("Invoice Manager")); });

    addCommand(PopupMenu, "New2", QStringLiteral("&New..."), &F::Button1Click);
    addCommand(PopupMenu, "Edit2", QStringLiteral("&Edit..."), &F::EdittnClick);
    addCommand(PopupMenu, "Delete2", QStringLiteral("&Delete"), &F::Button2Click);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "PrintInvoice1", QStringLiteral("&Print Invoice"), &F::PrnBtnClick);
    addCommand(PopupMenu, "PrintPackingSlip2", QStringLiteral("Print Packing Slip"), &F::PrintPackingSlip1Click);
    addCommand(PopupMenu, "PrintPickList2", QStringLiteral("Print Pick List"), &F::PrintPickList1Click);
    addCommand(PopupMenu, "SendtoPDF2", QStringLiteral("Send to PDF"), &F::PrnPDFClick);
    addCommand(PopupMenu, "Email1", QStringLiteral("E&mail..."), &F::EMInvClick);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "Find2", QStringLiteral("&Find..."), &F::FBtnClick);
    addCommand(PopupMenu, "Filter1", QStringLiteral("Filte&r"), &F::SBFilterClick);
    PopupMenu->addSeparator();
    addCommand(PopupMenu, "Exit2", QStringLiteral("E&xit"), &F::InvCloseClick);
}

// ---- showing, views, search -----------------------------------------------------------------------------------

void TInvManager::showEvent(QShowEvent *event)
{
    TManagerForm::showEvent(event);
    guarded([this] { FormShow(); });
}

void TInvManager::FormShow()
{
    Shape->applyHeaderColors();
    DocPdfMode = false;
    DocEmailMode = false;
    qvn::db::Table *t = table();
    if (!t || !DataModule1)
        return;
    bindGrid({{QStringLiteral("ivsortdt"), QStringLiteral("Year/Mo/Dy")},
              {QStringLiteral("ivtran"), QStringLiteral("T")},
              {QStringLiteral("ivnum"), QStringLiteral("Invoice#")},
              {QStringLiteral("ivcustno"), QStringLiteral("Customer#")},
              {QStringLiteral("ivsname"), QStringLiteral("Short Name")},
              {QStringLiteral("ivtot"), QStringLiteral("Grand Total")},
              {QStringLiteral("ivbaldue"), QStringLiteral("Balance Due")},
              {QStringLiteral("ivskey"), QStringLiteral("Key Code")},
              {QStringLiteral("ivpaid"), QStringLiteral("Paid Amout")},
              {QStringLiteral("ivpddate"), QStringLiteral("Paid Date")},
              {QStringLiteral("iulogin"), QStringLiteral("Login ID")},
              {QStringLiteral("ivnotes"), QStringLiteral("Notes/Comments")}},
             {68, 17, 80, 80, 90, 90, 90, 80, 90, 80, 71, 300});
    for (int c : {5, 6, 8})
        Grid->setItemDelegateForColumn(c, new AmountDelegate(Grid));
    t->open();
    DataModule1->InvDtlTbl->open();
    DataModule1->nxtnumTbl->open();
    tableOpened();
    t->setIndexName(InvIndexName);
    SyncInvoiceView();
    countRecords();
    setStatusPanelText(1, QStringLiteral(" "));
    clearSearchBox();
    DataModule1->InvDtlTbl->setIndexName(QStringLiteral("DtlInvNo"));
    setGridFont(FontFromRecord(ManagerFont));
    Grid->setFocus();
    t->first();
    t->last();
}

void TInvManager::closeTables()
{
    setFilterOff();
    if (DataModule1) {
        DataModule1->InvTbl->close();
        DataModule1->InvDtlTbl->close();
        DataModule1->nxtnumTbl->close();
    }
    CustPickMode = false;
}

void TInvManager::SyncInvoiceView()
{
    qvn::db::Table *t = table();
    if (InvSearchEB->text().trimmed().size() > 1)
        clearSearchBox();
    const QString index = t ? t->indexName() : QString();
    const InvoiceView *view = InvoiceViewOf(index);
    for (QAction *a : ViewItems)
        a->setChecked(view && a->objectName() == view->item);
    if (view)
        ViewLBL->setText(view->label);
    InvIndexName = index.left(5);
    ProcessMessages();
}

void TInvManager::showView(const QString &index)
{
    if (qvn::db::Table *t = table(); t && t->isOpen()) {
        t->setIndexName(index);
        SyncInvoiceView();
    }
}

void TInvManager::InvSearchEBChange()
{
    goToDocumentNumber(InvSearchEB->text(), QStringLiteral("ino"), Qt::CaseSensitive, [this] { SyncInvoiceView(); });
}

void TInvManager::gridEnterPressed()
{
    Button1Click();
    // As after any key typed in the grid, the key goes on to the search box.
    InvSearchEB->setFocus();
    InvSearchEB->setText(QStringLiteral("\r"));
}

// ---- postings -------------------------------------------------------------------------------------------------

InvoiceTables TInvManager::invoiceTables() const
{
    return {DataModule1->InvTbl, DataModule1->InvDtlTbl, DataModule1->nxtnumTbl, DataModule1->ProdTbl};
}

PostingContext TInvManager::postingContext() const
{
    return {LoginID, UserID, DateOrder, QDate::currentDate()};
}

void TInvManager::creditLimitNote(const QString &custNo, const QString &creditLimit)
{
    if (creditLimit.trimmed() == QLatin1String("0.00"))
        return;
    AgingCustNo = custNo.trimmed();
    try {
        ComputeCustomerAging();
    } catch (const std::exception &) {
        // The note is judged on the buckets as the calculation left them.
    }
    const qvn::Decimal balance = AgingBuckets[0] + AgingBuckets[1] + AgingBuckets[2] + AgingBuckets[3];
    if (const std::optional<CreditNote> note = CreditLimitNote(creditLimit, balance))
        qvn::ui::MessageDlg(note->text, note->caption, MsgType::Information);
}

void TInvManager::addToLabelQueue(const QString &custNo)
{
    if (!LabelList || !DataModule1)
        return;
    qvn::db::Table customers(DataModule1->ThisDB, QStringLiteral("Customer"));
    customers.setIndexName(QStringLiteral("custno"));
    customers.open();
    customers.setKey();
    customers.fieldByName(QStringLiteral("CustNo")).setAsString(custNo.trimmed());
    if (customers.gotoKey())
        LabelList->append(PartyLabelRow(customers, CustomerParty()));
}

void TInvManager::Button1Click()
{
    if (!CheckRight(QLatin1Char('1'), QStringLiteral("You are not authorized to enter data.")))
        return;
    qvn::db::Table *t = table();
    if (!EditInvoice || !t || !t->isOpen() || postingOpen())
        return;
    const PostingScope posting;
    InvOrigTotal = QStringLiteral("0");
    InvOrigNumber.clear();
    InvEditMode = 0;
    EditInvoice->IDate->setText(InvTodayDate);
    EditInvoice->setWindowTitle(QStringLiteral("New Invoice"));
    EditInvoice->CTaxRate->setText(TaxRate);
    EditInvoice->ITerms->setText(DefaultTerms);
    EditInvoice->Aquote->setEnabled(true);
    EditInvoice->Aquote->setChecked(false);
    InvQuoteMode = false;
    EditInvoice->Label4->setText(QStringLiteral("Login ID: ") + LoginID);
    EditInvoice->Label11->setText(timerText());
    EditInvoice->INVNOTES->clear();
    EditInvoice->KeyCode->clear();
    EditInvoice->IStmntNote->clear();

    while (qvn::ui::ShowModal(EditInvoice) == qvn::ui::mrOk) {
        const InvoiceDraft draft = EditInvoice->draft();
        // The printer is chosen before the transaction, so that no dialog waits while products are locked; a
        // cancelled choice stores the invoice unprinted.
        const DocumentPrinters printers = SharedDocumentPrinters();
        const bool print = draft.print && (!AsksForPrinter() || printers.printerSetup());
        std::function<void()> printNew;
        bool printFailed = false;
        if (print)
            printNew = [this, &printers, &printFailed] {
                ProcessMessages();
                try {
                    const QString status = DispatchPrint(currentPrintRow(), printers, PrintCaller::PrinterChosen);
                    if (!status.isEmpty())
                        setStatusPanelText(1, status);
                } catch (...) {
                    printFailed = true;
                    throw;
                }
            };
        HideAgingChartForPosting();
        InvTodayDate = draft.date;
        NewInvoiceResult result;
        try {
            result = PostNewInvoice(invoiceTables(), draft, postingContext(), printNew);
        } catch (const NumberInUseError &e) {
            qvn::ui::MessageDlg(QString::fromStdString(e.what()), e.caption(), MsgType::Warning);
            EditInvoice->keepContentsOnNextShow();
            continue;
        } catch (const std::exception &e) {
            ShowStandardError(e);
            // A printer that failed took the posting back with it, as did a link to the server that broke; what was
            // typed comes back in the editor, to be printed or saved again (after a look, when the message says the
            // invoice may have been stored).
            if (printFailed || KeepsTyped(e)) {
                EditInvoice->keepContentsOnNextShow();
                continue;
            }
            return;
        }
        EditInvoice->INum->setText(result.number);
        setStatusPanelText(1, QStringLiteral("Added invoice %1 containing %2 line item(s).")
                                  .arg(UserID + result.number.trimmed())
                                  .arg(result.lines));
        countRecords();
        if (FormSettings.newInvoiceToLabelQueue == QLatin1String("Y"))
            addToLabelQueue(draft.custNo);
        if (!draft.quote)
            creditLimitNote(draft.custNo, draft.creditLimit);
        return;
    }
}

bool TInvManager::mayRewriteStoredDocument()
{
    if (!CheckRight(QLatin1Char('3'), QStringLiteral("You are not authorized to edit data.")))
        return false;
    qvn::db::Table *t = table();
    if (HasRight(QLatin1Char('A')) && field(*t, "iulogin").trimmed().toUpper() != LoginID.trimmed().toUpper()) {
        qvn::ui::MessageDlg(QStringLiteral("You are not authorized to edit data that was not entered by your login "
                                           "ID. See your System Administrator."),
                            QStringLiteral("System Security: A"), MsgType::Error);
        return false;
    }
    if (AuditTrail == QLatin1String("Y")) {
        qvn::ui::MessageDlg(QStringLiteral("The Audit Trail feature is turned on. Unable to edit invoices."),
                            QStringLiteral("Audit Trail"), MsgType::Information);
        return false;
    }
    return true;
}

void TInvManager::EdittnClick()
{
    if (currentRowEmpty(QStringLiteral("IvNum")))
        return;
    if (!mayRewriteStoredDocument())
        return;
    qvn::db::Table *t = table();
    if (!EditInvoice || postingOpen())
        return;
    const PostingScope posting;
    InvEditMode = 1;
    const auto editEnds = qScopeGuard([] { InvEditMode = 0; });
    if (!lockCurrentRecord())
        return;
    const LockRelease release{t};

    const QString tran = field(*t, "IvTran");
    if (tran == QLatin1String("Z") || tran == QLatin1String("X")) {
        qvn::ui::MessageDlg(QStringLiteral("This record is part of a partial-payment record and may not be edited."),
                            QStringLiteral("Partial Payments"), MsgType::Information);
        return;
    }
    if (tran == QLatin1String("R"))
        qvn::ui::MessageDlg(QStringLiteral("This is a repeat billing master record.  Changes to this record will be "
                                           "reflected in future generated invoices."),
                            QStringLiteral("Please Note"), MsgType::Information);
    if (tran == QLatin1String("D")) {
        qvn::ui::MessageDlg(QStringLiteral("This record is a deposit. You may not edit this record, however, you can "
                                           "delete it."),
                            QStringLiteral("Deposit on Account"), MsgType::Information);
        return;
    }
    if (tran == QLatin1String("T")) {
        qvn::ui::MessageDlg(QStringLiteral("This record is a deposit which has been previously offset (taken). Unable "
                                           "to edit this record."),
                            QStringLiteral("Deposit Taken"), MsgType::Information);
        return;
    }
    if (field(*t, "IvPrinted") == QLatin1String("Y") && tran != QLatin1String("Q") &&
        qvn::ui::MessageDlg(QStringLiteral("This invoice has been printed or emailed. Are you sure you want to edit "
                                           "this record?"),
                            QStringLiteral("Printed/Emailed Invoice"), MsgType::Confirmation,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    if (AmountOf(field(*t, "IvPaid")).value_or(qvn::Decimal()) > qvn::Decimal() &&
        qvn::ui::MessageDlg(QStringLiteral("This invoice has payment activity. Are you sure you want to edit this?"),
                            QStringLiteral("Payment Activity"), MsgType::Confirmation,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;

    const bool invoiceOrQuote = tran == QLatin1String("I") || tran == QLatin1String("Q");
    InvQuoteMode = tran == QLatin1String("Q");
    EditInvoice->Aquote->setEnabled(invoiceOrQuote);
    EditInvoice->setWindowTitle(QStringLiteral("Edit Invoice"));
    const std::optional<StoredInvoice> stored = ReadStoredInvoice(invoiceTables(), DateOrder, TaxRate);
    if (!stored) {
        qvn::ui::ShowMessage(QString::fromLatin1(kCustomerNotFoundText));
        return;
    }
    EditInvoice->loadStored(*stored);
    EditInvoice->Label4->setText(QStringLiteral("Login ID: ") + LoginID + QStringLiteral("   Entered by: ") +
                                 stored->iulogin);
    EditInvoice->Label11->setText(timerText());
    InvOrigNumber = stored->ivNum;
    InvOrigTotal = stored->origTotal;
    InvoiceDraft draft;
    const bool posted = postEditUntilStored(
        [&] {
            InvEditMode = 1;
            const int result = qvn::ui::ShowModal(EditInvoice);
            InvEditMode = 0;
            if (result == qvn::ui::mrOk)
                draft = EditInvoice->draft();
            return result;
        },
        [&] {
            HideAgingChartForPosting();
            PostEditedInvoice(invoiceTables(), draft, tran, postingContext());
        },
        [] { EditInvoice->keepContentsOnNextShow(); }, QStringLiteral("invoice"));
    if (!posted)
        return;
    CustGotoNo = draft.custNo.trimmed();
    setStatusPanelText(1, QStringLiteral("Edit invoice ") + InvOrigNumber + QStringLiteral(" complete."));
    if (!draft.quote && tran != QLatin1String("R"))
        creditLimitNote(draft.custNo, draft.creditLimit);
}

void TInvManager::Button2Click()
{
    if (!CheckRight(QLatin1Char('4'), QStringLiteral("You are not authorized to delete data.")))
        return;
    if (AuditTrail == QLatin1String("Y")) {
        qvn::ui::MessageDlg(QStringLiteral("The Audit Trail feature is turned on. Unable to delete invoices."),
                            QStringLiteral("Audit Trail"), MsgType::Information);
        return;
    }
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || t->isEmpty() || postingOpen())
        return;
    const PostingScope posting;
    const QString number = field(*t, "IvNum").trimmed();
    const QString tran = field(*t, "IvTran");
    if (AmountOf(field(*t, "IvPaid")).value_or(qvn::Decimal()) > qvn::Decimal())
        qvn::ui::MessageDlg(QStringLiteral("This record has payment activity. If you delete this item, the payment "
                                           "will also be completely removed from the system."),
                            QStringLiteral("Paid Item"), MsgType::Information);
    if (qvn::ui::MessageDlg(QStringLiteral("Are you sure that you want to delete this record?"),
                            QStringLiteral("Confirm - Delete: ") + number, MsgType::Confirmation,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    bool returnStock = false;
    if (OffersStockReturn(tran, number)) {
        const int answer = qvn::ui::MessageDlg(
            QStringLiteral("Do you want to add any stock items [products NOT marked as non-stock or non-depleting] on "
                           "this invoice back into your inventory stock count?"),
            QStringLiteral("Return Invoiced Products to Your Stock Count?"), MsgType::Confirmation,
            MsgButtons::YesNoCancel);
        if (answer == qvn::ui::mrCancel)
            return;
        returnStock = answer == qvn::ui::mrYes;
    }
    HideAgingChartForPosting();
    DeleteInvoice(invoiceTables(), returnStock);
    setStatusPanelText(1, QStringLiteral("Deleted Record ") + number + QStringLiteral(" Complete."));
    countRecords();
}

// ---- views of one row -----------------------------------------------------------------------------------------

void TInvManager::BTNVInvClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    if (const std::optional<QString> refusal = ViewRefusal(field(*t, "IvNum"), field(*t, "IvTran"))) {
        qvn::ui::ShowMessage(*refusal);
        return;
    }
    if (!ShowInv)
        return;
    DocNumber = field(*t, "IvNum").trimmed();
    qvn::ui::ShowModal(ShowInv);
}

void TInvManager::CustDataBtnClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || !QView)
        return;
    if (field(*t, "IvNum").trimmed().isEmpty()) {
        qvn::ui::ShowMessage(QStringLiteral("There is no record currently selected."));
        return;
    }
    InvoiceRowTexts row;
    row.ivNum = field(*t, "IvNum");
    row.tran = field(*t, "IvTran");
    row.printed = field(*t, "IvPrinted");
    row.ivDate = field(*t, "IvDate");
    row.nextDue = field(*t, "IvRNextDue");
    row.created = field(*t, "IvRCreated");
    row.total = field(*t, "IvTot");
    row.paid = field(*t, "IvPaid");
    row.balance = field(*t, "IvBalDue");
    const CustomerDataTexts texts = CustomerDataOf(row, DateOrder);
    QView->PIFlag->setVisible(texts.printed);
    QView->Label18->setVisible(texts.repeat);
    QView->IvDate->setText(texts.date);
    QView->DataType->setText(texts.dataType);
    QView->IvNum->setText(texts.number);
    QView->InvTot->setText(texts.total);
    QView->Label12->setText(texts.totalCaption);
    QView->Label13->setText(texts.paidCaption);
    QView->Label14->setText(texts.balanceCaption);
    QView->Label10->setText(texts.dateCaption);
    QView->PdAmount->setText(texts.paid);
    QView->IBalDue->setText(texts.balance);

    qvn::db::Table customers(DataModule1->ThisDB, QStringLiteral("Customer"));
    customers.setIndexName(QStringLiteral("custno"));
    customers.open();
    customers.setKey();
    customers.fieldByName(QStringLiteral("CustNo")).setAsString(field(*t, "IvCustNo"));
    if (!customers.gotoKey()) {
        qvn::ui::ShowMessage(QString::fromLatin1(kCustomerNotFoundText));
        return;
    }
    QView->CustName->setText(field(customers, "CustName"));
    QView->CustNo->setText(field(customers, "CustNo"));
    AgingCustNo = field(customers, "CustNo").trimmed();
    QView->Pnum->setText(field(customers, "CustPh1"));
    customers.close();
    ComputeCustomerAging();
    const CustomerBlockTexts block = CustomerBlockOf(AgingBuckets, LastPaymentDate, LastInvoiceDate, DateOrder);
    QView->CustBal->setText(block.balance);
    QView->LstPmt->setText(block.lastPayment);
    QView->LstInv->setText(block.lastInvoice);
    QLabel *buckets[] = {QView->a0to30, QView->a3160, QView->A6190, QView->AO90};
    for (std::size_t i = 0; i < 4; ++i)
        buckets[i]->setText(block.buckets[i]);
    qvn::ui::ShowModal(QView);
}

// ---- document commands ----------------------------------------------------------------------------------------

bool TInvManager::isInvoice(const QString &refusal)
{
    qvn::db::Table *t = table();
    if (t && t->isOpen() && field(*t, "IvTran") == QLatin1String("I"))
        return true;
    qvn::ui::MessageDlg(refusal, QStringLiteral("Not an Invoice"), MsgType::Information);
    return false;
}

PrintRow TInvManager::currentPrintRow() const
{
    qvn::db::Table &t = *table();
    return {field(t, "IvNum"), field(t, "IvTran"), field(t, "IvCustNo")};
}

// The mode by value: the pick list hands in DocMode itself, which the context of the row would overwrite.
void TInvManager::printOneDocument(QString mode, const std::function<QString()> &render)
{
    const PrintRow row = currentPrintRow();
    SetDocumentContext(row.ivNum, row.tran, row.custNo);
    DocMode = mode;
    const QString status = render();
    if (qvn::db::Table *t = table())
        ShowWrittenMarks(*t);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
    ProcessMessages();
}

void TInvManager::PrnBtnClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    const QString status = DispatchPrint(currentPrintRow(), SharedDocumentPrinters(), PrintCaller::Command);
    ShowWrittenMarks(*t);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
    ProcessMessages();
}

void TInvManager::PrintFileCopy1Click()
{
    if (isInvoice(QStringLiteral("This record must be an invoice (Type I) to print a File Copy. To reprint other "
                                 "document types, click on the item and then select the print option.")))
        printOneDocument(QString::fromLatin1(kModeFileCopy), mainRenderer());
}

void TInvManager::PrintPackingSlip1Click()
{
    if (isInvoice(QStringLiteral("This record must be an invoice (Type I) to print a Packing Slip.")))
        printOneDocument(QString::fromLatin1(kModePackingSlip), mainRenderer());
}

void TInvManager::PrintPickList1Click()
{
    // The pick list leaves the mode as it was.
    if (isInvoice(QStringLiteral("This record must be an invoice (Type I) to print a Pick List.")))
        printOneDocument(DocMode, &PrintPickList);
}

std::function<QString()> TInvManager::mainRenderer()
{
    return MainRenderer(SharedDocumentPrinters());
}

void TInvManager::BatchPrinButnClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen() || !CheckExclusiveUse(QStringLiteral("Batch Print/Email Invoices")))
        return;
    const BatchRunResult result = RunInvoiceBatch(*t, [this](const QString &text) { setStatusPanelText(1, text); });
    if (!result.status.isEmpty())
        setStatusPanelText(1, result.status);
    if (result.closeManager)
        InvCloseClick();
}

void TInvManager::PrinterSetup1Click()
{
    ShowPrinterSetup();
}

void TInvManager::PrnPDFClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    // The file opens in the program's PDF view; the modes go back however the dispatch ends.
    struct PdfMode {
        PdfMode() { MyPdf.WantShow = DocPdfMode = true; }
        ~PdfMode() { MyPdf.WantShow = DocPdfMode = false; }
    } pdfMode;
    const QString status = DispatchPrint(currentPrintRow(), SharedDocumentPrinters(), PrintCaller::PrinterChosen);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
    ProcessMessages();
}

void TInvManager::EMInvClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    const QString status = EmailInvoice(*t);
    if (!status.isEmpty())
        setStatusPanelText(1, status);
}

void TInvManager::ClipBtnClick()
{
    qvn::db::Table *t = table();
    if (!t || !t->isOpen())
        return;
    const std::optional<InvoiceText> text = BuildInvoiceClipboardText(*t);
    if (text) {
        TextMemo->setFont(qvn::print::PainterCanvas::toQFont(InvoiceTextFont(InvoiceTextKind::Clipboard)));
        TextMemo->setPlainText(text->lines.join(QLatin1Char('\n')));
    }
    // Only a whole text went to the clipboard.
    if (text && text->complete)
        setStatusPanelText(1, QStringLiteral("Document: ") + DocNumber +
                                  QStringLiteral(" was copied to Windows Clipboard."));
    Grid->setFocus();
    ProcessMessages();
}

void TInvManager::RepeatBillingSetup1Click()
{
    if (!CheckRight(QLatin1Char('1'), QStringLiteral("You are not authorized to enter data.")))
        return;
    // Setting up a master rewrites a stored invoice, its lines and its stock: what may edit it may set it up.
    if (currentRowEmpty(QStringLiteral("IvNum")) || !mayRewriteStoredDocument())
        return;
    qvn::db::Table *t = table();
    if (!RepeatForm || postingOpen())
        return;
    const PostingScope posting;
    if (!lockCurrentRecord())
        return;
    const LockRelease release{t};
    if (const std::optional<Notice> refusal = RepeatSetupRefusal(*t)) {
        ShowNotice(*refusal);
        return;
    }
    const RepeatDialogFill fill = RepeatDialogOf(*t, DateOrder);
    RepeatIsMaster = fill.master;
    RepeatForm->fill(fill);
    RepeatForm->adjustSize();
    const QPoint top = Grid->mapToGlobal(QPoint(0, 0));
    RepeatForm->move(x() + (width() - RepeatForm->width()) / 2, top.y() + Panel1->height());
    if (qvn::ui::ShowModal(RepeatForm) != qvn::ui::mrOk)
        return;
    HideAgingChartForPosting();
    try {
        PostRepeatSetup(invoiceTables(), RepeatForm->setup(), DateOrder);
    } catch (const std::exception &e) {
        ShowStandardError(e);
    }
}

// ---- find, filter, refresh ------------------------------------------------------------------------------------

void TInvManager::FBtnClick()
{
    findDocumentNumber(QStringLiteral("Find Invoice"), QStringLiteral("Inv"), QStringLiteral("ino"), 6);
}

void TInvManager::setFilterOff()
{
    setPartyFilterOff(SBFilter, Shape1);
}

void TInvManager::SBFilterClick()
{
    togglePartyFilter(SBFilter, Shape1, QStringLiteral("Customer"), &CustomerFilterText);
}

void TInvManager::RefreshDataBtnClick()
{
    if (refreshTable())
        countRecords();
}

void TInvManager::TimerBtnClick()
{
    if (TimerForm)
        qvn::ui::Show(TimerForm);
}

void TInvManager::InvCloseClick()
{
    setModalResult(qvn::ui::mrCancel);
}
