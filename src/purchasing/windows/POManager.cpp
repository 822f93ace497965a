/*
 * Builds the purchase order manager on the shared document manager. poTraits fills in the layout,
 * columns, views and callbacks that the base class drives. TPOManager overrides the new, edit and
 * delete steps with the purchase order postings. takeDraft fills m_draft, which
 * newDocumentPrinter, postNew and newStored read. postNew fills m_stored, which newStored reports,
 * so takeDraft must run before the others and postNew before newStored. editLocked and
 * deleteCurrent work on the current row of POTbl, and the grand total column is drawn with its
 * decimal points lined up.
 */
#include "purchasing/windows/POManager.h"

#include "invoicing/DocumentPosting.h"
#include "invoicing/InvoiceViews.h"
#include "masterdata/Party.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "purchasing/POViews.h"
#include "purchasing/PurchaseOrders.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/documents/POPage.h"
#include "purchasing/documents/POText.h"
#include "purchasing/windows/EditPO.h"
#include "purchasing/windows/POBatch.h"
#include "purchasing/windows/POEmail.h"
#include "purchasing/windows/POPrinting.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/common/Postings.h"
#include "shell/common/Session.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

qvn::ui::FormInstance<TPOManager> POManager;

namespace {

using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

// The messages of Edit and Delete name an order by the nine characters its detail rows were once filed under.
QString shownPONumber(const QString &ivNum)
{
    // Trimmed first, so leading blanks do not count toward the nine: " 123456789012" shows as
    // "123456789".
    return ivNum.trimmed().left(9);
}

// The grand totals drawn ",0.00" with their points one above the other: the whole part ends a fixed distance
// from the cell's right edge, the point and the cents follow it.
class PointAlignedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString().trimmed();
        // An empty cell or a text that is not a number is drawn by the default delegate,
        // unchanged.
        if (text.isEmpty() || !IsValidNumber(text)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws the background, selection and focus with the text cleared, so its own
        // text does not overlap the two parts drawn below.
        QStyleOptionViewItem blank = option;
        initStyleOption(&blank, index);
        blank.text.clear();
        QStyle *style = blank.widget ? blank.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &blank, painter, blank.widget);
        // Reached only when IsValidNumber accepted the text; ShownAmount gives the ",0.00" form
        // that is split at its last point.
        const QString shown = ShownAmount(*AmountOf(text));
        const int point = int(shown.lastIndexOf(QLatin1Char('.')));
        const QFontMetrics metrics(blank.font);
        const QRect cell = option.rect;
        // x is where the point starts: the width of ".00" plus 4 pixels in from the right edge. It
        // is the same on every row whatever the digits. For example, a right edge of 200 with
        // ".00" 18 pixels wide gives x = 178: the whole part ends at 178 and ".nn" starts there.
        const int x = cell.right() - metrics.horizontalAdvance(QStringLiteral(".00")) - 4;
        painter->save();
        painter->setFont(blank.font);
        painter->setPen(
            blank.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // On the same base line as the other cells of the row, which the style centres in the cell.
        const QRect whole(cell.left(), cell.top(), x - cell.left(), cell.height());
        const QRect cents(x, cell.top(), cell.right() + 1 - x, cell.height());
        // Each part is clipped to its own rectangle, so a whole part too wide for the cell is cut
        // on the left instead of running into the cents.
        painter->setClipRect(whole);
        painter->drawText(whole, Qt::AlignRight | Qt::AlignVCenter, shown.left(point));
        painter->setClipRect(cents);
        painter->drawText(cents, Qt::AlignLeft | Qt::AlignVCenter, shown.mid(point));
        painter->restore();
    }
};

