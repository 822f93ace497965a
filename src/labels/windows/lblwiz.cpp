/*
 * Builds the label wizard window (menus, a layout panel, a tool bar, the queue table bound to the
 * shared LabelList model, filter and aging-load buttons, a status bar) and fills the print queue
 * from several sources. Rows come from a manager list picked one at a time, from all or filtered
 * customers, vendors or products in the database, from one aging category of open items, or from a
 * saved record-list file; each path ends in appendRows, which adds to LabelList and scrolls to the
 * bottom. The queue can also be saved, exported as address text, trimmed or cleared, and the
 * status bar reports counts after each change. Sources are numbered 0 customer, 1 vendor, 2
 * product in addPicked, loadAll, filter and kSourceNames alike.
 */
#include "labels/windows/lblwiz.h"

#include "labels/QueueLoads.h"
#include "labels/RecordList.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ProdList.h"
#include "masterdata/windows/VenListForm.h"
#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/BarCode1.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/Session.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/session/DataModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

qvn::ui::FormInstance<Tlblwiz> lblwiz;

namespace {

using qvn::ui::MsgButtons;
using qvn::ui::MsgType;

// Accepts only digits and spaces, an empty text included; the width cap grows 12 px per digit plus
// 24, e.g. 3 digits gives 60 px. The validator is parented to the edit, so it is deleted with it.
QLineEdit *digitsBox(QWidget *parent, const char *name, int digits)
{
    QLineEdit *e = qvn::ui::NamedEdit(parent, name, digits);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
    e->setMaximumWidth(12 * digits + 24);
    return e;
}

// The suffix becomes the dialog's default suffix, which QFileDialog adds to a typed name that has
// none; save chooses the Save kind of kept dialog, otherwise Open.
QFileDialog *fileDialog(QWidget *parent, const char *name, const QString &title, bool save, const char *filter,
                        const char *suffix)
{
    QFileDialog *d = qvn::ui::KeptFileDialog(parent, QString::fromLatin1(name), title,
                                             save ? qvn::ui::FileDialogKind::Save : qvn::ui::FileDialogKind::Open);
    d->setNameFilter(QString::fromLatin1(filter));
    d->setDefaultSuffix(QString::fromLatin1(suffix));
    return d;
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

// Dereferences DataModule1->ThisDB directly, so it must be set before any load, filter or export
// runs.
qvn::db::Database &database()
{
    return *DataModule1->ThisDB;
}

// Indexed by source number 0 to 2; loadAll and filter use the same index for the message noun and
// for LabelSource.
const char *kSourceNames[] = {"customer", "vendor", "product"};

} // namespace

Tlblwiz::Tlblwiz(QWidget *parent) : qvn::ui::Form(parent, QStringLiteral("LblwForm"))
{
    setObjectName(QStringLiteral("lblwiz"));
    setWindowTitle(QStringLiteral("Label Wizard / Print Queue"));
    // Starts from the font of a default-constructed layout; RestoreLastLayout at the end of the
    // constructor runs after this.
    m_font = LayoutFont(TLabelLayoutRec{});

    MainMenu = new QMenuBar(this);
    Records1 = MainMenu->addMenu(QStringLiteral("&Records"));
    Records1->setObjectName(QStringLiteral("Records1"));
    Label1 = MainMenu->addMenu(QStringLiteral("&Label"));
    Label1->setObjectName(QStringLiteral("Label1"));
    auto guard = [this](void (Tlblwiz::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    // Adds a named menu action whose trigger goes through guard, and returns it so the caller can
    // keep it, as SaveAs1 is kept.
    auto item = [&](QMenu *menu, const char *name, const QString &caption, void (Tlblwiz::*handler)()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, guard(handler));
        return a;
    };
    item(Records1, "AddCustomer1", QStringLiteral("Add &Customer"), &Tlblwiz::AddOneClick);
    item(Records1, "AddVendor1", QStringLiteral("Add &Vendor"), &Tlblwiz::AddOneVendClick);
    item(Records1, "AddProduct1", QStringLiteral("Add &Product"), &Tlblwiz::SpeedButton5Click);
    item(Records1, "Delete1", QStringLiteral("&Delete Item"), &Tlblwiz::Delete1Click);
    item(Records1, "DeleteAll1", QStringLiteral("Delete &All Items"), &Tlblwiz::SpeedButton3Click);
    Records1->addSeparator();
    item(Records1, "LoadAllRecs", QStringLiteral("&Load All Customers"), &Tlblwiz::LoadAllRecsClick);
    item(Records1, "LoadAllVendors1", QStringLiteral("Load All V&endors"), &Tlblwiz::LoadAllVendors1Click);
    item(Records1, "LoadAllProducts1", QStringLiteral("L&oad All Products"), &Tlblwiz::LoadAllProducts1Click);
    item(Records1, "Load030", QStringLiteral("Load 0-30 Days"), &Tlblwiz::zero30Click);
    item(Records1, "Load3160", QStringLiteral("Load 31-60 Days"), &Tlblwiz::A3060Click);
    item(Records1, "Load6190", QStringLiteral("Load 61-90 Days"), &Tlblwiz::A6090Click);
    item(Records1, "LoadOver90", QStringLiteral("Load Over 90 Days"), &Tlblwiz::AOver90Click);
    Records1->addSeparator();
    item(Records1, "SaveToFile1", QStringLiteral("&Save To File"), &Tlblwiz::SavetoFileClick);
    item(Records1, "LoadFromFile1", QStringLiteral("Load &From File"), &Tlblwiz::LoadFrmFileClick);
    item(Records1, "AddressExport1", QStringLiteral("Address E&xport to Text File"), &Tlblwiz::ExportTextClick);
    // Close is not guarded; it only ends the modal run with mrCancel.
    QAction *close = Records1->addAction(QStringLiteral("&Close"));
    connect(close, &QAction::triggered, this, [this] { setModalResult(qvn::ui::mrCancel); });
    item(Label1, "Open2", QStringLiteral("&Open..."), &Tlblwiz::Open2Click);
    SaveAs1 = item(Label1, "SaveAs1", QStringLiteral("&Save As..."), &Tlblwiz::SaveAs1Click);
    item(Label1, "CalibrationRuler1", QStringLiteral("Calibration &Ruler"), &Tlblwiz::CalibrationRuler1Click);
    Help1 = MainMenu->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    item(Help1, "Overview1", QStringLiteral("&Overview"), &Tlblwiz::HelpClick);

    // The layout panel.
    auto *layoutPanel = new QWidget(this);
    Shape1 = new FrameShape(layoutPanel);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->coverParent();
    Edit1 = qvn::ui::NamedEdit(layoutPanel, "Edit1", 50);
    Edit1->setMinimumWidth(300);
    TMargin = digitsBox(layoutPanel, "TMargin", 3);
    LMargin = digitsBox(layoutPanel, "LMargin", 3);
    ColAcross = digitsBox(layoutPanel, "ColAcross", 1);
    RowsDown = digitsBox(layoutPanel, "RowsDown", 2);
    LWdth = digitsBox(layoutPanel, "LWdth", 4);
    LHght = digitsBox(layoutPanel, "LHght", 4);
    CheckBox1 = qvn::ui::NamedCheckBox(layoutPanel, "CheckBox1", QStringLiteral("Use Shipping Address"));
    FontButn = qvn::ui::NamedButton(layoutPanel, "FontButn", QStringLiteral("Fo&nt"));
    CFName = qvn::ui::NamedLabel(layoutPanel, "CFName", QString());
    LblStart = digitsBox(layoutPanel, "LblStart", 2);
    LabelCopies = digitsBox(layoutPanel, "LabelCopies", 3);
    auto *large = new QGroupBox(QStringLiteral("For Large Labels:"), layoutPanel);
    UseCmpAdd = qvn::ui::NamedCheckBox(large, "UseCmpAdd", QStringLiteral("Print company return address"));
    PLine = qvn::ui::NamedCheckBox(large, "PLine", QStringLiteral("Print line between addresses"));
    MaskEdit1 = digitsBox(large, "MaskEdit1", 1);
    // Line Width starts at 0.
    MaskEdit1->setText(QStringLiteral("0"));
    CaptName = qvn::ui::NamedEdit(large, "CaptName", 10);
    BitMpButn = qvn::ui::NamedButton(large, "BitMpButn", QStringLiteral("&Bitmap"));
    BMapName = qvn::ui::NamedLabel(large, "BMapName", QString());
    BMapName->setMinimumWidth(120);
    auto *lg = new QGridLayout(large);
    lg->addWidget(UseCmpAdd, 0, 0, 1, 2);
    lg->addWidget(PLine, 1, 0, 1, 2);
    lg->addWidget(new QLabel(QStringLiteral("Line Width:"), large), 2, 0);
    lg->addWidget(MaskEdit1, 2, 1);
    lg->addWidget(new QLabel(QStringLiteral("Send/Label Caption:"), large), 3, 0);
    lg->addWidget(CaptName, 3, 1);
    lg->addWidget(BitMpButn, 4, 0);
    lg->addWidget(BMapName, 4, 1);
    auto *grid = new QGridLayout;
    auto labelled = [&](int row, int col, const QString &caption, QWidget *box) {
        auto *l = new QLabel(caption, layoutPanel);
        l->setBuddy(box);
        grid->addWidget(l, row, col);
        grid->addWidget(box, row, col + 1);
    };
    labelled(0, 0, QStringLiteral("Layout &Description:"), Edit1);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    labelled(1, 0, QStringLiteral("Top Margin:"), TMargin);
    labelled(1, 2, QStringLiteral("Left Margin:"), LMargin);
    labelled(2, 0, QStringLiteral("Columns Across:"), ColAcross);
    labelled(2, 2, QStringLiteral("Rows Down:"), RowsDown);
    labelled(3, 0, QStringLiteral("Label Width:"), LWdth);
    labelled(3, 2, QStringLiteral("Label Height:"), LHght);
    labelled(4, 0, QStringLiteral("&Start at Label:"), LblStart);
    labelled(4, 2, QStringLiteral("Copies of ea. label:"), LabelCopies);
    grid->addWidget(CheckBox1, 5, 0, 1, 2);
    grid->addWidget(FontButn, 5, 2);
    grid->addWidget(CFName, 5, 3);
    auto *top = new QHBoxLayout(layoutPanel);
    top->addLayout(grid, 1);
    top->addWidget(large);

    // The tool bar of the queue.
    auto *tools = new QHBoxLayout;
    AddOne = toolButton(this, "AddOne", QStringLiteral("C"), QStringLiteral("Find Customer"));
    AddOneVend = toolButton(this, "AddOneVend", QStringLiteral("V"), QStringLiteral("Find Vendor"));
    SpeedButton5 = toolButton(this, "SpeedButton5", QStringLiteral("P"), QStringLiteral("Find Product"));
    DeleteBtn = toolButton(this, "DeleteBtn", QStringLiteral("Delete"), QStringLiteral("Delete Record"));
    SpeedButton3 = toolButton(this, "SpeedButton3", QStringLiteral("Clear"), QStringLiteral("Clear All Records"));
    SavetoFile = toolButton(this, "SavetoFile", QStringLiteral("Save"), QStringLiteral("Save Records to File"));
    LoadFrmFile = toolButton(this, "LoadFrmFile", QStringLiteral("Load"),
                             QStringLiteral("Load Records from Saved File"));
    ExportText = toolButton(this, "ExportText", QStringLiteral("Export"), QStringLiteral("Address export to file"));
    CanButn = toolButton(this, "CanButn", QStringLiteral("Close"), QStringLiteral("Close"));
    HelpBtn = toolButton(this, "HelpBtn", QStringLiteral("Help"), QStringLiteral("Help"));
    for (QToolButton *b : {AddOne, AddOneVend, SpeedButton5, DeleteBtn, SpeedButton3, SavetoFile, LoadFrmFile,
                           ExportText, CanButn, HelpBtn})
        tools->addWidget(b);
    tools->addStretch();
    PrnButn = qvn::ui::NamedButton(this, "PrnButn", QStringLiteral("&Print Labels"));
    SpeedButton4 = qvn::ui::NamedButton(this, "SpeedButton4", QStringLiteral("Print S&etup"));
    tools->addWidget(SpeedButton4);
    tools->addWidget(PrnButn);

    LabelListView = new QTableView(this);
    LabelListView->setObjectName(QStringLiteral("LabelList"));
    // The view shows the shared LabelList model, so rows appended to LabelList anywhere appear
    // here.
    LabelListView->setModel(LabelList);
    LabelListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single-row selection with no editing, so Delete1Click removes at most one row per click.
    LabelListView->setSelectionMode(QAbstractItemView::SingleSelection);
    LabelListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LabelListView->verticalHeader()->hide();
    LabelListView->setShowGrid(true);
    for (int c = 0; c < TLabelQueue::kColumns; ++c)
        LabelListView->setColumnWidth(c, TLabelQueue::columnWidth(c));
    // Clicking a column header sorts the model itself by that column.
    connect(LabelListView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [](int column) { LabelList->sort(column); });

    // Filter and aging loads.
    auto *loads = new QHBoxLayout;
    lblfilter = qvn::ui::NamedEdit(this, "lblfilter", 25);
    lblfilter->setMinimumWidth(150);
    auto *filterLabel = new QLabel(QStringLiteral("&Filter Selection:"), this);
    filterLabel->setBuddy(lblfilter);
    Button1 = qvn::ui::NamedButton(this, "Button1", QStringLiteral("&Customers"));
    Button2 = qvn::ui::NamedButton(this, "Button2", QStringLiteral("&Vendors"));
    Button3 = qvn::ui::NamedButton(this, "Button3", QStringLiteral("Prod&ucts"));
    FilterHelpBtn = toolButton(this, "FilterHelpBtn", QStringLiteral("?"), QStringLiteral("Help"));
    // The four aging buttons start without text; FormShow gives them their captions.
    zero30 = qvn::ui::NamedButton(this, "zero30", QString());
    A3060 = qvn::ui::NamedButton(this, "A3060", QString());
    A6090 = qvn::ui::NamedButton(this, "A6090", QString());
    AOver90 = qvn::ui::NamedButton(this, "AOver90", QString());
    // An explicit initializer_list is needed because the list mixes QLabel, QLineEdit, QToolButton
    // and QPushButton pointers, from which a plain braced list cannot deduce one element type.
    for (QWidget *w : std::initializer_list<QWidget *>{filterLabel, lblfilter, FilterHelpBtn, Button1, Button2, Button3,
                                                       zero30, A3060, A6090, AOver90})
        loads->addWidget(w);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *main = new QVBoxLayout(this);
    main->setMenuBar(MainMenu);
    main->addWidget(layoutPanel);
    main->addLayout(tools);
    main->addWidget(LabelListView, 1);
    main->addLayout(loads);
    main->addWidget(StatusBar1);

    OpenDialog1 = fileDialog(this, "OpenDialog1", QStringLiteral("Load Records from File"), false,
                             "Record List (*.LST)", "LST");
    SaveDialog1 = fileDialog(this, "SaveDialog1", QStringLiteral("Save Records to File"), true, "Record List (*.LST)",
                             "LST");
    ExportDialog = fileDialog(this, "ExportDialog", QStringLiteral("Address Export"), true, "Record List (*.TXT)",
                              "TXT");
    LayoutOpen = fileDialog(this, "LayoutOpen", QStringLiteral("Open Label Layout"), false, "Label files (*.LBL)",
                            "LBL");
    LayoutSave = fileDialog(this, "LayoutSave", QStringLiteral("Save Label Layout As"), true, "Label files (*.LBL)",
                            "LBL");
    BitmapDialog = fileDialog(this, "BitmapDialog", QStringLiteral("Bitmap"), false, "Bitmap Image (*.BMP)", "BMP");
    FontDialog1 = new QFontDialog(this);
    FontDialog1->setObjectName(QStringLiteral("FontDialog1"));
    // Uses Qt's own font dialog instead of the platform's.
    FontDialog1->setOption(QFontDialog::DontUseNativeDialog);

    connect(AddOne, &QToolButton::clicked, this, guard(&Tlblwiz::AddOneClick));
    connect(AddOneVend, &QToolButton::clicked, this, guard(&Tlblwiz::AddOneVendClick));
    connect(SpeedButton5, &QToolButton::clicked, this, guard(&Tlblwiz::SpeedButton5Click));
    connect(DeleteBtn, &QToolButton::clicked, this, guard(&Tlblwiz::Delete1Click));
    connect(SpeedButton3, &QToolButton::clicked, this, guard(&Tlblwiz::SpeedButton3Click));
    connect(SavetoFile, &QToolButton::clicked, this, guard(&Tlblwiz::SavetoFileClick));
    connect(LoadFrmFile, &QToolButton::clicked, this, guard(&Tlblwiz::LoadFrmFileClick));
    connect(ExportText, &QToolButton::clicked, this, guard(&Tlblwiz::ExportTextClick));
    connect(CanButn, &QToolButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QToolButton::clicked, this, guard(&Tlblwiz::HelpClick));
    connect(FilterHelpBtn, &QToolButton::clicked, this, guard(&Tlblwiz::FilterHelpClick));
    connect(Button1, &QPushButton::clicked, this, guard(&Tlblwiz::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guard(&Tlblwiz::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guard(&Tlblwiz::Button3Click));
    connect(zero30, &QPushButton::clicked, this, guard(&Tlblwiz::zero30Click));
    connect(A3060, &QPushButton::clicked, this, guard(&Tlblwiz::A3060Click));
    connect(A6090, &QPushButton::clicked, this, guard(&Tlblwiz::A6090Click));
    connect(AOver90, &QPushButton::clicked, this, guard(&Tlblwiz::AOver90Click));
    connect(PrnButn, &QPushButton::clicked, this, guard(&Tlblwiz::PrnButnClick));
    connect(SpeedButton4, &QPushButton::clicked, this, guard(&Tlblwiz::SpeedButton4Click));
    connect(FontButn, &QPushButton::clicked, this, guard(&Tlblwiz::FontButnClick));
    connect(BitMpButn, &QPushButton::clicked, this, guard(&Tlblwiz::BitMpButnClick));
    connect(UseCmpAdd, &QCheckBox::clicked, this, guard(&Tlblwiz::UpdateReturnAddressControls));

    // Runs last, once every control above exists, and inside RunGuarded like the handlers.
    RunGuarded([this] { RestoreLastLayout(); });
}

void Tlblwiz::setStatus(const QString &text)
{
    StatusBar1->showMessage(text);
}

QString Tlblwiz::status() const
{
    return StatusBar1->currentMessage();
}

void Tlblwiz::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void Tlblwiz::FormShow()
{
    Shape1->applyHeaderColors();
    // Each of the first three aging buttons shows its trimmed caption, or its trimmed day count
    // when the caption is blank; e.g. an empty caption with days " 30 " shows "30". The fourth
    // shows "Over " plus the third day count.
    const QString captions[] = {AgingCaption1, AgingCaption2, AgingCaption3};
    const QString days[] = {AgingDays1, AgingDays2, AgingDays3};
    QPushButton *buttons[] = {zero30, A3060, A6090};
    for (int i = 0; i < 3; ++i)
        buttons[i]->setText(captions[i].trimmed().isEmpty() ? days[i].trimmed() : captions[i].trimmed());
    AOver90->setText(QStringLiteral("Over ") + AgingDays3.trimmed());
    // Start label and copies go back to 1 on every show, whatever was entered before.
    LblStart->setText(QStringLiteral("1"));
    LabelCopies->setText(QStringLiteral("1"));
    UpdateReturnAddressControls();
    // Focus goes to the queue only when a layout description is present.
    if (!Edit1->text().isEmpty())
        LabelListView->setFocus();
}

// ---- the queue ------------------------------------------------------------------------------------------------

void Tlblwiz::appendRows(const QList<LabelRow> &rows)
{
    for (const LabelRow &r : rows)
        LabelList->append(r);
    // Scrolls only when something was added, so an empty load leaves the view where it was.
    if (!rows.isEmpty())
        LabelListView->scrollToBottom();
}

void Tlblwiz::addPicked(int kind)
{
    // Clears the picked flag, sets the list's pick mode and status text, shows the list modally,
    // then puts mode and text back; the result is whatever the list set in the picked flag while
    // it was open.
    auto pick = [](TManagerForm *list, bool &mode, bool &picked) {
        picked = false;
        mode = true;
        list->setStatusPanelText(1, QStringLiteral("Double-click or press <enter> to select."));
        qvn::ui::ShowModal(list);
        list->setStatusPanelText(1, QStringLiteral("Right-click mouse or select from menu bar."));
        mode = false;
        return picked;
    };
    LabelRow row;
    if (kind == 0) {
        // The name is cleared first, so a pick left over from an earlier run cannot be added when
        // nothing new is chosen.
        CustPick.CustName.clear();
        // Nothing is added when the list form is missing, nothing was picked, or the picked name
        // is blank.
        if (!CustListForm || !pick(CustListForm, CustPickMode, CustPicked) || CustPick.CustName.trimmed().isEmpty())
            return;
        row = {CustPick.CustNo, CustPick.CustName, CustPick.MLSC, CustPick.CType, QStringLiteral("C")};
    } else if (kind == 1) {
        VendPick.CustName.clear();
        if (!VenListForm || !pick(VenListForm, VendPickMode, VendPicked) || VendPick.CustName.trimmed().isEmpty())
            return;
        row = {VendPick.CustNo, VendPick.CustName, VendPick.MLSC, VendPick.CType, QStringLiteral("V")};
    } else {
        ProdPick.ProdCode.clear();
        if (!ProdList || !pick(ProdList, ProdPickMode, ProdPicked) || ProdPick.ProdCode.trimmed().isEmpty())
            return;
        // A product row puts the code, the description cut to 32 characters, the sell price and
        // the location where customer and vendor rows hold number, name, sort code and type; the
        // last field marks the source as "C", "V" or "P".
        row = {ProdPick.ProdCode, ProdPick.ProdDesc.left(32), ProdPick.ProdSell, ProdPick.PLoc, QStringLiteral("P")};
    }
    LabelListView->setFocus();
    appendRows({row});
    setStatus(QString::number(LabelList->count()) + QStringLiteral(" records are selected."));
}

void Tlblwiz::AddOneClick()
{
    addPicked(0);
}

void Tlblwiz::AddOneVendClick()
{
    addPicked(1);
}

void Tlblwiz::SpeedButton5Click()
{
    addPicked(2);
}

void Tlblwiz::Delete1Click()
{
    // With single-row selection this holds at most one index; only the first is removed.
    const QModelIndexList selected = LabelListView->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        qvn::ui::MessageDlg(QStringLiteral("You have not selected a record for deletion. To select a record, click on "
                                           "column 1 (Number) of that record to hilite it and then select the delete "
                                           "option."),
                            QStringLiteral("Delete Record"), MsgType::Information);
        return;
    }
    LabelList->removeRow(selected.first().row());
    setStatus(QString::number(LabelList->count()) + QStringLiteral(" records are selected."));
}

void Tlblwiz::SpeedButton3Click()
{
    // An empty queue only beeps, without asking.
    if (LabelList->count() == 0) {
        QApplication::beep();
        return;
    }
    if (qvn::ui::MessageDlg(QStringLiteral("This will clear all records in the print queue. Continue?"),
                            QStringLiteral("Please Confirm"), MsgType::Confirmation,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    // The wait message is shown before the clear, so it is on screen while rows are removed.
    setStatus(QStringLiteral(" Please wait. Removing all records..."));
    LabelList->clear();
    setStatus(QStringLiteral("All records were removed from the queue."));
}

void Tlblwiz::loadAll(int source)
{
    LabelListView->setFocus();
    // E.g. source 1 shows "Adding vendor records. Please wait...".
    setStatus(QStringLiteral("Adding %1 records. Please wait...").arg(QLatin1String(kSourceNames[source])));
    ProcessMessages();
    const QList<LabelRow> rows = AllRecordRows(database(), LabelSource(source));
    appendRows(rows);
    // The count is the rows added by this load, not the queue's new total.
    setStatus(QString::number(rows.size()) +
              QStringLiteral(" records were added. Click on column heading to sort column."));
}

void Tlblwiz::LoadAllRecsClick()
{
    loadAll(0);
}

void Tlblwiz::LoadAllVendors1Click()
{
    loadAll(1);
}

void Tlblwiz::LoadAllProducts1Click()
{
    loadAll(2);
}

void Tlblwiz::filter(int source)
{
    const QString noun = QLatin1String(kSourceNames[source]);
    // A blank filter asks whether to load everything, with Cancel as the default button; only OK
    // runs loadAll, and either way the filtered search is skipped.
    if (lblfilter->text().trimmed().isEmpty()) {
        if (qvn::ui::MessageDlg(QStringLiteral("You have not entered any filter selection. Do you want to load all "
                                               "%1s?")
                                    .arg(noun),
                                QStringLiteral("Filter Selection Empty"), MsgType::Confirmation, MsgButtons::OkCancel,
                                qvn::ui::mrCancel) == qvn::ui::mrOk)
            loadAll(source);
        return;
    }
    LabelListView->setFocus();
    setStatus(QStringLiteral("Searching filtered %1 records. Please wait...").arg(noun));
    ProcessMessages();
    const QList<LabelRow> rows = FilteredRecordRows(database(), LabelSource(source), lblfilter->text());
    appendRows(rows);
    if (rows.isEmpty()) {
        // Indexed by source; products use " in " and the others " in the ", e.g. source 2 gives
        // "No matching records were found in Product Description or Key Code fields.".
        const QString where[] = {QStringLiteral("Mailing List Sort Code or Customer Type fields"),
                                 QStringLiteral("Mailing List Sort Code or Vendor Type fields"),
                                 QStringLiteral("Product Description or Key Code fields")};
        const QString in = source == 2 ? QStringLiteral(" in ") : QStringLiteral(" in the ");
        qvn::ui::ShowMessage(QStringLiteral("No matching records were found") + in + where[source] + QLatin1Char('.'));
    }
    setStatus(QString::number(rows.size()) +
              QStringLiteral(" filtered %1 records were added. Click on column heading to sort column.").arg(noun));
}

void Tlblwiz::Button1Click()
{
    filter(0);
}

void Tlblwiz::Button2Click()
{
    filter(1);
}

void Tlblwiz::Button3Click()
{
    filter(2);
}

void Tlblwiz::HelpClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Label Wizard"));
}

void Tlblwiz::FilterHelpClick()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("Label Filter - Label Wizard"));
}

void Tlblwiz::loadAgingCategory(const QString &category, QPushButton *button)
{
    // These controls stay disabled while the open items are built, so the user cannot start
    // another load, print or close meanwhile.
    const QList<QWidget *> held{AddOne,       DeleteBtn, SavetoFile, LoadFrmFile,  zero30,  A3060,  A6090,
                                AOver90,      SpeedButton3, HelpBtn, CanButn,  SpeedButton4, PrnButn};
    for (QWidget *w : held)
        w->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setStatus(QStringLiteral("Searching..."));
    ProcessMessages();
    QList<LabelRow> rows;
    std::optional<QString> stop;
    bool none = false;
    // The catch puts the cursor and the controls back and rethrows, so a failed build leaves the
    // window usable while the caller still sees the error.
    try {
        const AgingOpenItems items = BuildAgingOpenItems(database(), AgingDays1, AgingDays2, AgingDays3,
                                                         QDate::currentDate());
        // A blank-limit message or "no open items" stops the load; category rows are read only
        // when neither is set.
        stop = items.blankLimit;
        none = items.none;
        if (!stop && !none)
            rows = AgingCategoryRows(database(), items.lines, category);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        for (QWidget *w : held)
            w->setEnabled(true);
        throw;
    }
    QApplication::restoreOverrideCursor();
    for (QWidget *w : held)
        w->setEnabled(true);
    LabelListView->setFocus();
    // The messages come after the controls are re-enabled, so the user can act again once a
    // message is dismissed.
    if (stop) {
        qvn::ui::ShowMessage(*stop);
        return;
    }
    if (none) {
        qvn::ui::MessageDlg(QString::fromLatin1(kNoOpenItemsText), QStringLiteral("Interest Wizard"),
                            MsgType::Information);
        return;
    }
    // An empty category is reported in a box titled with the button's own caption.
    if (rows.isEmpty()) {
        setStatus(QStringLiteral("No records found."));
        qvn::ui::MessageDlg(QStringLiteral("No records were found."), button->text(), MsgType::Information);
        return;
    }
    appendRows(rows);
    setStatus(QStringLiteral("Complete. ") + QString::number(rows.size()) +
              QStringLiteral(" records were added. Click on column heading to sort column."));
    // Marks the queue as changed after aging rows are added; saving and exporting clear the mark.
    LabelQueueChanged = true;
}

void Tlblwiz::zero30Click()
{
    // The four aging buttons load categories "1" to "4" in order.
    loadAgingCategory(QStringLiteral("1"), zero30);
}

void Tlblwiz::A3060Click()
{
    loadAgingCategory(QStringLiteral("2"), A3060);
}

void Tlblwiz::A6090Click()
{
    loadAgingCategory(QStringLiteral("3"), A6090);
}

void Tlblwiz::AOver90Click()
{
    loadAgingCategory(QStringLiteral("4"), AOver90);
}

QString Tlblwiz::chosenFile(QFileDialog *dialog, const char *extension)
{
    // A cancelled dialog gives an empty path, which every caller treats as "do nothing".
    if (qvn::ui::ShowModal(dialog) != qvn::ui::mrOk)
        return QString();
    QString path = dialog->selectedFiles().value(0).trimmed();
    // The extension is added only when the chosen name has none, e.g. "labels" becomes
    // "labels.LST" while "labels.txt" is kept as is.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QString::fromLatin1(extension);
    return path;
}

void Tlblwiz::SavetoFileClick()
{
    // An empty queue is reported instead of writing an empty file.
    if (LabelList->count() == 0) {
        qvn::ui::MessageDlg(QStringLiteral("You do not have any customer records to save."),
                            QStringLiteral("Save Records"), MsgType::Information);
        return;
    }
    const QString path = chosenFile(SaveDialog1, "LST");
    if (path.isEmpty())
        return;
    // The whole queue is written, and the queue then counts as unchanged.
    SaveRecordList(path, LabelList->rows());
    LabelQueueChanged = false;
    setStatus(QStringLiteral("Records saved to file: ") + path + QLatin1Char('.'));
}

void Tlblwiz::LoadFrmFileClick()
{
    const QString path = chosenFile(OpenDialog1, "LST");
    if (path.isEmpty())
        return;
    // Loaded rows are appended after any rows already queued, and the status shows the new total.
    appendRows(LoadRecordList(path));
    setStatus(QString::number(LabelList->count()) + QStringLiteral(" records are selected."));
}

void Tlblwiz::ExportTextClick()
{
    if (LabelList->count() == 0) {
        qvn::ui::MessageDlg(QStringLiteral("You do not have any records listed to export addresses for."),
                            QStringLiteral("Export Address"), MsgType::Information);
        return;
    }
    if (qvn::ui::MessageDlg(QStringLiteral("This will create a text file of addresses for all customers in the print "
                                           "queue. Continue?"),
                            QStringLiteral("Export Addresses"), MsgType::Confirmation,
                            MsgButtons::OkCancel) != qvn::ui::mrOk)
        return;
    // The confirmation comes before the file is chosen, so cancelling either step writes nothing.
    const QString path = chosenFile(ExportDialog, "TXT");
    if (path.isEmpty())
        return;
    // The address lines are built from the database for the queued rows, and a finished export
    // also clears LabelQueueChanged.
    WriteTextLines(path, AddressExportLines(database(), LabelList->rows()));
    LabelQueueChanged = false;
    setStatus(QStringLiteral("Address text saved to file: ") + path + QLatin1Char('.'));
    qvn::ui::MessageDlg(QStringLiteral("All addresses have been exported to text file."),
                        QStringLiteral("Export Complete"), MsgType::Information);
}
