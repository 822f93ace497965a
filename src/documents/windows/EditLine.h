#pragma once
// The line editor "Invoice Line Editor": one line of the invoice or purchase order editor in larger boxes. Its
// caller sets LineEditMode ("I" the invoice editor, "P" the purchase order editor) and the caption, shows it
// modally and, on OK, reads the five boxes back. Shown, it centres itself over its caller's window and loads the
// current row of its caller's grid (columns 1 to 5: code, quantity, description, unit price, taxable flag).
//
// Enter in the description does not break the line: it presses OK, as in every box of the dialog.

#include "platform/ui/Form.h"
#include "platform/ui/FormInstance.h"

#include <QChar>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

extern QString LineEditMode; // 1: "I" or "P"

// A caller of the line editor: its window and its line grid (rows 0 to 98 are lines 1 to 99).
void SetLineEditorCaller(QChar mode, QWidget *editor, QTableWidget *grid);

class TEditLine : public qvn::ui::Form {
    Q_OBJECT
public:
    explicit TEditLine(QWidget *parent = nullptr);

    void FormShow();

    QLineEdit *LinePCode = nullptr;     // "Product Code:", 20
    QLineEdit *LineQuan = nullptr;      // "&Quantity:", 10
    QPlainTextEdit *LineMemo = nullptr; // "Description:", 250
    QLineEdit *LineUnit = nullptr;      // "Unit Price:", 10
    QLineEdit *LineTax = nullptr;       // "Taxable (Y/N):", 1
    QPushButton *Button1 = nullptr;     // "&Ok"
    QPushButton *Button2 = nullptr;     // "&Cancel"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern qvn::ui::FormInstance<TEditLine> EditLine;