// Everything the base manager is told about purchase orders. That covers control and settings
// names, the grid's columns, the globals it reads and writes, and the callbacks into the editor,
// postings, e-mail, clipboard and batch code.
DocumentManagerTraits poTraits()
{
    DocumentManagerTraits d;
    ManagerLayout &l = d.layout;
    l.objectName = QStringLiteral("POManager");
    l.caption = QStringLiteral("Purchase Order Manager");
    l.positionSection = QStringLiteral("POLForm");
    l.gridName = QStringLiteral("POList");
    l.popupName = QStringLiteral("PopupMenu1");
    l.shapeName = QStringLiteral("POShape1");
    l.searchName = QStringLiteral("POSearchEB");
    l.searchLabel = QStringLiteral("&Goto PO Number:");
    l.searchMaxLength = 10;
    d.helpTopic = QStringLiteral("Purchase Order Manager");
    d.documentWord = QStringLiteral("PO");
    d.noun = QStringLiteral("PO");
    d.printWhenComplete = QStringLiteral("Print PO when complete");
    d.nounCaption = QStringLiteral("PO");
    d.batchHint = QStringLiteral("Batch Print");
    d.emailHint = QStringLiteral("Email PO");
    d.filterName = QStringLiteral("SBVFilter");
    d.viewLabelName = QStringLiteral("POViewLBL");
    d.documentMenu = QStringLiteral("&Purchase Order");
    d.documentMenuName = QStringLiteral("PurchaseOrder1");
    d.views = &POViews;
    d.viewOf = &POViewOf;
    d.rememberedIndex = &POViewIndex;
    d.rememberedIndexLength = 10;
    d.numberIndex = QStringLiteral("ponum");
    d.numberIndexCase = Qt::CaseInsensitive;
    d.findCaption = QStringLiteral("Find PO");
    d.findTable = QStringLiteral("PO");
    d.partyWord = QStringLiteral("Vendor");
    d.partyFilterText = &CustomerFilterText;
    d.party = &VendorParty;
    d.columns = {{QStringLiteral("ivsortdt"), QStringLiteral("Year/Mo/Dy")},
                 {QStringLiteral("ivnum"), QStringLiteral("PO Number")},
                 {QStringLiteral("ivcustno"), QStringLiteral("Vendor#")},
                 {QStringLiteral("ivsname"), QStringLiteral("Short Name")},
                 {QStringLiteral("ivtot"), QStringLiteral("Grand Total")},
                 {QStringLiteral("ivskey"), QStringLiteral("Key Code")},
                 {QStringLiteral("PORecDt"), QStringLiteral("Received")},
                 {QStringLiteral("PODateReq"), QStringLiteral("Required")},
                 {QStringLiteral("ivnotes"), QStringLiteral("Notes/Comments")}};
    // Matched to columns by position: nine widths for the nine columns, with the notes column the
    // widest.
    d.widths = {68, 80, 64, 80, 90, 64, 68, 68, 500};
    d.editMode = &POEditMode;
    d.pdfWantShow = &POMyPdf.WantShow;
    d.pdfMode = &POPdfMode;
    d.clipboardNeedsRow = true;
    d.printCaption = QStringLiteral("&Print PO");
    d.batchName = QStringLiteral("BatchPrint1");
    d.batchCaption = QStringLiteral("&Batch Print...");
    d.pdfName = QStringLiteral("MenPDFPrint");
    d.emailCaption = QStringLiteral("E&mail PO");
    // Returned as a fresh list on each call, so the handles are read from DataModule1 when the
    // base asks, not when the traits are built.
    d.tables = [] { return QList{DataModule1->POTbl, DataModule1->PODtlTbl, DataModule1->NxtPONumbTbl}; };
    // Column 4 is ivtot, Grand Total. The delegate is parented to the grid, which deletes it.
    d.amountColumns = [](QTableView *grid) { grid->setItemDelegateForColumn(4, new PointAlignedDelegate(grid)); };
    d.hasEditor = [] { return bool(EditPO); };
    d.prepareNew = [] {
        POEditMode = 0;
        EditPO->prepareNew();
    };
    d.showEditor = [] { return qvn::ui::ShowModal(EditPO); };
    d.keepTyped = [] { EditPO->keepContentsOnNextShow(); };
    d.storedDocument = [] { return StoredDocumentValues(*DataModule1->POTbl, *DataModule1->PODtlTbl, &PORowsOf); };
    d.email = &EmailPO;
    d.clipboardText = &BuildPOClipboardText;
    d.clipboardNumber = &PODocNumber;
    d.batch = &RunPOBatch;
    return d;
}

} // namespace

// The base constructor has already made the controls named in the traits. The body copies them
// into the fields with the system's names and starts the remembered index on "podate" each time a
// manager is made.
TPOManager::TPOManager(QWidget *parent) : TDocumentManager(poTraits(), parent)
{
    POSearchEB = SearchBox;
    buildCommands();
    PurchaseOrder1 = DocumentMenu;
    SBVFilter = FilterButton;
    POViewLBL = ViewLabel;
    POViewIndex = QStringLiteral("podate");
}

qvn::db::Table *TPOManager::table() const
{
    // Null while there is no data module; callers such as currentPrintRow test for it.
    return DataModule1 ? DataModule1->POTbl : nullptr;
}

