#pragma once
// What the import dialogs of customers, vendors and products share: the status label beside "&Open File", the
// grid whose columns the user drags into place under titles that stay by position, and the loading of a file
// (ImportLine.h). The titles name the field imported from each position, so the cells are read by the position
// the user moved them to. While an import runs, a progress bar and a Cancel button show under the grid: Cancel
// stops it after the record under way, keeping what was stored (ImportStretch.h).

#include "platform/ui/Form.h"
#include "transfer/ImportStretch.h"

#include <QList>
#include <QStringList>

#include <functional>

class QCheckBox;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

class TImportForm : public qvn::ui::Form {
    Q_OBJECT
public:
    // titles: the grid's titles by position; widths: their widths (empty: as wide as the title and an "X").
    TImportForm(const QString &objectName, const QString &caption, const QStringList &titles, const QList<int> &widths,
                const QString &fileFilter, const QString &helpTopic, QWidget *parent = nullptr);

    // Handlers.
    void FormShow();
    void Button1Click(); // Open File
    void Button2Click(); // Import
    void StringGrid1ColumnMoved();

    // Loads a file as Open File does after its dialog.
    void loadFile(const QString &path);
    // The cells of the grid's data rows, each by position.
    QList<QStringList> gridRows() const;
    // Whether a loaded file waits to be imported.
    bool hasLoadedLines() const { return !m_records.isEmpty(); }

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr; // "&Open File"
    QPushButton *Button2 = nullptr; // "&Import"
    QTableWidget *StringGrid1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *CancelBtn = nullptr; // "&Cancel", while an import runs
    QToolButton *CloseBtn = nullptr;
    QToolButton *HelpBtn = nullptr;
    QFileDialog *OpenDialog1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // The import itself, once a file with lines is loaded; the loaded lines are forgotten before it runs.
    virtual void importRows(const QList<QStringList> &rows) = 0;
    // The row to confirm before importing: false stops with nothing changed (no confirmation by default).
    virtual bool confirm(const QStringList &) { return true; }
    QVBoxLayout *optionsLayout() const { return m_options; }
    // Runs an import of count rows with the progress bar and Cancel shown: import(run) gets the run to pass to
    // the rules (progress also calls label(row) and lets the window repaint), and fills report as the rows are
    // stored; the report's records are then numbered as the file numbers them, with what reading the file noted
    // among them. A database error ends in the standard error box, followed by how far the import got: false.
    bool runImport(int count, const std::function<void(int row)> &label,
                   const std::function<void(const ImportRun &run, ImportReport &report)> &import, ImportReport &report);

private:
    QStringList m_titles;
    QList<QStringList> m_records; // the loaded file's fields, by record
    QList<int> m_recordNumbers;   // each one's number in the file
    QList<ImportChange> m_fileNotes; // what reading the file noted, for the import's report
    QVBoxLayout *m_options = nullptr;
    bool m_cancelRequested = false;
};
