/*
 * Edits one row of an invoice or purchase order line grid in a dialog with larger boxes. Each
 * editor registers its window and grid under its mode character with SetLineEditorCaller. When the
 * dialog is shown, FormShow looks the caller up by the first character of LineEditMode, centres
 * the dialog over the caller's window and copies columns 1 to 5 of the grid's current row into the
 * boxes. OK and Cancel only set the modal result, and the caller reads the boxes back.
 */
#include "documents/windows/EditLine.h"

#include "platform/ui/NamedControls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

QString LineEditMode = QStringLiteral("I");
qvn::ui::FormInstance<TEditLine> EditLine;

namespace {

struct Caller {
    // QPointer turns null when the widget is destroyed, so FormShow skips a caller that no longer
    // exists instead of touching a dead window.
    QPointer<QWidget> editor;
    QPointer<QTableWidget> grid;
};

// The hash is built on first use and holds one caller per mode character. A second registration
// under the same mode replaces the first.
QHash<QChar, Caller> &callers()
{
    static QHash<QChar, Caller> all;
    return all;
}

QString cellText(const QTableWidget *grid, int row, int column)
{
    // A cell with no item reads as empty text.
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

void SetLineEditorCaller(QChar mode, QWidget *editor, QTableWidget *grid)
{
    callers().insert(mode, {editor, grid});
}

TEditLine::TEditLine(QWidget *parent) : qvn::ui::Form(parent)
{
    setObjectName(QStringLiteral("EditLine"));
    setWindowTitle(QStringLiteral("Invoice Line Editor"));
    LinePCode = qvn::ui::NamedEdit(this, "LinePCode", 20);
    LineQuan = qvn::ui::NamedEdit(this, "LineQuan", 10);
    LineMemo = qvn::ui::NamedMemo(this, "LineMemo", 250);
    LineMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LineMemo->setTabChangesFocus(true);
    LineMemo->setMinimumWidth(380);
    // The filter catches Enter in the description so that it presses OK instead of breaking the
    // line.
    LineMemo->installEventFilter(this);
    LineUnit = qvn::ui::NamedEdit(this, "LineUnit", 10);
    LineTax = qvn::ui::NamedEdit(this, "LineTax", 1);
    LineTax->setMaximumWidth(30);
    Button1 = qvn::ui::NamedButton(this, "Button1", QStringLiteral("&Ok"));
    Button1->setDefault(true);
    Button2 = qvn::ui::NamedButton(this, "Button2", QStringLiteral("&Cancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Product Code:"), LinePCode);
    form->addRow(QStringLiteral("&Quantity:"), LineQuan);
    form->addRow(QStringLiteral("Description:"), LineMemo);
    form->addRow(QStringLiteral("Unit Price:"), LineUnit);
    form->addRow(QStringLiteral("Taxable (Y/N):"), LineTax);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { setModalResult(qvn::ui::mrCancel); });
}

void TEditLine::showEvent(QShowEvent *event)
{
    qvn::ui::Form::showEvent(event);
    FormShow();
}

void TEditLine::FormShow()
{
    // An empty LineEditMode counts as "I". A mode that was never registered yields a default
    // Caller whose null pointers end the method before anything moves or loads.
    const Caller caller = callers().value(LineEditMode.isEmpty() ? QChar(u'I') : LineEditMode.at(0));
    if (!caller.editor || !caller.grid)
        return;
    const QWidget *e = caller.editor;
    // Centres on the caller's geometry: a caller 800 wide at x 100 and a dialog 400 wide give (800
    // - 400) / 2 + 100 = 300.
    move(e->x() + (e->width() - width()) / 2, e->y() + (e->height() - height()) / 2);
    const int row = caller.grid->currentRow();
    // With no current row the dialog is only moved, and its boxes keep whatever they last held.
    if (row < 0)
        return;
    // Code and quantity are trimmed, while description, unit price and taxable flag are loaded
    // exactly as the cells hold them.
    LinePCode->setText(cellText(caller.grid, row, 1).trimmed());
    LineQuan->setText(cellText(caller.grid, row, 2).trimmed());
    LineMemo->setPlainText(cellText(caller.grid, row, 3));
    LineUnit->setText(cellText(caller.grid, row, 4));
    LineTax->setText(cellText(caller.grid, row, 5));
    LinePCode->setFocus();
}

bool TEditLine::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LineMemo && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and Enter both press OK and are swallowed. Every other key, and every event of
        // another watched object, goes to the base filter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Button1->click();
            return true;
        }
    }
    return qvn::ui::Form::eventFilter(watched, event);
}
