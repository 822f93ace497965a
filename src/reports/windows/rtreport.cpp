/*
 * The report viewer: a header panel with three heading labels, tool buttons, the sub-total and
 * page-break boxes and a sort-column box, above a grid that reads the viewer's ReportSheet in
 * place through ReportSheetModel and draws numbers on their decimal point with
 * DecimalCellDelegate. ShowReportViewer gets the shared viewer, hands it the report through
 * setReport and shows it modally. Showing runs the first pass on column 0 and sizes the window;
 * closing or ending the dialog empties the sheet. Double clicks, the sort box and the sub-totals
 * box all go through runPass. Every button and menu handler except Help and Close runs inside
 * RunGuarded.
 */
#include "reports/windows/rtreport.h"

#include "platform/core/Conversion.h"
#include "platform/print/PdfCanvas.h"
#include "platform/sys/Help.h"
#include "platform/sys/Memory.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "reports/ReportFont.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPass.h"
#include "reports/TopTen.h"
#include "reports/windows/MyChart.h"
#include "reports/windows/ReportEntry.h"
#include "shell/common/Application.h"
#include "shell/common/Colors.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/FrameShape.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/PdfViewer.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FontDialog.h"
#include "shell/settings/FormsOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

// Reset to false on each show, and again after each print whether or not the print succeeded.
bool PageBreakOnSubtotals = false;
// Null until ReportViewer first makes it; after that the same viewer is reused for every report.
Trtreport *rtreport = nullptr;

namespace {

// Numbers of the record rows drawn on their decimal point: the part before the first "." right-aligned to the
// decimal edge, the rest from it; a line over the cells of a totals row.
class DecimalCellDelegate : public QStyledItemDelegate {
public:
    // The sheet is borrowed, not owned: the viewer's Sheet must outlive the delegate, which is why
    // the destructor deletes the grid, the delegate's parent, first.
    DecimalCellDelegate(const ReportSheet *sheet, QObject *parent) : QStyledItemDelegate(parent), m_sheet(sheet) {}

    // Grid row r is sheet row r + 1, because sheet row 0 holds the captions. Key columns, and text
    // IsNumericCell rejects, are painted the ordinary way.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ReportSheet &s = *m_sheet;
        const int column = index.column();
        const int row = index.row() + 1;
        const QString text = index.data().toString();
        if (column <= s.lastKeyColumn || !IsNumericCell(s, text, column)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Draws the cell's background, selection and focus with the text removed, so that only the
        // split number below is drawn on top.
        QStyleOptionViewItem blank = option;
        initStyleOption(&blank, index);
        blank.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &blank, painter, option.widget);
        const QFontMetrics fm(option.font);
        const QRect r = option.rect;
        const QString trimmed = text.trimmed();
        const int dot = trimmed.indexOf(QLatin1Char('.'));
        const QString edgeText = HasThreeDecimalEdge(s.report) ? QStringLiteral(".000") : QStringLiteral(".00");
        // The decimal point's x leaves room for ".000" or ".00" plus 4 px. For example, with a
        // cell right edge of 200 and ".00" 15 px wide, the edge is 181: "1234" ends at 181 and
        // ".56" starts there.
        int edge = r.right() - fm.horizontalAdvance(edgeText) - 4;
        // A number wider than its cell keeps every digit: its decimal edge moves right as far as it must.
        const int intWidth = fm.horizontalAdvance(trimmed.left(dot));
        // With the cell's left at 100 and the edge at 181 there are 81 px; an integer part 95 px
        // wide moves the edge to 195, and the fraction's box shrinks, never below zero width.
        if (edge - r.left() < intWidth)
            edge = r.left() + intWidth;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(QRect(r.left(), r.top() + 2, edge - r.left(), r.height() - 2),
                          Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, trimmed.left(dot));
        painter->drawText(QRect(edge, r.top() + 2, std::max(0, r.right() - edge), r.height() - 2),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, trimmed.mid(dot));
        // A row counts as a totals row when any of sheet columns 3 to 7 contains "Total". The
        // check is made for each numeric cell, so every numeric cell in that row gets the line.
        bool totals = false;
        for (int c = 3; c <= 7; ++c)
            totals = totals || s.cell(row, c).contains(QLatin1String("Total"));
        if (totals)
            painter->drawLine(r.topLeft(), r.topRight());
        painter->restore();
    }

private:
    const ReportSheet *m_sheet;
};

} // namespace

