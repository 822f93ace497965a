#pragma once
// The nineteen report generators of the report wizard. Each reads its table through db, applies its selection
// and the filter, and returns the rows for the viewer or the message of an empty report; none shows a window.
// A stored amount or date that does not convert raises qvn::ConversionError, a database failure DbError: the
// caller shows them in the standard error box.

#include "reports/ReportData.h"

// Sales and receivables.
ReportOutcome BuildAccountsReceivableReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildInvoiceRegisterReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildInvoiceKeyCodeReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildSalesReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildPaymentRegisterReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildTaxReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildProfitReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildRepeatBillingListReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildQuoteListReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildQuoteDetailReport(qvn::db::Database &db, const ReportRequest &request);

// Purchasing and stock.
ReportOutcome BuildPORegisterReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildPurchaseDetailReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildReceivingReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildInventoryReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildPOKeyCodeReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildOverstockReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildCommitmentReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildReorderReport(qvn::db::Database &db, const ReportRequest &request);
ReportOutcome BuildUnreceivedPOItemsReport(qvn::db::Database &db, const ReportRequest &request);
