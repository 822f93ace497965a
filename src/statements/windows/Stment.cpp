/*
 * Shows one customer's statement: address labels, customer number, an unpaid-only box, print, PDF,
 * close and help buttons, a grid of rows, aging labels and a status bar. Every fill goes through
 * showSheet, which copies StmtSheet and the StmtAging texts into the controls, then sizes the
 * columns and widens the window to fit them. The box and StmtUnpaidOnly are kept in step: a change
 * of the box reloads only when it differs from the variable, and closing unticks the box, which
 * resets the variable. ViewCustomerStatement loads first and creates the window only on its first
 * use.
 */
#include "statements/windows/Stment.h"

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "shell/common/SharedPrinter.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FontColors.h"
#include "statements/Statement.h"
#include "statements/StatementPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

qvn::ui::FormInstance<TStment> Stment;

namespace {

// Amounts lined up on their decimal point: the part before the first "." ends where ".00" begins.
class DecimalDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Columns 0 to 2, blank cells and texts without a "." are painted the usual way. Other cells
    // are split at their first ".", so "1234.56" draws "1234" right-aligned to a fixed point and
    // ".56" left-aligned from it, and the amounts of a column line up on their points.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data().toString();
        const int dot = text.indexOf(QLatin1Char('.'));
        if (index.column() < 3 || text.trimmed().isEmpty() || dot < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The item's background, selection and focus are drawn with the text removed, so the two
        // drawText calls below are the only text in the cell.
        QStyleOptionViewItem blank = option;
        initStyleOption(&blank, index);
        blank.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &blank, painter, option.widget);
        const QFontMetrics fm(option.font);
        const QRect r = option.rect;
        // The point sits the width of ".00" plus 4 pixels in from the cell's right edge.
        const int point = r.right() - fm.horizontalAdvance(QStringLiteral(".00")) - 4;
        painter->save();
        painter->setFont(option.font);
        painter->drawText(QRect(r.left(), r.top() + 2, point - r.left(), r.height() - 2), Qt::AlignRight | Qt::AlignTop,
                          text.left(dot));
        painter->drawText(QRect(point, r.top() + 2, r.right() - point, r.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                          text.mid(dot));
        painter->restore();
    }
};

QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    return b;
}

} // namespace