// The sheet's rows after the captions as the grid shows them, read where the sheet holds them.
class ReportSheetModel : public QAbstractTableModel {
public:
    // Sheet row 0 is the caption row and is served as header text, so the model shows rows.size()
    // - 1 rows.
    ReportSheetModel(const ReportSheet *sheet, QObject *parent) : QAbstractTableModel(parent), m_sheet(sheet) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Clamped at 0, so an empty sheet gives no rows rather than -1.
        return parent.isValid() ? 0 : int(std::max<qsizetype>(m_sheet->rows.size() - 1, 0));
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // An empty sheet also has no columns. Otherwise the count is the sheet's columnCount.
        return parent.isValid() || m_sheet->rows.isEmpty() ? 0 : m_sheet->columnCount;
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // Uses the same +1 offset as the delegate, so both read the same sheet row.
        return m_sheet->cell(index.row() + 1, index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return m_sheet->columnCaption(section).trimmed();
        if (role == Qt::TextAlignmentRole) {
            // Columns after the key columns, up to the last numeric one, have right-aligned
            // captions over their right-aligned numbers; all other captions are left-aligned.
            const bool right = section > m_sheet->lastKeyColumn && section <= m_sheet->lastNumericColumn;
            return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // The sheet was filled or reworked: the grid reads it afresh.
    void sheetChanged()
    {
        // Nothing happens between begin and end because the sheet has already been replaced or
        // reworked in place. The reset makes the view drop its cached counts, indexes and
        // selection. It must follow every change to Sheet, since the model holds no copy.
        beginResetModel();
        endResetModel();
    }

private:
    const ReportSheet *m_sheet;
};

namespace {

QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    return b;
}

} // namespace

// Builds the panel (headings on the left, tools over options on the right), the grid, the context
// menu and the dialogs, loads the saved report font, and connects each control to its guarded
// handler.
Trtreport::Trtreport(QWidget *parent) : qvn::ui::Form(parent, QStringLiteral("RpvwForm"))
{
    using qvn::ui::NamedLabel;
    setObjectName(QStringLiteral("rtreport"));
    setWindowTitle(QStringLiteral("Report"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(65);
    RPTShape1 = new FrameShape(Panel1);
    RPTShape1->setObjectName(QStringLiteral("RPTShape1"));
    RPTShape1->coverParent();
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    Head1 = NamedLabel(Panel1, "Head1", QString());
    Head2 = NamedLabel(Panel1, "Head2", QString());
    Head3 = NamedLabel(Panel1, "Head3", QString());
    for (QLabel *l : {Head1, Head2, Head3}) {
        l->setFont(tahoma);
        l->setMinimumWidth(328);
    }
    InvPrint = toolButton(Panel1, "InvPrint", QStringLiteral("Print"), QStringLiteral("Print"));
    SpeedButton1 = toolButton(Panel1, "SpeedButton1", QStringLiteral("Font"), QStringLiteral("Fonts/Colors"));
    SaveButn = toolButton(Panel1, "SaveButn", QStringLiteral("Save"), QStringLiteral("Save to File"));
    ReportFormPDF = toolButton(Panel1, "ReportFormPDF", QStringLiteral("PDF"), QStringLiteral("Send to PDF"));
    PSetButn = toolButton(Panel1, "PSetButn", QStringLiteral("Setup"), QStringLiteral("Printer Setup"));
    SBChart10 = toolButton(Panel1, "SBChart10", QStringLiteral("Top 10"), QStringLiteral("Top 10 Bar Charts"));
    HelpButn = toolButton(Panel1, "HelpButn", QStringLiteral("?"), QStringLiteral("Help"));
    ExitButn = toolButton(Panel1, "ExitButn", QStringLiteral("Close"), QStringLiteral("Close"));
    stotals = qvn::ui::NamedCheckBox(Panel1, "stotals", QStringLiteral("&Sub-totals"));
    // Sub-totals start on; FormShow sets them on again, with signals blocked, at each show.
    stotals->setChecked(true);
    pagebreakCB = qvn::ui::NamedCheckBox(Panel1, "pagebreakCB", QStringLiteral("Page-break on Sub-totals"));
    Label1 = NamedLabel(Panel1, "Label1", QStringLiteral("Sort on Column:"));
    SortCol = new QComboBox(Panel1);
    SortCol->setObjectName(QStringLiteral("SortCol"));
    // Editable, so any column number can be typed. SortColChange ignores text that is not a
    // positive whole number. The three default items give way to the report's own list when
    // setReport receives sortColumns.
    SortCol->setEditable(true);
    SortCol->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    SortCol->setCurrentText(QStringLiteral("2"));
    SortCol->setMaxVisibleItems(4);

    auto *heads = new QVBoxLayout;
    heads->setSpacing(0);
    for (QLabel *l : {Head1, Head2, Head3})
        heads->addWidget(l);
    auto *tools = new QHBoxLayout;
    for (QToolButton *b : {InvPrint, SpeedButton1, SaveButn, ReportFormPDF, PSetButn, SBChart10, HelpButn, ExitButn})
        tools->addWidget(b);
    auto *options = new QHBoxLayout;
    options->addWidget(stotals);
    options->addWidget(pagebreakCB);
    options->addWidget(Label1);
    options->addWidget(SortCol);
    auto *right = new QVBoxLayout;
    right->addLayout(tools);
    right->addLayout(options);
    auto *panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(6, 2, 6, 2);
    panel->addLayout(heads, 1);
    panel->addLayout(right);

    RptGrid = new QTableView(this);
    RptGrid->setObjectName(QStringLiteral("RptGrid"));
    // Parented to the grid, so the model goes when the grid is deleted.
    m_model = new ReportSheetModel(&Sheet, RptGrid);
    RptGrid->setModel(m_model);
    RptGrid->verticalHeader()->hide();
    RptGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RptGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RptGrid->setShowGrid(false);
    RptGrid->setWordWrap(false);
    RptGrid->setTextElideMode(Qt::ElideNone);
    RptGrid->setItemDelegate(new DecimalCellDelegate(&Sheet, RptGrid));
    RptGrid->horizontalHeader()->setHighlightSections(false);
    RptGrid->setContextMenuPolicy(Qt::CustomContextMenu);

    RPTPopup1 = new QMenu(this);
    RPTPopup1->setObjectName(QStringLiteral("RPTPopup1"));
    // Each menu item runs its handler under RunGuarded, just as the toolbar buttons do.
    auto item = [this](const QString &caption, std::function<void()> handler) {
        QAction *a = RPTPopup1->addAction(caption);
        connect(a, &QAction::triggered, this, [handler] { RunGuarded(handler); });
    };
    item(QStringLiteral("&Print"), [this] { InvPrintClick(); });
    item(QStringLiteral("&Send to PDF"), [this] { SendReportToPdf(); });
    item(QStringLiteral("Save to &File"), [this] { SaveButnClick(); });
    item(QStringLiteral("&Top 10 Bar Chart"), [this] { SBChart10Click(); });
    RPTPopup1->addSeparator();
    item(QStringLiteral("Fonts and &Colors"), [this] { SpeedButton1Click(); });
    item(QStringLiteral("P&rinter Setup"), [this] { PSetButnClick(); });
    RPTPopup1->addSeparator();
    item(QStringLiteral("&Help"), [] { qvn::sys::ShowHelpTopic(QStringLiteral("Report Wizard")); });
    item(QStringLiteral("E&xit"), [this] { setModalResult(qvn::ui::mrCancel); });

    SaveDialog1 = qvn::ui::KeptFileDialog(this, QStringLiteral("SaveDialog1"), QStringLiteral("Save As"),
                                          qvn::ui::FileDialogKind::Save);
    SaveDialog1->setDefaultSuffix(QStringLiteral("TXT"));
    SaveDialog1->setNameFilter(QStringLiteral("Text File (*.TXT)"));
    FontDialog1 = new TFontDialog(this);
    FontDialog1->setObjectName(QStringLiteral("FontDialog1"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(RptGrid, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    // The font record comes from m_fontFolder, or from UlsFolder when that is empty, before the
    // first applyFont.
    m_font = LoadReportFont(fontFolder());
    applyFont();

    // Turns a member function pointer into a slot that calls that member under RunGuarded.
    auto guarded = [this](void (Trtreport::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(InvPrint, &QToolButton::clicked, this, guarded(&Trtreport::InvPrintClick));
    connect(SpeedButton1, &QToolButton::clicked, this, guarded(&Trtreport::SpeedButton1Click));
    connect(SaveButn, &QToolButton::clicked, this, guarded(&Trtreport::SaveButnClick));
    connect(ReportFormPDF, &QToolButton::clicked, this, guarded(&Trtreport::SendReportToPdf));
    connect(PSetButn, &QToolButton::clicked, this, guarded(&Trtreport::PSetButnClick));
    connect(SBChart10, &QToolButton::clicked, this, guarded(&Trtreport::SBChart10Click));
    connect(HelpButn, &QToolButton::clicked, this, [] { qvn::sys::ShowHelpTopic(QStringLiteral("Report Wizard")); });
    connect(ExitButn, &QToolButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    // toggled and currentTextChanged also fire on changes made in code, which is why setReport,
    // FormShow and stotalsClick block signals around such changes.
    connect(stotals, &QCheckBox::toggled, this, guarded(&Trtreport::stotalsClick));
    connect(pagebreakCB, &QCheckBox::toggled, this, guarded(&Trtreport::pagebreakCBClick));
    connect(SortCol, &QComboBox::currentTextChanged, this, guarded(&Trtreport::SortColChange));
    connect(RptGrid, &QTableView::doubleClicked, this, guarded(&Trtreport::RptGridDblClick));
    connect(RptGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { RPTPopup1->popup(RptGrid->viewport()->mapToGlobal(p)); });
}

Trtreport::~Trtreport()
{
    // The grid reads the sheet until it goes: it goes first.
    delete RptGrid;
}

QString Trtreport::fontFolder() const
{
    return m_fontFolder.isEmpty() ? UlsFolder() : m_fontFolder;
}

// Sets the grid's font and text colour from the record and preloads the font dialog, so the dialog
// opens on the current choice.
void Trtreport::applyFont()
{
    RptGrid->setFont(FontFromRecord(m_font));
    QPalette p = RptGrid->palette();
    p.setColor(QPalette::Text, ColorToQColor(m_font.color));
    RptGrid->setPalette(p);
    FontDialog1->setChosenFont(FontFromRecord(m_font));
    FontDialog1->setChosenColor(m_font.color);
}

// sortColumns and viewerCaption are copied before data is moved into ReportSheet::fromData, which
// leaves data unusable.
void Trtreport::setReport(ReportData data, const QString &report)
{
    const std::optional<QStringList> sortColumns = data.sortColumns;
    const QString viewerCaption = data.viewerCaption;
    Sheet = ReportSheet::fromData(std::move(data), report);
    Head1->setText(Sheet.head1);
    Head2->setText(Sheet.head2);
    Head3->setText(Sheet.head3);
    // A filtered report shows its third heading in red.
    Head3->setStyleSheet(Sheet.head3Filtered ? QStringLiteral("color: red;") : QString());
    if (sortColumns) {
        // Stops SortColChange from running a pass while the list is refilled. An empty list leaves
        // the current text empty.
        const QSignalBlocker block(SortCol);
        SortCol->clear();
        SortCol->addItems(*sortColumns);
        SortCol->setCurrentText(sortColumns->value(0));
    }
    if (!viewerCaption.isEmpty())
        setWindowTitle(viewerCaption);
    // Refreshes the grid only at the end, once the sheet and its headings are complete.
    m_model->sheetChanged();
}

void Trtreport::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    // The base event runs first, then FormShow under RunGuarded, so an error in the first pass is
    // handled by RunGuarded and does not go to the event loop.
    RunGuarded([this] { FormShow(); });
}

void Trtreport::closeEvent(QCloseEvent *event)
{
    // Both closeEvent and done empty the sheet, so either way of ending the window frees it;
    // running FormClose twice only empties an already empty sheet.
    FormClose();
    qvn::ui::Form::closeEvent(event);
}

void Trtreport::done(int result)
{
    FormClose();
    qvn::ui::Form::done(result);
}

void Trtreport::FormShow()
{
    RPTShape1->applyHeaderColors();
    RptGrid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; }").arg(ColorToQColor(HeaderColor).name()));
    // Every show starts with page breaks off and sub-totals on. The boxes are blocked, so their
    // handlers do not run a pass before runPass(0) below.
    PageBreakOnSubtotals = false;
    {
        const QSignalBlocker a(pagebreakCB), b(stotals);
        pagebreakCB->setChecked(false);
        stotals->setEnabled(true);
        stotals->setChecked(true);
    }
    SortCol->setEnabled(true);
    StatusBar1->clearMessage();
    // Rows are one font line plus 3 px high.
    RptGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(RptGrid->font()).height() + 3);
    RptGrid->setFocus();
    runPass(0);
    // Every column a little wider than its text, and the window as wide as the report where the screen allows.
    const int x = QFontMetrics(RptGrid->font()).horizontalAdvance(QLatin1Char('X'));
    int sum = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        RptGrid->setColumnWidth(c, RptGrid->columnWidth(c) + x);
        sum += RptGrid->columnWidth(c);
    }
    const int pad = QFontMetrics(RptGrid->font()).horizontalAdvance(QStringLiteral("XXXXXXXX"));
    // For example, with columns totalling 900 px and 'X' 7 px wide, the window becomes max(769,
    // 900 + 56) = 956 px. If runPass changed nothing, the widths widened here are the grid's
    // earlier widths.
    resize(std::max(769, sum + pad), height());
    if (screen() && screen()->availableGeometry().width() < 900)
        showMaximized();
}

void Trtreport::FormClose()
{
    // The report goes with the viewer: at a few hundred thousand rows it is most of the workstation's memory, and
    // the next View makes its own.
    Sheet = ReportSheet();
    // The grid is reset before memory is returned, so it holds no index into the discarded rows.
    m_model->sheetChanged();
    qvn::sys::ReturnFreedMemory();
}

int Trtreport::currentColumn() const
{
    // With no current cell the column is -1, which is read as column 0.
    return std::max(0, RptGrid->currentIndex().column());
}

void Trtreport::setCurrentCell(int row, int column)
{
    RptGrid->setCurrentIndex(m_model->index(row, column));
}

void Trtreport::sizeColumns(const QString &pad)
{
    const QList<int> widths = GridColumnWidths(Sheet, RptGrid->font(), pad);
    for (int c = 0; c < widths.size(); ++c)
        RptGrid->setColumnWidth(c, widths.at(c));
}

QList<int> Trtreport::gridWidths() const
{
    QList<int> out;
    for (int c = 0; c < m_model->columnCount(); ++c)
        out.append(RptGrid->columnWidth(c));
    return out;
}

void Trtreport::runPass(int column)
{
    // A refused pass beeps and leaves sheet and grid as they were. An unchanged pass returns
    // quietly. Otherwise the title, grid and column widths follow the reworked sheet, and the
    // cursor goes back to the top-left cell.
    const ReportPassOutcome outcome = RunReportPass(Sheet, column, stotals->isChecked(), TopTen);
    if (outcome == ReportPassOutcome::Refused) {
        QApplication::beep();
        return;
    }
    if (outcome == ReportPassOutcome::Unchanged)
        return;
    setWindowTitle(Sheet.caption);
    m_model->sheetChanged();
    sizeColumns(QStringLiteral("Xx"));
    setCurrentCell(0, 0);
}

void Trtreport::SpeedButton2Click()
{
    runPass(currentColumn());
}

void Trtreport::RptGridDblClick()
{
    // Double clicks in column 0 do nothing; any other column reruns the pass on that column.
    if (currentColumn() != 0)
        runPass(currentColumn());
}

void Trtreport::SortColChange()
{
    bool ok = false;
    // The box holds 1-based column numbers: "3" is grid column 2. Choosing the column already
    // current does nothing.
    const int k = SortCol->currentText().trimmed().toInt(&ok);
    if (!ok || k < 1 || k - 1 == currentColumn())
        return;
    // Moves the cursor to the chosen column on the current row (row 0 when there is none), so
    // currentColumn agrees with the box afterwards. This is skipped on an empty grid or a column
    // past the last.
    if (m_model->rowCount() > 0 && k - 1 < m_model->columnCount())
        setCurrentCell(std::max(0, RptGrid->currentIndex().row()), k - 1);
    runPass(k - 1);
    RptGrid->setFocus();
}

void Trtreport::stotalsClick()
{
    // Turning sub-totals off also clears page breaks. The box is blocked so that pagebreakCBClick
    // does not turn sub-totals straight back on.
    if (!stotals->isChecked() && pagebreakCB->isChecked()) {
        const QSignalBlocker block(pagebreakCB);
        pagebreakCB->setChecked(false);
    }
    RptGrid->setFocus();
    runPass(0);
}

void Trtreport::pagebreakCBClick()
{
    // Page breaks need sub-totals. Turning them on here fires stotalsClick, which reruns the pass.
    // Printing reads pagebreakCB only when it starts.
    if (pagebreakCB->isChecked() && !stotals->isChecked())
        stotals->setChecked(true);
}

void Trtreport::SBChart10Click()
{
    // The chart needs sub-totals, so turning them on first reruns the pass through stotalsClick
    // before the chart is shown.
    if (!stotals->isChecked())
        stotals->setChecked(true);
    qvn::ui::ShowModal(TopTenChart());
}

void Trtreport::SpeedButton1Click()
{
    QFont font = FontFromRecord(m_font);
    std::uint32_t color = m_font.color;
    // A cancelled dialog changes nothing.
    if (!ChooseFontAndColor(FontDialog1, &font, &color))
        return;
    SetRecordFont(&m_font, font, color);
    applyFont();
    sizeColumns(QStringLiteral("XW"));
    // Row height comes from "Xj" so that descenders fit, plus 3 px.
    RptGrid->verticalHeader()->setDefaultSectionSize(
        QFontMetrics(RptGrid->font()).boundingRect(QStringLiteral("Xj")).height() + 3);
    update();
    QString error;
    // The file is written after the screen has already changed, so a failed write throws to
    // RunGuarded while the new font stays in use for this session.
    if (!SaveReportFont(fontFolder(), m_font, &error))
        throw std::runtime_error(QStringLiteral("The font file %1 could not be written: %2")
                                     .arg(QString::fromLatin1(qvn::kRptFontFile), error)
                                     .toStdString());
}

void Trtreport::PSetButnClick()
{
    if (QPrintDialog *dialog = PrinterSetupDialog())
        qvn::ui::ShowModal(dialog);
}

void Trtreport::InvPrintClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard clears the page-break flag and the wait cursor even when printing throws.
    auto restore = qScopeGuard([] {
        PageBreakOnSubtotals = false;
        QApplication::restoreOverrideCursor();
        ProcessMessages();
    });
    ProcessMessages();
    ReportPrintSettings s;
    s.companyName = CompanyName;
    s.now = QDateTime::currentDateTime();
    s.font = CanvasFontFromRecord(m_font);
    s.pageBreakOnSubtotals = pagebreakCB->isChecked();
    StatusBar1->clearMessage();
    PrintOnSharedPrinter(IsLandscapeReport(Sheet.report), [this, &s](qvn::print::Canvas &canvas) {
        // A margin that is no whole number fails here, inside the job, so the printer is turned back all the same.
        s.leftMargin = qvn::toInteger(FormSettings.leftMargin.trimmed());
        s.topMargin = qvn::toInteger(FormSettings.topMargin.trimmed());
        DrawReportPrintout(canvas, Sheet, s);
    });
    // Reached only when printing did not throw, so a failed job never reports the report as sent.
    StatusBar1->showMessage(Sheet.caption.trimmed() + QStringLiteral(" sent to ") + PrintDestination() +
                            QLatin1Char('.'));
}

void Trtreport::SendReportToPdf()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const QString fileName = ReportPdfFileName(Sheet.caption);
    // The PDF goes to the current directory, named from the report's caption.
    qvn::print::PdfCanvas pdf(QDir::current().filePath(fileName));
    pdf.setLandscape(IsLandscapeReport(Sheet.report));
    qvn::print::PdfProperties p;
    p.title = Sheet.caption.trimmed();
    p.author = CompanyName;
    p.subject = fileName;
    p.producer = qvn::ui::applicationTitle() + QStringLiteral(" report writer");
    pdf.setProperties(p);
    ReportPdfSettings s;
    s.font = CanvasFontFromRecord(m_font);
    // A line width that is not a whole number throws here, and the guard restores the cursor.
    s.lineWidth = qvn::toInteger(FormSettings.lineWidths.trimmed());
    // The PDF's columns follow the grid's current widths on screen.
    s.gridWidths = gridWidths();
    DrawReportPdf(pdf, Sheet, s);
    // The cursor is restored and the guard dismissed before ShowPdfFile, so the PDF viewer does
    // not open under the wait cursor.
    QApplication::restoreOverrideCursor();
    restore.dismiss();
    ShowPdfFile(pdf.writtenFile());
}

void Trtreport::SaveButnClick()
{
    // Opens in the current directory with the report's name plus ".TXT". A cancel or an empty path
    // writes nothing; a failed write throws to RunGuarded.
    SaveDialog1->setDirectory(QDir::currentPath());
    SaveDialog1->selectFile(SelectedReport + QStringLiteral(".TXT"));
    if (qvn::ui::ShowModal(SaveDialog1) != qvn::ui::mrOk)
        return;
    QString path = SaveDialog1->selectedFiles().value(0).trimmed();
    if (path.isEmpty())
        return;
    QString error;
    if (!WriteReportTextFile(path, ReportTextLines(Sheet), &error))
        throw std::runtime_error(QStringLiteral("The file %1 could not be written: %2").arg(path, error).toStdString());
}

Trtreport *ReportViewer()
{
    // Made without a parent on first use.
    if (!rtreport)
        rtreport = new Trtreport;
    return rtreport;
}

void ShowReportViewer(ReportData data, const QString &report)
{
    Trtreport *viewer = ReportViewer();
    // The report is set before the window is shown, so the first pass in FormShow works on the new
    // data.
    viewer->setReport(std::move(data), report);
    ProcessMessages();
    qvn::ui::ShowModal(viewer);
}
