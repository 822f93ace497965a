#pragma once
// What the tests of the page invoices and purchase orders share: a company with the customer C1 and the vendor V1,
// either document numbered A100 with its lines, drawn on a canvas or written to a PDF file the way each output does
// it (sent to PDF, or printed by the shared printer to a file).

#include "invoicing/documents/DocumentTest.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentPage.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/documents/InvoicePage.h"
#include "invoicing/documents/InvoicePdf.h"
#include "purchasing/documents/PODocument.h"
#include "purchasing/documents/POPage.h"
#include "shell/common/SharedPrinter.h"

#include <QPageSize>
#include <QPrinter>

#include <memory>
#include <optional>

namespace qvn::test {

enum class Document { Invoice, PurchaseOrder };
enum class Output { SendToPdf, PrintedToFile };

inline const QString kDocumentNumber = QStringLiteral("A100");

class BothDocuments {
public:
    // A new company with its two parties and the settings a workstation keeps; the settings back afterwards.
    void setUp()
    {
        company = std::make_unique<ManagerTestCompany>();
        SetDocumentSettings();
        POFormSettings.poCaption = QStringLiteral("PURCHASE ORDER");
        DocPdfMode = DocBatchMode = POPdfMode = POBatchMode = false;
        MyPdf = {};
        POMyPdf = {};
        addCustomer(db(), "C1", "Acme Ltd", {{"CustAdd1", "2 High Road"}});
        addVendor(db(), "V1", "Supply Co", {{"CustAdd1", "9 Mill Lane"}});
    }
    void tearDown()
    {
        DestroySharedPrinter();
        company.reset();
        FormSettings = {};
        POFormSettings = {};
        BarCodesOnInv = BarCodeInvNos = BarCodesOnPO = BarCodePONos = QStringLiteral("N");
    }
    db::Database &db() { return company->db(); }

    // The document with the lines, and the context its outputs read set to it; the document's own fields as given.
    void add(Document document, const QList<Line> &lines, FieldValues fields = {})
    {
        if (document == Document::Invoice) {
            addDocument(db(), kDocumentNumber, "I", "C1", fields);
            addLines(db(), kDocumentNumber, lines);
            SetDocumentContext(kDocumentNumber, QStringLiteral("I"), QStringLiteral("C1"));
            return;
        }
        addPurchaseOrder(db(), kDocumentNumber, "V1", lines, fields);
        SetPOContext(kDocumentNumber, QStringLiteral("V1"), QString::fromLatin1(kPOModeOrder));
    }

    // The document of the context drawn on the canvas.
    void draw(Document document, print::Canvas &canvas, PageTarget target)
    {
        if (document == Document::Invoice) {
            if (const std::optional<InvoicePageDocument> doc = LoadInvoicePage(db(), DocNumber, DocMode, AgingCustNo))
                DrawInvoicePage(canvas, *doc, target);
        } else if (const std::optional<PODocument> doc = LoadPOForDocument()) {
            DrawDocumentPage(canvas, POPageOf(*doc), target);
        }
    }

    // The document written to a PDF file the way the output does it, printed at 300 dots an inch on the paper when
    // given; the file's path.
    QString output(Document document, Output output, const std::optional<QPageSize> &paper = std::nullopt)
    {
        const bool invoice = document == Document::Invoice;
        if (output == Output::SendToPdf) {
            if (invoice)
                SaveInvoicePDF();
            else
                PrintPOToPdf();
            return invoice ? MyPdf.FileName : POMyPdf.FileName;
        }
        const QString path = printedFile();
        CreateSharedPrinter(nullptr);
        SharedPrinter()->setOutputFormat(QPrinter::PdfFormat);
        SharedPrinter()->setResolution(300);
        if (paper)
            SharedPrinter()->setPageSize(*paper);
        SharedPrinter()->setOutputFileName(path);
        if (invoice)
            PrintInvoicePage();
        else
            PrintPOToPrinter();
        return path;
    }
    QString printedFile() const { return company->dir->filePath("printed.pdf"); }

    std::unique_ptr<ManagerTestCompany> company;
};

} // namespace qvn::test

Q_DECLARE_METATYPE(qvn::test::Document)
Q_DECLARE_METATYPE(qvn::test::Output)
