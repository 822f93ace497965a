#include "invoicing/windows/InvManager.h"

#include "documents/DocumentContext.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/DocumentPosting.h"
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
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/dialogs/TimerForm.h"
#include "shell/session/DataModule.h"
#include "shell/session/Rights.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

QString InvIndexName = QStringLiteral("idate");
qvn::ui::FormInstance<TInvManager> InvManager;

namespace {

using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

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

QString timerText()
{
    return TimerForm && TimerForm->isRunning() ? QStringLiteral("Timer running...") : QStringLiteral("Timer Off");
}

// The editor made ready for a new invoice.
void prepareNewInvoice()
{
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
}

DocumentManagerTraits invoiceTraits()
{
    DocumentManagerTraits d;
    ManagerLayout &l = d.layout;
    l.objectName = QStringLiteral("InvManager");
    l.caption = QStringLiteral("Invoice Manager");
    l.positionSection = QStringLiteral("IvListForm");
    l.gridName = QStringLiteral("InvList");
    l.popupName = QStringLiteral("PopupMenu1");
    l.shapeName = QStringLiteral("InvShape1");
    l.searchName = QStringLiteral("InvSearchEB");
    l.searchLabel = QStringLiteral("&Goto Invoice Number:");
    l.searchMaxLength = 9;
    d.helpTopic = QStringLiteral("Invoice Manager");
    d.documentWord = QStringLiteral("invoices");
    d.noun = QStringLiteral("invoice");
    d.printWhenComplete = QStringLiteral("Print when complete");
    d.nounCaption = QStringLiteral("Invoice");
    d.batchHint = QStringLiteral("Batch Print/Email");
    d.emailHint = QStringLiteral("Email Invoice");
    d.filterName = QStringLiteral("SBFilter");
    d.viewLabelName = QStringLiteral("ViewLBL");
    d.documentMenu = QStringLiteral("&Invoices");
    d.documentMenuName = QStringLiteral("Invoice1");
    d.views = &InvoiceViews;
    d.viewOf = &InvoiceViewOf;
    d.rememberedIndex = &InvIndexName;
    d.rememberedIndexLength = 5;
    d.numberIndex = QStringLiteral("ino");
    d.numberIndexCase = Qt::CaseSensitive;
    d.findCaption = QStringLiteral("Find Invoice");
    d.findTable = QStringLiteral("Inv");
    d.findRememberedIndexLength = 6;
    d.partyWord = QStringLiteral("Customer");
    d.partyFilterText = &CustomerFilterText;
    d.party = &CustomerParty;
    d.columns = {{QStringLiteral("ivsortdt"), QStringLiteral("Year/Mo/Dy")},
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
                 {QStringLiteral("ivnotes"), QStringLiteral("Notes/Comments")}};
    d.widths = {68, 17, 80, 80, 90, 90, 90, 80, 90, 80, 71, 300};
    d.editMode = &InvEditMode;
    d.pdfWantShow = &MyPdf.WantShow;
    d.pdfMode = &DocPdfMode;
    d.printCaption = QStringLiteral("&Print Invoice");
    d.batchName = QStringLiteral("BatchPrintEmail1");
    d.batchCaption = QStringLiteral("&Batch Print/Email...");
    d.pdfName = QStringLiteral("SendtoPDF1");
    d.emailCaption = QStringLiteral("E&mail Invoice");
    d.tables = [] { return QList{DataModule1->InvTbl, DataModule1->InvDtlTbl, DataModule1->nxtnumTbl}; };
    d.beforeShow = [] { DocPdfMode = DocEmailMode = false; };
    d.amountColumns = [](QTableView *grid) {
        for (int c : {5, 6, 8})
            grid->setItemDelegateForColumn(c, new AmountDelegate(grid));
    };
    d.afterShow = [] { DataModule1->InvDtlTbl->setIndexName(QStringLiteral("DtlInvNo")); };
    d.afterClose = [] { CustPickMode = false; };
    d.hasEditor = [] { return bool(EditInvoice); };
    d.prepareNew = &prepareNewInvoice;
    d.showEditor = [] { return qvn::ui::ShowModal(EditInvoice); };
    d.keepTyped = [] { EditInvoice->keepContentsOnNextShow(); };
    d.storedDocument = [] {
        return StoredDocumentValues(*DataModule1->InvTbl, *DataModule1->InvDtlTbl, &DocumentLinesOf);
    };
    d.email = &EmailInvoice;
    d.clipboardText = &BuildInvoiceClipboardText;
    d.clipboardNumber = &DocNumber;
    d.batch = &RunInvoiceBatch;
    return d;
}

} // namespace

TInvManager::TInvManager(QWidget *parent) : TDocumentManager(invoiceTraits(), parent)
{
    InvSearchEB = SearchBox;
    buildCommands();
    Invoice1 = DocumentMenu;
    SBFilter = FilterButton;
    ViewLBL = ViewLabel;
    TextMemo->setFont(QFont(QStringLiteral("MS Sans Serif"), -1));
}

qvn::db::Table *TInvManager::table() const
{
    return DataModule1 ? DataModule1->InvTbl : nullptr;
}

