/*
 * Holds the wizard's report list as one static table, built on the first call and returned by
 * reference for the rest of the run, and finds an entry by its exact name. Each entry pairs the
 * name with whether the date range applies and with the description the wizard shows.
 * FindReportListItem returns pointers into that same table, so a returned pointer stays valid
 * after the call and needs no freeing. The names here must stay character-for-character equal to
 * those in FindReportGenerator, because a report is looked up by the same text in both places.
 */
#include "reports/ReportList.h"

const QList<ReportListItem> &ReportListItems()
{
    // A function-local static, so the list is built once, its initialisation is thread-safe under
    // C++11, and it is never rebuilt. The order here is the order the wizard shows. Six entries
    // carry false in the second field: Accounts Receivable, Repeat Billing List, Inventory Report,
    // Overstock Report, Reorder Report and Unreceived PO Items. These search all dates and ignore
    // From and To. The rest are dated.
    static const QList<ReportListItem> items = {
        {QStringLiteral("Accounts Receivable"), false,
         QStringLiteral(
             "Shows all open items which make up your Accounts Receivable Balance. This report also shows how "
             "old your unpaid invoices are (Aging Analysis).")},
        {QStringLiteral("Invoice Register"), true,
         QStringLiteral(
             "Lists all invoices created in the selected period. Shows Net,Tax and Total. Use this report to "
             "see what customers you have billed.")},
        {QStringLiteral("Invoice Key Code Inquiry"), true,
         QStringLiteral(
             "Lists all invoices created in the selected period. Shows Net,Tax and Total. This report includes "
             "your Key Code for sub-totaling instead of Customer Number.")},
        {QStringLiteral("Sales Report"), true,
         QStringLiteral("Shows all products you have sold in the selected period.")},
        {QStringLiteral("Payment Register"), true,
         QStringLiteral("Lists all payments received in the selected period. Shows Total, Paid and Balance.  Use this "
                        "report to see the payments you have processed.")},
        {QStringLiteral("Tax Report"), true,
         QStringLiteral(
             "Lists all invoices PAID in the selected period.  Unlike the Payment Register, this report shows "
             "the Tax and Key Code columns. Use to view taxes collected or collections by Key Code.")},
        {QStringLiteral("Profit Report"), true,
         QStringLiteral("Shows all items you have sold in the selected period. Includes cost of item, sales price, "
                        "quantity and profit/loss from sales.")},
        {QStringLiteral("Repeat Billing List"), false,
         QStringLiteral("Lists all master repeat billings (Type R) that you have currently on file. This report is "
                        "helpful for reviewing accounts you have on a repeat billing cycle.")},
        {QStringLiteral("Quote List"), true, QStringLiteral("Lists all open quotes for the period selected.")},
        {QStringLiteral("Quote Detail List"), true,
         QStringLiteral("Shows all products you have on any Quotes for the selected period.")},
        {QStringLiteral("PO Register"), true,
         QStringLiteral("Lists all Purchase Orders created in the selected period. Shows Net,Tax and Total. Use this "
                        "report to see what vendors you have purchased from.")},
        {QStringLiteral("Purchase Detail"), true,
         QStringLiteral("Shows the detail of all items you have purchased in the selected period.")},
        {QStringLiteral("Receiving Report"), true,
         QStringLiteral("Lists all purchased items received in the selected period. Shows items ordered and quantity "
                        "received.")},
        {QStringLiteral("Inventory Report"), false,
         QStringLiteral(
             "Shows all items which make up your current inventory. This report also shows storage locations "
             "and cost value of inventory items. You can also limit this report to stock-only items using "
             "the option above.")},
        {QStringLiteral("PO Key Code Inquiry"), true,
         QStringLiteral("Lists all POs created in the selected period. Shows Net,Tax and Total. This report includes "
                        "your PO Key Code for sub-totaling instead of Vendor Number.")},
        {QStringLiteral("Overstock Report"), false,
         QStringLiteral("Shows all inventory which have MORE items on hand than product MAXIMUM quantity. This reports "
                        "does not list products marked as non-stock or non-depleting or products with no MAXIMUM stock "
                        "quantity defined.")},
        {QStringLiteral("Commitment Report"), true,
         QStringLiteral(
             "Shows all Purchase Orders which have not been received by the date required. Use this report to "
             "see what items you have ordered that are behind schedule.")},
        {QStringLiteral("Reorder Report"), false,
         QStringLiteral(
             "Shows all stock items which need reorders to make your product stock targets. This reports does "
             "not list items marked as non-stock or non-depleting items.")},
        {QStringLiteral("Unreceived PO Items"), false,
         QStringLiteral("Lists all open (unreceived) Purchase Order line items. This report will help you review and "
                        "maintain your outstanding ordered items and/or back-orders.")},
    };
    // Callers share this one list through a const reference and never receive a copy of it.
    return items;
}

// Searches the list front to back with an exact, case-sensitive comparison and returns the first
// match. A name that differs only in case or spacing gives nullptr.
const ReportListItem *FindReportListItem(const QString &name)
{
    // The loop variable is a reference, so the address taken below points into the static list and
    // not at a temporary.
    for (const ReportListItem &item : ReportListItems())
        if (item.name == name)
            return &item;
    // Reached only when no name matches, including for an empty name.
    return nullptr;
}
