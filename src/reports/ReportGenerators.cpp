/*
 * Maps a report's list text to the function that builds it by a linear search of a fixed table of
 * nineteen name and generator pairs. An unknown name gives nullptr, which the caller must test
 * before calling.
 */
#include "reports/ReportGenerators.h"

#include <array>
#include <utility>

ReportGenerator FindReportGenerator(const QString &name)
{
    // The wizard's list, in its order.
    static const std::array<std::pair<const char *, ReportGenerator>, 19> generators{{
        {"Accounts Receivable", &BuildAccountsReceivableReport},
        {"Invoice Register", &BuildInvoiceRegisterReport},
        {"Invoice Key Code Inquiry", &BuildInvoiceKeyCodeReport},
        {"Sales Report", &BuildSalesReport},
        {"Payment Register", &BuildPaymentRegisterReport},
        {"Tax Report", &BuildTaxReport},
        {"Profit Report", &BuildProfitReport},
        {"Repeat Billing List", &BuildRepeatBillingListReport},
        {"Quote List", &BuildQuoteListReport},
        {"Quote Detail List", &BuildQuoteDetailReport},
        {"PO Register", &BuildPORegisterReport},
        {"Purchase Detail", &BuildPurchaseDetailReport},
        {"Receiving Report", &BuildReceivingReport},
        {"Inventory Report", &BuildInventoryReport},
        {"PO Key Code Inquiry", &BuildPOKeyCodeReport},
        {"Overstock Report", &BuildOverstockReport},
        {"Commitment Report", &BuildCommitmentReport},
        {"Reorder Report", &BuildReorderReport},
        {"Unreceived PO Items", &BuildUnreceivedPOItemsReport},
    }};
    // The comparison is exact and case-sensitive, and the first match wins. A name is compared as
    // Latin-1, so only plain ASCII names can match.
    for (const auto &[text, generator] : generators)
        if (name == QLatin1String(text))
            return generator;
    return nullptr;
}