void TInvManager::addOwnCommands(Place place, QMenu *m)
{
    using F = TInvManager;
    switch (place) {
    case Place::AfterViewButton:
        CustDataButn = addButton("CustDataButn", QStringLiteral("Customer Data"), &F::CustDataBtnClick);
        break;
    case Place::AfterEmailButton:
        SpeedButton6 = addButton("SpeedButton6", QStringLiteral("Print Packing Slip"), &F::PrintPackingSlip1Click);
        break;
    case Place::AfterRefreshButton:
        TimerBtn = addButton("TimerBtn", QStringLiteral("QV Timer"), &F::TimerBtnClick);
        break;
    case Place::AfterQuickView:
        addCommand(m, "CustomerData1", QStringLiteral("&Customer Data"), &F::CustDataBtnClick);
        m->addSeparator();
        break;
    case Place::AfterFileCopy:
        addCommand(m, "PrintPackingSlip1", QStringLiteral("Print Pa&cking Slip"), &F::PrintPackingSlip1Click);
        addCommand(m, "PrintPickList1", QStringLiteral("Print Pick List"), &F::PrintPickList1Click);
        break;
    case Place::MenuEnd:
        m->addSeparator();
        addCommand(m, "RepeatBillingSetup1", QStringLiteral("&Repeat Billing Setup..."), &F::RepeatBillingSetup1Click);
        break;
    }
}

void TInvManager::addPopupCommands(QMenu *popup)
{
    using F = TInvManager;
    popup->addSeparator();
    addCommand(popup, "PrintInvoice1", QStringLiteral("&Print Invoice"), &F::PrnBtnClick);
    addCommand(popup, "PrintPackingSlip2", QStringLiteral("Print Packing Slip"), &F::PrintPackingSlip1Click);
    addCommand(popup, "PrintPickList2", QStringLiteral("Print Pick List"), &F::PrintPickList1Click);
    addCommand(popup, "SendtoPDF2", QStringLiteral("Send to PDF"), &F::PrnPDFClick);
    addCommand(popup, "Email1", QStringLiteral("E&mail..."), &F::EMInvClick);
}

// ---- postings -------------------------------------------------------------------------------------------------

InvoiceTables TInvManager::invoiceTables() const
{
    return {DataModule1->InvTbl, DataModule1->InvDtlTbl, DataModule1->nxtnumTbl, DataModule1->ProdTbl};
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

void TInvManager::takeDraft()
{
    m_draft = EditInvoice->draft();
}

std::function<QString()> TInvManager::newDocumentPrinter()
{
    DocumentPrinters printers = SharedDocumentPrinters();
    if (!m_draft.print || (AsksForPrinter() && !printers.printerSetup()))
        return {};
    return [this, printers] { return DispatchPrint(currentPrintRow(), printers, PrintCaller::PrinterChosen); };
}

void TInvManager::postNew(const NewDocumentPrint &print)
{
    InvTodayDate = m_draft.date;
    m_stored = PostNewInvoice(invoiceTables(), m_draft, postingContext(), print);
}

void TInvManager::newStored()
{
    EditInvoice->INum->setText(m_stored.number);
    setStatusPanelText(1, QStringLiteral("Added invoice %1 containing %2 line item(s).")
                              .arg(UserID + m_stored.number.trimmed())
                              .arg(m_stored.lines));
    countRecords();
    if (FormSettings.newInvoiceToLabelQueue == QLatin1String("Y"))
        addToLabelQueue(m_draft.custNo);
    if (!m_draft.quote)
        creditLimitNote(m_draft.custNo, m_draft.creditLimit);
}

void TInvManager::editLocked()
{
    qvn::db::Table *t = table();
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
    if (tran != QLatin1String("Q") && !confirmEditOfPrinted())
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
    const QString document = (tran == QLatin1String("Q") ? QStringLiteral("Quote ") : QStringLiteral("Invoice ")) +
                             stored->ivNum.trimmed();
    const bool posted = postEdit([&] { PostEditedInvoice(invoiceTables(), m_draft, tran, postingContext()); },
                                 document);
    if (!posted)
        return;
    CustGotoNo = m_draft.custNo.trimmed();
    setStatusPanelText(1, QStringLiteral("Edit invoice ") + InvOrigNumber + QStringLiteral(" complete."));
    if (!m_draft.quote && tran != QLatin1String("R"))
        creditLimitNote(m_draft.custNo, m_draft.creditLimit);
}

void TInvManager::deleteCurrent(const QString &number)
{
    qvn::db::Table *t = table();
    const QString tran = field(*t, "IvTran");
    if (AmountOf(field(*t, "IvPaid")).value_or(qvn::Decimal()) > qvn::Decimal())
        qvn::ui::MessageDlg(QStringLiteral("This record has payment activity. If you delete this item, the payment "
                                           "will also be completely removed from the system."),
                            QStringLiteral("Paid Item"), MsgType::Information);
    if (!confirmDelete(QStringLiteral("Confirm - Delete: ") + number))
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

QString TInvManager::dispatchPrint(bool printCommand)
{
    return DispatchPrint(currentPrintRow(), SharedDocumentPrinters(),
                         printCommand ? PrintCaller::Command : PrintCaller::PrinterChosen);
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

void TInvManager::TimerBtnClick()
{
    if (TimerForm)
        qvn::ui::Show(TimerForm);
}