TStment::TStment(QWidget *parent) : qvn::ui::Form(parent)
{
    using qvn::ui::NamedLabel;
    setObjectName(QStringLiteral("Stment"));
    setWindowTitle(QStringLiteral("Customer Statement"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // StmtUnpaidOnly starts false as its variable does, not here: the window is made when first reached, which may
    // be in a batch run that has set it.

    Label1 = NamedLabel(this, "Label1", QStringLiteral("Label1"));
    // Labels 2 to 5 also start with the text "Label1"; showSheet replaces all five from
    // StmtSheet.labels each time the window is shown.
    Label2 = NamedLabel(this, "Label2", QStringLiteral("Label1"));
    Label3 = NamedLabel(this, "Label3", QStringLiteral("Label1"));
    Label4 = NamedLabel(this, "Label4", QStringLiteral("Label1"));
    Label5 = NamedLabel(this, "Label5", QStringLiteral("Label1"));
    Label6 = NamedLabel(this, "Label6", QStringLiteral("Customer Number:"));
    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CNoLabel = NamedLabel(this, "CNoLabel", QString());
    CheckBox1 = qvn::ui::NamedCheckBox(this, "CheckBox1", QStringLiteral("&Show Unpaid Records Only"));
    PrinStButn = toolButton(this, "PrinStButn", QStringLiteral("Print"), QStringLiteral("Print"));
    PDFStmnt = toolButton(this, "PDFStmnt", QStringLiteral("PDF"), QStringLiteral("Send to PDF"));
    SpeedButton2 = toolButton(this, "SpeedButton2", QStringLiteral("Close"), QStringLiteral("Close"));
    SpeedButton3 = toolButton(this, "SpeedButton3", QStringLiteral("?"), QStringLiteral("Help"));

    auto *address = new QVBoxLayout;
    address->setSpacing(0);
    for (QLabel *l : {Label1, Label2, Label3, Label4, Label5})
        address->addWidget(l);
    auto *right = new QVBoxLayout;
    auto *number = new QHBoxLayout;
    number->addWidget(Label6);
    number->addWidget(CNoLabel);
    right->addLayout(number);
    right->addWidget(CheckBox1);
    auto *buttons = new QHBoxLayout;
    for (QToolButton *b : {PrinStButn, PDFStmnt, SpeedButton2, SpeedButton3})
        buttons->addWidget(b);
    right->addLayout(buttons);
    auto *header = new QHBoxLayout;
    header->addLayout(address, 1);
    header->addLayout(right);

    S1Grid = new QTableWidget(0, kStatementColumns, this);
    S1Grid->setObjectName(QStringLiteral("S1Grid"));
    S1Grid->verticalHeader()->hide();
    S1Grid->verticalHeader()->setDefaultSectionSize(20);
    S1Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    S1Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    S1Grid->setItemDelegate(new DecimalDelegate(S1Grid));
    // Starting widths only: setColumnWidths replaces them on every fill.
    const int widths[kStatementColumns] = {68, 71, 168, 82, 83, 79, 20};
    for (int c = 0; c < kStatementColumns; ++c)
        S1Grid->setColumnWidth(c, widths[c]);

    auto *aging = new QHBoxLayout;
    aging->addWidget(NamedLabel(this, "Label7", QStringLiteral("Aging:")));
    LA1 = NamedLabel(this, "LA1", QString());
    LA2 = NamedLabel(this, "LA2", QString());
    LA3 = NamedLabel(this, "LA3", QString());
    LA4 = NamedLabel(this, "LA4", QString());
    for (QLabel *l : {LA1, LA2, LA3, LA4})
        aging->addWidget(l, 1);
    CSBar = new QStatusBar(this);
    CSBar->setObjectName(QStringLiteral("CSBar"));
    CSBar->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(S1Grid, 1);
    layout->addLayout(aging);
    layout->addWidget(CSBar);
    resize(599, 460);

    // toggled fires on every change of the box, also on those FormShow and FormClose make, so each
    // of them runs CheckBox1Click.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { RunGuarded([this] { CheckBox1Click(); }); });
    connect(PrinStButn, &QToolButton::clicked, this, [this] { RunGuarded([this] { PrinStButnClick(); }); });
    connect(PDFStmnt, &QToolButton::clicked, this, [this] { RunGuarded([this] { PDFStmntClick(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(SpeedButton3, &QToolButton::clicked, this, &TStment::SpeedButton3Click);
}

void TStment::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
    // Centred once its width fits the columns.
    qvn::ui::centerOnOwnerOrScreen(this);
}

void TStment::closeEvent(QCloseEvent *event)
{
    // Both done and closeEvent can run FormClose; unticking an already unticked box emits no
    // toggled, so the second call reloads nothing.
    FormClose();
    qvn::ui::Form::closeEvent(event);
}

void TStment::done(int result)
{
    FormClose();
    qvn::ui::Form::done(result);
}

void TStment::FormShow()
{
    // The box runs its handler on every change, so the grid always matches it.
    CheckBox1->setChecked(false);
    // With the box unticked, as closing leaves it, the line above does nothing; when
    // StmtUnpaidOnly is set, ticking here reaches CheckBox1Click with equal states, so the
    // statement already loaded is shown without a reload.
    if (StmtUnpaidOnly)
        CheckBox1->setChecked(true);
    const QFont font = FontFromRecord(ManagerFont);
    S1Grid->setFont(font);
    showSheet();
    setWindowTitle(QStringLiteral("Customer Statement"));
}

void TStment::FormClose()
{
    CheckBox1->setChecked(false);
}

void TStment::CheckBox1Click()
{
    // Returns without reloading when the box already agrees with StmtUnpaidOnly.
    if (StmtUnpaidOnly == CheckBox1->isChecked())
        return;
    StmtUnpaidOnly = CheckBox1->isChecked();
    // Otherwise the variable follows the box and the statement is loaded again under the new
    // setting before it is shown.
    LoadStatement();
    showSheet();
    S1Grid->setFocus();
}

void TStment::showSheet()
{
    const StatementSheet &s = StmtSheet;
    QLabel *labels[5] = {Label1, Label2, Label3, Label4, Label5};
    for (std::size_t i = 0; i < 5; ++i)
        labels[i]->setText(s.labels[i]);
    CNoLabel->setText(s.custNo);
    S1Grid->clearContents();
    // Row 0 of StmtSheet.grid is the header and the rest are data rows, so a grid of 4 gives 3
    // table rows; an empty grid gives 0 rows rather than -1.
    const qsizetype rows = std::max<qsizetype>(s.grid.size() - 1, 0);
    S1Grid->setRowCount(int(rows));
    if (!s.grid.isEmpty()) {
        for (int c = 0; c < kStatementColumns; ++c)
            S1Grid->setHorizontalHeaderItem(c, new QTableWidgetItem(s.grid.first()[std::size_t(c)]));
    }
    for (qsizetype r = 1; r < s.grid.size(); ++r)
        for (int c = 0; c < kStatementColumns; ++c)
            S1Grid->setItem(int(r - 1), c, new QTableWidgetItem(s.grid.at(r)[std::size_t(c)]));
    LA1->setText(StmtAging1);
    LA2->setText(StmtAging2);
    LA3->setText(StmtAging3);
    LA4->setText(StmtAging4);
    CSBar->showMessage(s.status);
    setColumnWidths();
}

// Each column as wide as its longest text (cut to 32 characters) and a pad of "X"s.
void TStment::setColumnWidths()
{
    const QFontMetrics fm(S1Grid->font());
    const int pads[kStatementColumns] = {1, 2, 2, 1, 1, 1, 6};
    for (int c = 0; c < kStatementColumns; ++c) {
        // Starting from " " gives an empty column the width of " " and its pad. The header row is
        // scanned too, and texts are compared by character count, not drawn width; a longest text
        // "Invoice" in column 1 is measured as "InvoiceXX".
        QString longest = QStringLiteral(" ");
        for (const StatementRow &row : std::as_const(StmtSheet.grid)) {
            const QString t = row[std::size_t(c)].trimmed().left(32);
            if (t.size() > longest.size())
                longest = t;
        }
        S1Grid->setColumnWidth(c, fm.horizontalAdvance(longest + QString(pads[c], QLatin1Char('X'))));
    }
    fitWidthToColumns();
}

void TStment::fitWidthToColumns()
{
    // The width needed is the columns' sum plus both frame edges, a vertical scroll bar and the
    // layout's side margins: columns of 600 pixels, frames of 1, a 17-pixel bar and margins of 9
    // each want 637.
    int columns = 0;
    for (int c = 0; c < kStatementColumns; ++c)
        columns += S1Grid->columnWidth(c);
    const QMargins margins = layout()->contentsMargins();
    int wanted = columns + 2 * S1Grid->frameWidth() + S1Grid->verticalScrollBar()->sizeHint().width() + margins.left() +
                 margins.right();
    // Capped at the screen's available width and only ever widened: a window already wider keeps
    // its width.
    if (const QScreen *screen = this->screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    if (wanted > width())
        resize(wanted, height());
}

void TStment::PrinStButnClick()
{
    {
        // The inner block ends Restore, and so the wait cursor, before the status message is
        // shown, also when PrintStatementPage throws.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        PrintStatementPage();
    }
    CSBar->showMessage(QStringLiteral("Statement for ") + Label1->text() +
                       QStringLiteral(" sent to ") + PrintDestination() + QLatin1Char('.'));
}

void TStment::PDFStmntClick()
{
    // Restore clears WantShow and the cursor on every way out, so WantShow is true only around
    // SaveStatementPDF, whose returned text goes to the status bar.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore()
        {
            StmntPdf.WantShow = false;
            QApplication::restoreOverrideCursor();
        }
    } restore;
    StmntPdf.WantShow = true;
    ProcessMessages();
    CSBar->showMessage(SaveStatementPDF());
    ProcessMessages();
}

void TStment::SpeedButton3Click()
{
    qvn::sys::ShowHelpTopic(QStringLiteral("View/Print/Batch-Print Customer Statements"));
}

void ViewCustomerStatement()
{
    LoadStatement();
    const StatementSheet &s = StmtSheet;
    // Fewer than two grid rows (nothing below the header) or a blank first cell in the first data
    // row count as no activity.
    if (s.grid.size() < 2 || s.grid.at(1)[0].trimmed().isEmpty()) {
        qvn::ui::MessageDlg(QStringLiteral("There is no activity for this customer."),
                            QStringLiteral("Customer: ") + s.labels[0], qvn::ui::MsgType::Information);
        return;
    }
    StmtBatchMode = false;
    // The window is created on the first view and kept for later ones.
    if (!Stment)
        Stment = new TStment;
    qvn::ui::ShowModal(Stment);
}