void TPOManager::addPopupCommands(QMenu *popup)
{
    using F = TPOManager;
    // Each entry gives the object name, the caption with its accelerator and the handler the menu
    // item runs.
    addCommand(popup, "QuickView2", QStringLiteral("Quick &View"), &F::BTNVInvClick);
    popup->addSeparator();
    addCommand(popup, "Print1", QStringLiteral("&Print"), &F::PrnBtnClick);
    addCommand(popup, "Email1", QStringLiteral("E&mail"), &F::EMInvClick);
    addCommand(popup, "SendtoPDF1", QStringLiteral("&Send to PDF"), &F::PrnPDFClick);
    addCommand(popup, "CopyToClipboard2", QStringLiteral("Copy &To Clipboard"), &F::ClipBtnClick);
}

// ---- postings -------------------------------------------------------------------------------------------------

POTables TPOManager::poTables() const
{
    // The three tables of the traits plus ProdTbl, which the postings also read and write.
    return {DataModule1->POTbl, DataModule1->PODtlTbl, DataModule1->NxtPONumbTbl, DataModule1->ProdTbl};
}

void TPOManager::takeDraft()
{
    // Copied when the editor closes, so the later steps read this copy and not the editor.
    m_draft = EditPO->draft();
}

std::function<QString()> TPOManager::newDocumentPrinter()
{
    DocumentPrinters printers = SharedPOPrinters();
    // An empty function means no print. That happens when the draft asks for none, when the
    // receipt printer refuses (after saying so), or when the set-up dialog is shown and cancelled.
    // The order of the tests means the dialog appears only when a print was asked for and the
    // receipt printer accepts.
    if (!m_draft.print || POReceiptPrinterRefuses() ||
        (FormSettings.showPrinterDialog == QLatin1String("Y") && !printers.printerSetup()))
        return {};
    // The row is read when the function runs, not now. askPrinter is false because the set-up
    // dialog, if any, was already shown here. printers is captured by value with its renderers
    // set.
    return [this, printers] { return DispatchPOPrint(currentPrintRow(), printers, false); };
}

void TPOManager::postNew(const NewDocumentPrint &print)
{
    // The result holds the new number, its IvNum and its line count for newStored.
    m_stored = PostNewPO(poTables(), m_draft, postingContext(), print);
}

void TPOManager::newStored()
{
    POTodayDate = m_draft.date.trimmed();
    // The editor's number box shows the number just given; the status reads, for example, "Added
    // PO 1001 containing 3 line item(s)."
    EditPO->INum->setText(m_stored.number);
    setStatusPanelText(
        1, QStringLiteral("Added PO %1 containing %2 line item(s).").arg(m_stored.ivNum).arg(m_stored.lines));
    countRecords();
    // The vendor goes to the label queue only when the PO forms settings ask for it.
    if (POFormSettings.newPOToLabelQueue)
        addToLabelQueue(m_draft.vendNo);
}

// The refusals come in order: the printed-order confirmation, a closed order, a received order the
// user does not confirm, and a vendor no longer on file. Only after all of them is the editor
// loaded and the edit posted.
void TPOManager::editLocked()
{
    if (!confirmEditOfPrinted())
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
    // Only OK goes on; Cancel or closing the box leaves the order as it was.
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
    // When postEdit returns false, the edit ends here without the completion status.
    if (!postEdit([&] { PostEditedPO(poTables(), m_draft, postingContext()); },
                  QStringLiteral("PO ") + shownPONumber(stored.ivNum)))
        return;
    setStatusPanelText(1, QStringLiteral("Edit PO ") + shownPONumber(stored.ivNum) + QStringLiteral(" complete."));
}

void TPOManager::deleteCurrent(const QString &number)
{
    // A closed order only draws a warning; it can still be deleted once confirmed.
    if (POIsClosed(field(*table(), "PORecDt")))
        qvn::ui::MessageDlg(QStringLiteral("This PO has been fully received (closed). You should NOT delete this PO. "
                                           "If you decide to delete this PO, the items previously received will be "
                                           "REMOVED from stock!"),
                            QStringLiteral("Warning: PO Received"), MsgType::Information);
    if (!confirmDelete(QStringLiteral("Delete PO: ") + shownPONumber(number)))
        return;
    HideAgingChartForPosting();
    // DeletePO reports whether receivers were on file. The notice about them comes after the
    // status and count are brought up to date.
    const bool hadReceivers = DeletePO(poTables());
    setStatusPanelText(1, QStringLiteral("Deleted PO ") + shownPONumber(number));
    countRecords();
    if (hadReceivers)
        qvn::ui::MessageDlg(QString::fromLatin1(kReceiversPresentText), QString::fromLatin1(kReceiversPresentCaption),
                            MsgType::Information);
}
