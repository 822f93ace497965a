#pragma once
// What the invoice manager and the purchase order manager share: the document table in a grid with its views by
// index and the label naming the current one, the go-to-number search box and Find by number, the filter on the
// current row's party, Refresh and Close; New, Edit and Delete through the editor and the postings (the rights, the
// audit trail, the row's lock, the editor coming back with what was typed whenever a posting was not stored); the
// document commands Print, Send to PDF, Email, Copy to Clipboard, Batch Print and Printer Setup over each manager's
// own renderers; and the hidden TextMemo and TempGrid the document text builders work in. Each manager keeps its own
// captions, tables, renderers and checks: what differs comes in as DocumentManagerTraits or through the hooks
// below.

#include "documents/DocumentBatch.h"
#include "documents/DocumentText.h"
#include "invoicing/InvoicePosting.h"
#include "invoicing/InvoiceViews.h"
#include "masterdata/windows/ManagerForm.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QTableView;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class FrameShape;
struct PartyDef;

namespace qvn::db {
class Table;
}

// What one document manager does its own way.
struct DocumentManagerTraits {
    ManagerLayout layout;
    QString helpTopic;     // SpeedButton5 and Help > Overview
    QString documentWord;  // the audit trail's refusals: "Unable to edit <word>." ("invoices", "PO")
    QString noun;          // an edit's messages: "invoice", "PO"
    QString nounCaption;   // in captions: "Invoice", "PO"
    QString batchHint;     // BatchPrinButn's hint
    QString emailHint;     // EMInv's hint
    QString filterName;    // the filter button's object name
    QString viewLabelName; // the label naming the view
    QString documentMenu;  // the main menu's first menu: its caption and object name
    QString documentMenuName;
    // The editor's switch that prints a new document once it is stored, as a message names it.
    QString printWhenComplete;
    // The views of the table and the view of an index, nullptr for none.
    const QList<ManagerView> &(*views)() = nullptr;
    const ManagerView *(*viewOf)(const QString &index) = nullptr;
    QString *rememberedIndex = nullptr; // the index a view leaves for the next showing, its first characters
    int rememberedIndexLength = 0;
    QString numberIndex; // the index of the document number
    Qt::CaseSensitivity numberIndexCase = Qt::CaseSensitive;
    QString findCaption, findTable; // the find dialog's caption and table selector
    int findRememberedIndexLength = -1;
    QString partyWord; // the filter's status text: "Customer", "Vendor"
    QString (*partyFilterText)(const QString &partyNo) = nullptr;
    const PartyDef &(*party)() = nullptr; // the table of the parties a new document may put on the label queue
    QList<qvn::ui::TableColumn> columns;  // the grid's columns and their widths
    QList<int> widths;
    int *editMode = nullptr; // the editor's mode while the manager shows it: 0 a new document, 1 an edit
    // Send to PDF's switches, on while its dispatch runs.
    bool *pdfWantShow = nullptr;
    bool *pdfMode = nullptr;
    // Copy to Clipboard does nothing on an empty table (else the text builder is asked all the same).
    bool clipboardNeedsRow = false;
    // The captions and names of the document menu's shared items.
    QString printCaption;            // Print2
    QString batchName, batchCaption; // the batch item
    QString pdfName;                 // the Send to PDF item
    QString emailCaption;            // EmailInvoice1

    // The tables the window opens when shown and closes when closed: the documents, their lines, their counter.
    std::function<QList<qvn::db::Table *>()> tables;
    // A showing's own steps: before the grid is bound, the grid's amount columns right after, and once the tables
    // are open and the view shown; closing's own step after the tables closed. Each may be empty.
    std::function<void()> beforeShow;
    std::function<void(QTableView *grid)> amountColumns;
    std::function<void()> afterShow;
    std::function<void()> afterClose;
    // The editor: whether it is there, made ready for a new document, shown modally (its modal result), and what was
    // typed kept for its next showing.
    std::function<bool()> hasEditor;
    std::function<void()> prepareNew;
    std::function<int()> showEditor;
    std::function<void()> keepTyped;
    // The document of the table's current record as stored (StoredDocumentValues): an edit that lost its lock with
    // the link stores its draft only over the document as its edit began.
    std::function<QList<QStringList>()> storedDocument;
    // The renderers of e-mail, the clipboard text (and the number it names) and the batch run.
    QString (*email)(qvn::db::Table &view) = nullptr;
    std::optional<DocumentText> (*clipboardText)(qvn::db::Table &view) = nullptr;
    const QString *clipboardNumber = nullptr;
    BatchRunResult (*batch)(qvn::db::Table &view, const std::function<void(const QString &)> &setStatus) = nullptr;
};

class TDocumentManager : public TManagerForm {
    Q_OBJECT
public:
    TDocumentManager(const DocumentManagerTraits &traits, QWidget *parent = nullptr);

    // The view menu, the view label and the remembered index brought in line with the table's index.
    void syncView();
    void showView(const QString &index);

