#pragma once
// The closing word of an import: how many records it added and, when it stored some otherwise than the file had
// them, the list of those records and what was done to each, with a button that saves the list as a text file.
// An import that changed nothing ends with the plain message alone.

#include "platform/ui/Form.h"
#include "transfer/ImportReport.h"

class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TImportReport : public qvn::ui::Form {
    Q_OBJECT
public:
    TImportReport(const ImportReport &report, QWidget *parent = nullptr);

    // Handlers.
    void SaveBtnClick();
    // Saves the list as SaveBtnClick does after its dialog; a failure is shown.
    bool saveTo(const QString &path);

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *SaveBtn = nullptr; // "&Save List..."
    QPushButton *OKBtn = nullptr;
    QFileDialog *SaveDialog1 = nullptr;

private:
    ImportReport m_report;
};

// Shows the report: the message when nothing was changed, else the window.
void ShowImportReport(const ImportReport &report, QWidget *parent);
