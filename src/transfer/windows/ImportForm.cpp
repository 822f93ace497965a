/*
 * Builds the import dialog shared by the customer, vendor and product imports and runs its steps.
 * Showing the window resets it; Open File reads a file into m_records and the grid; Import reads
 * the grid back in its on-screen column order, asks the subclass to confirm the first row, and
 * passes the rows to importRows. Subclasses call runImport, which shows the progress bar and
 * Cancel, limits how often the window repaints, catches exceptions from the import and adds the
 * file's notes to the report. A non-empty m_records means "a file is loaded": it enables Import
 * and is cleared after a failed read and before an import starts.
 */
#include "transfer/windows/ImportForm.h"

#include "platform/sys/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedControls.h"
#include "shell/common/Application.h"
#include "transfer/ImportLine.h"
#include "transfer/ImportReport.h"

#include <QApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The shortest gap between two progress updates in runImport: at 30 ms the window repaints at most
// about 33 times a second, however fast the rows go.
constexpr qint64 kProgressStepMs = 30;

// Shown when a file fails to read and ReadImportFile gave no refusal text of its own.
const QString kNotInFormat = QStringLiteral(
    "Selected file is not in the correct format. See the online help for details.");

// The hourglass while a file loads, back to normal however it ends.
struct Hourglass {
    // The constructor sets the wait cursor and the destructor restores it, so the cursor comes
    // back when the scope ends normally or through an exception.
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// m_titles keeps the titles in position order; StringGrid1ColumnMoved uses it to relabel the
// headers after each drag.
TImportForm::TImportForm(const QString &objectName, const QString &caption, const QStringList &titles,
                         const QList<int> &widths, const QString &fileFilter, const QString &helpTopic, QWidget *parent)
    : qvn::ui::Form(parent), m_titles(titles)
{
    setObjectName(objectName);
    setWindowTitle(caption);

    Button1 = qvn::ui::NamedButton(this, "Button1", QStringLiteral("&Open File"));
    Label1 = qvn::ui::NamedLabel(this, "Label1", QString());
    Button2 = qvn::ui::NamedButton(this, "Button2", QStringLiteral("&Import"));
    CloseBtn = new QToolButton(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setText(QStringLiteral("Close"));
    CloseBtn->setToolTip(QStringLiteral("Close"));
    HelpBtn = new QToolButton(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setText(QStringLiteral("Help"));
    HelpBtn->setToolTip(QStringLiteral("Help"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    CancelBtn = qvn::ui::NamedButton(this, "CancelBtn", QStringLiteral("&Cancel"));
    CancelBtn->hide();

    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(int(titles.size()));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->horizontalHeader()->setSectionsMovable(true);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->setHorizontalHeaderLabels(titles);
    // A column with no given width is as wide as its title plus an "X" plus 8 pixels; for a title
    // "Name", that is the width of "NameX" + 8.
    const QFontMetrics fm(font());
    for (int c = 0; c < titles.size(); ++c)
        StringGrid1->setColumnWidth(c, c < widths.size() ? widths.at(c)
                                                         : fm.horizontalAdvance(titles.at(c) + QLatin1Char('X')) + 8);

    OpenDialog1 = qvn::ui::KeptFileDialog(this, QStringLiteral("OpenDialog1"), QStringLiteral("Open"),
                                          qvn::ui::FileDialogKind::Open);
    // Each part of fileFilter between ";;" becomes one filter in the dialog; Button1Click selects
    // the first part again on every open.
    OpenDialog1->setNameFilters(fileFilter.split(QStringLiteral(";;")));

    auto *top = new QHBoxLayout;
    top->addWidget(Button1);
    top->addWidget(Label1, 1);
    top->addWidget(CloseBtn);
    top->addWidget(HelpBtn);
    // Starts empty; subclasses add their option widgets through optionsLayout(), to the left of
    // the Import button.
    m_options = new QVBoxLayout;
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(m_options, 1);
    bottom->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StringGrid1, 1);
    auto *running = new QHBoxLayout;
    running->addWidget(ProgressBar1, 1);
    running->addWidget(CancelBtn);
    layout->addLayout(running);
    layout->addLayout(bottom);
    resize(760, 420);

    // Cancel only raises a flag, which runImport's stopRequested reads on its next check; it
    // disables itself so later clicks do nothing more.
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button2Click(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        m_cancelRequested = true;
        CancelBtn->setEnabled(false);
    });
    // Close ends the modal run with mrCancel; runImport disables it while an import runs.
    connect(CloseBtn, &QToolButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
    connect(HelpBtn, &QToolButton::clicked, this, [helpTopic] { qvn::sys::ShowHelpTopic(helpTopic); });
    // After a drag, the titles are put back by position while the data columns keep their new
    // order.
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { StringGrid1ColumnMoved(); });
}

void TImportForm::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
}

// Runs on every show, so a reopened dialog forgets the previous file: no records, Import disabled
// and one blank row.
void TImportForm::FormShow()
{
    Label1->setText(QStringLiteral("<--- Select a CSV or Comma-Quote File..."));
    Button2->setEnabled(false);
    Button1->setEnabled(true);
    m_records.clear();
    m_recordNumbers.clear();
    m_fileNotes.clear();
    // A single row of empty items keeps the grid from being empty before any file is loaded.
    StringGrid1->setRowCount(1);
    for (int c = 0; c < StringGrid1->columnCount(); ++c)
        StringGrid1->setItem(0, c, new QTableWidgetItem);
    // Columns dragged in an earlier session stay in their moved order, but their titles are reset
    // by position.
    StringGrid1ColumnMoved();
}

// Puts title number v on the logical column now shown at visual position v. Example: with titles
// A, B, C, dragging logical column 0 to the end gives the visual order 1, 2, 0, so column 1 is
// titled A, column 2 is titled B and column 0 is titled C.
void TImportForm::StringGrid1ColumnMoved()
{
    const QHeaderView *header = StringGrid1->horizontalHeader();
    for (int visual = 0; visual < m_titles.size(); ++visual)
        StringGrid1->setHorizontalHeaderItem(header->logicalIndex(visual), new QTableWidgetItem(m_titles.at(visual)));
}

void TImportForm::Button1Click()
{
    // Each open starts in the current directory with the first filter selected; a cancelled dialog
    // or an empty selection loads nothing.
    OpenDialog1->setDirectory(QDir::currentPath());
    OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().value(0));
    if (qvn::ui::ShowModal(OpenDialog1) != qvn::ui::mrOk)
        return;
    const QString path = OpenDialog1->selectedFiles().value(0);
    if (!path.isEmpty())
        loadFile(path);
}

// Replaces the records, their file numbers and the file's notes with those of the new file, then
// rebuilds the grid. A failed read still shows the rows it read, but clears m_records so they
// can't be imported.
void TImportForm::loadFile(const QString &path)
{
    Label1->setText(QStringLiteral("Working..."));
    ImportFile file;
    {
        // Only the reading runs under the wait cursor; ProcessMessages first lets "Working..."
        // paint before the reading blocks the window.
        Hourglass wait;
        ProcessMessages();
        file = ReadImportFile(path);
    }
    m_records = file.records;
    m_recordNumbers = file.recordNumbers;
    m_fileNotes = file.notes;
    // Setting the count to 0 first removes the old rows; at least one row stays, so an empty file
    // shows one blank row.
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(std::max(1, int(m_records.size())));
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        // value() gives an empty list past the last record and an empty string past the last
        // field, so short records leave blank cells and fields beyond the column count are
        // dropped.
        const QStringList fields = m_records.value(r);
        for (int c = 0; c < StringGrid1->columnCount(); ++c)
            StringGrid1->setItem(r, c, new QTableWidgetItem(fields.value(c)));
        // Lets the window handle events after every 100 rows (r = 99, 199, …) while a large file
        // fills the grid.
        if (r % 100 == 99)
            ProcessMessages();
    }
    if (!file.ok) {
        // A file not read whole is never imported: what was read of it may end anywhere.
        m_records.clear();
        qvn::ui::ShowMessage(file.refusal.isEmpty() ? kNotInFormat : file.refusal);
    }
    // The count comes from m_records after the clear, so a refused file shows "- 0 records.".
    Label1->setText(QDir::toNativeSeparators(path) + QStringLiteral(" - ") + QString::number(m_records.size()) +
                    QStringLiteral(" records."));
    Button2->setEnabled(!m_records.isEmpty());
    // Only a file that was read whole but had no records gets this message; a refused file has
    // already shown its own.
    if (file.ok && m_records.isEmpty())
        qvn::ui::ShowMessage(QStringLiteral("No records to import"));
}

