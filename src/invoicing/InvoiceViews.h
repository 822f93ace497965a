#pragma once
// What the invoice manager shows apart from its window: its six views of `Invs`, the refusals of its View
// command, its customer filter, and the texts of its "Customer Data" quick view.

#include "platform/core/Decimal.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// A view of a document manager's table: its View menu item, the index it shows, the label naming it.
struct ManagerView {
    QString item; // the View menu item's name
    QString caption;
    QString index; // the table's index
    QString label; // the view label's text
};
using InvoiceView = ManagerView;
// In menu order: by date, transaction code, invoice number, customer number, key code, paid date.
const QList<InvoiceView> &InvoiceViews();
// The view of an index name (compared exactly, as the engine reports it); nullptr for none.
const InvoiceView *InvoiceViewOf(const QString &indexName);

// The refusal of the View command for the current row, nullopt when it may be viewed.
std::optional<QString> ViewRefusal(const QString &ivNum, const QString &tran);

// The customer filter on `Invs`: ivcustno = '<number>', quotes doubled.
QString CustomerFilterText(const QString &custNo);

// One row of `Invs` as the quick view reads it.
struct InvoiceRowTexts {
    QString ivNum, tran, printed, ivDate, nextDue, created, total, paid, balance;
};

struct CustomerDataTexts {
    bool printed = false;   // PIFlag "*Printed*"
    bool repeat = false;    // Label18 "*Repeat*"
    QString number;         // IvNum label
    QString dataType;       // DataType
    QString date;           // IvDate label
    QString dateCaption;    // "Invoice Date:" / "Quote Date:"
    QString totalCaption;   // "Invoice Total:" / "Quote Total:"
    QString paidCaption;    // "Paid Amount:" / empty
    QString balanceCaption; // "Balance Due:" / empty
    QString total, paid, balance;
};
CustomerDataTexts CustomerDataOf(const InvoiceRowTexts &row, const QString &dateOrder);

// The customer block: the balance (sum of the buckets), the last payment and invoice dates (day first unless the
// date order is "M") and the four buckets, all amounts ",0.00".
struct CustomerBlockTexts {
    QString balance, lastPayment, lastInvoice;
    std::array<QString, 4> buckets;
};
CustomerBlockTexts CustomerBlockOf(const std::array<qvn::Decimal, 4> &buckets, const QString &lastPayment,
                                   const QString &lastInvoice, const QString &dateOrder);