    // Handlers the two managers share.
    void FormShow();
    void Button1Click(); // New
    void EdittnClick();  // Edit
    void Button2Click(); // Delete (also the Delete key anywhere in the window)
    void PrnBtnClick();
    void PrnPDFClick();
    void EMInvClick();
    void ClipBtnClick();
    void BatchPrinButnClick();
    void PrinterSetup1Click();
    void FBtnClick();
    void filterClick();
    void RefreshDataBtnClick();
    void InvCloseClick();

    // --- controls (object names are the system's) ---
    QMenu *DocumentMenu = nullptr; // Invoice1 / PurchaseOrder1
    QMenu *View1 = nullptr;
    QMenu *Help1 = nullptr;
    QList<QAction *> ViewItems;
    QToolButton *NewBtn = nullptr;        // Button1
    QToolButton *SpeedButton2 = nullptr;  // Edit
    QToolButton *SpeedButton3 = nullptr;  // Delete
    QToolButton *BTNVInv = nullptr;       // View
    QToolButton *SpeedButton1 = nullptr;  // Print
    QToolButton *BatchPrinButn = nullptr; // Batch Print
    QToolButton *SpeedButton4 = nullptr;  // Copy to Clipboard
    QToolButton *PrnPDF = nullptr;        // Send to PDF
    QToolButton *EMInv = nullptr;         // Email
    QToolButton *FBtn = nullptr;          // Find
    QToolButton *RefreshDataBtn = nullptr;
    QToolButton *InvClose = nullptr;
    QToolButton *SpeedButton5 = nullptr; // Help
    QToolButton *FilterButton = nullptr; // SBFilter / SBVFilter
    FrameShape *Shape1 = nullptr;        // the filter state behind the filter button
    QLabel *ViewLabel = nullptr;         // ViewLBL / POViewLBL
    QPlainTextEdit *TextMemo = nullptr;  // hidden: plain-text bodies of the text builders
    QTableWidget *TempGrid = nullptr;    // hidden: work grid of the document texts

    // The file copy of the current row, each manager its own.
    virtual void PrintFileCopy1Click() = 0;

protected:
    // Where a manager adds its own commands: its tool buttons after View, after Email and after Refresh; its items of
    // the document menu after Quick View, after the file copy and at the end (before Find); and the pop-up menu's
    // between Delete and Find.
    enum class Place { AfterViewButton, AfterEmailButton, AfterRefreshButton, AfterQuickView, AfterFileCopy, MenuEnd };
    virtual void addOwnCommands(Place, QMenu *documents) {}
    virtual void addPopupCommands(QMenu *popup) = 0;
    // Builds the buttons and menus; the manager's constructor calls it, so that the hooks above are its own.
    void buildCommands();

    // New: what the editor holds on OK taken as the draft (also for an edit), the renderer of a new document that
    // asks to be printed (its printer chosen beforehand; none when it is not printed; its status text returned), the
    // posting (which runs print inside), and what follows a stored document (its status text set).
    virtual void takeDraft() = 0;
    virtual std::function<QString()> newDocumentPrinter() = 0;
    virtual void postNew(const NewDocumentPrint &print) = 0;
    virtual void newStored() = 0;
    // Edit of the locked current row after the shared checks; Delete of the current row after them (its number).
    virtual void editLocked() = 0;
    virtual void deleteCurrent(const QString &number) = 0;
    // The print dispatch of the current row: printCommand for the Print command, which may ask for the printer; else
    // the printer was chosen or the target is the PDF file.
    virtual QString dispatchPrint(bool printCommand) = 0;

    // What Edit tests before it rewrites a stored document (right 3, the "A" limit, the audit trail), each refusal
    // shown.
    bool mayRewriteStoredDocument();
    // Edit's question before a printed or e-mailed document is rewritten: true to go on (or when it is not printed).
    bool confirmEditOfPrinted();
    // The edit of the locked current row: the editor in edit mode until post has stored its draft (postEditUntilStored
    // with the manager's editor); true once stored. document names it in the message of a document changed meanwhile
    // ("Invoice A1001").
    bool postEdit(const std::function<void()> &post, const QString &document);
    // Delete's confirmation under the caption given.
    bool confirmDelete(const QString &caption);
    // The message of a new document's print that failed inside its posting, which stored nothing: the print's own
    // failure, the number drawn for the document that no record holds now (unless the error tells what was stored
    // already), and for a paper too small how to go on from the editor.
    QString failedPrintText(const std::exception &e, const QString &drawn) const;
    PostingContext postingContext() const;
    // Puts the party of a new document on the label queue.
    void addToLabelQueue(const QString &partyNo);
    void setFilterOff();
    static QString field(qvn::db::Table &t, const char *name);

    // Gives the lock of a record put in edit state back on every way out that does not post.
    struct LockRelease {
        qvn::db::Table *t;
        ~LockRelease();
    };

    void showEvent(QShowEvent *event) override;
    void gridEnterPressed() override;
    void deleteCommand() override { Button2Click(); }
    void searchTextChanged() override;
    void closeTables() override;

    const DocumentManagerTraits m_traits;
    // The document as stored when the edit under way locked it.
    QList<QStringList> m_editBegunFrom;
};