// Reads each row in on-screen column order through logicalIndex, so cell i is the one under title
// i after any dragging; a cell with no item becomes an empty string.
QList<QStringList> TImportForm::gridRows() const
{
    const QHeaderView *header = StringGrid1->horizontalHeader();
    QList<QStringList> rows;
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        QStringList cells;
        for (int visual = 0; visual < StringGrid1->columnCount(); ++visual) {
            const QTableWidgetItem *item = StringGrid1->item(r, header->logicalIndex(visual));
            cells << (item ? item->text() : QString());
        }
        rows << cells;
    }
    return rows;
}

// A refused confirmation changes nothing, so the file stays loaded and Import can be clicked
// again. Clearing m_records before the import makes a second click return at the first test.
void TImportForm::Button2Click()
{
    if (m_records.isEmpty())
        return;
    const QList<QStringList> rows = gridRows();
    if (rows.isEmpty() || !confirm(rows.first()))
        return;
    m_records.clear();
    importRows(rows);
}

bool TImportForm::runImport(int count, const std::function<void(int)> &label,
                            const std::function<void(const ImportRun &, ImportReport &)> &import,
                            ImportReport &report)
{
    m_cancelRequested = false;
    // The maximum is at least 1: a count of 0 would give a 0..0 range, which QProgressBar shows as
    // a busy indicator.
    ProgressBar1->setRange(0, std::max(1, count));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    CancelBtn->setEnabled(true);
    CancelBtn->show();
    // Close stays disabled until the import returns or fails, so the dialog can't be closed during
    // a run.
    CloseBtn->setEnabled(false);
    ProcessMessages();
    // The window repaints and takes a Cancel click every few hundredths of a second, not after every row: letting
    // the window run after each of 50,000 rows would take longer than the import.
    QElapsedTimer sinceShown;
    sinceShown.start();
    ImportRun run;
    // Skips the update until 30 ms have passed since the last one, except for row >= count, so the
    // bar always ends full. Example: with count 500, the call for row 500 always updates. The
    // lambda refers to the local timer, so run must not be used after this function returns.
    run.progress = [this, label, &sinceShown, count](int row) {
        if (row < count && sinceShown.elapsed() < kProgressStepMs)
            return;
        sinceShown.restart();
        label(row);
        ProgressBar1->setValue(row);
        ProcessMessages();
    };
    // The flag is reset at the start of each run, so a Cancel from an earlier run does not stop
    // this one.
    run.stopRequested = [this] { return m_cancelRequested; };
    bool ended = true;
    try {
        import(run, report);
    } catch (const std::exception &e) {
        // The bar and Cancel are hidden before the two message boxes. The message uses the report
        // as filled so far; for example, rowsDone 120, count 500 and added 1 give "stopped after
        // record 120 of 500: 1 record was added."
        ended = false;
        ProgressBar1->hide();
        CancelBtn->hide();
        CloseBtn->setEnabled(true);
        ShowStandardError(e);
        // The stretch the error came in was rolled back whole; the ones before it are stored.
        qvn::ui::ShowMessage(QStringLiteral("The import stopped after record %1 of %2: %3 %4 added.")
                                 .arg(report.rowsDone)
                                 .arg(count)
                                 .arg(report.added)
                                 .arg(report.added == 1 ? QStringLiteral("record was")
                                                        : QStringLiteral("records were")));
    }
    // Runs after both success and error; hiding widgets a second time after the catch has no
    // further effect.
    ProgressBar1->hide();
    CancelBtn->hide();
    CloseBtn->setEnabled(true);
    // On both paths, the file's notes are merged into the report and its records are numbered as
    // the file numbers them.
    AddFileNotes(report, m_fileNotes, m_recordNumbers);
    return ended;
}
