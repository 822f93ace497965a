/*
 * Runs the batch statement job from the customer list window. It scans open items, asks which
 * customers and how much detail, then either prints each chosen customer's statement or writes
 * text and PDF files and e-mails them. Control passes through SelStmnt and InvBatch, then
 * BatchStWin or the e-mail options dialog, and a Cancel at any of these returns an empty result.
 * For each customer, LoadStatementOf fills the shared StmtSheet, which PrintStatementPage,
 * BuildStatementText and SaveStatementPDF then read; StmtUnpaidOnly and StmtBatchMode are set
 * before the first load. The Global table's last-run date is written only after a run that reached
 * its end.
 */
#include "statements/windows/StatementBatch.h"

#include "documents/DocumentMail.h"
#include "documents/EmailOptions.h"
#include "documents/EmailTextFiles.h"
#include "documents/InvBatch.h"
#include "documents/SetEmail.h"
#include "masterdata/windows/CustListForm.h"
#include "masterdata/windows/ManagerForm.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/Stamp.h"
#include "platform/db/Table.h"
#include "platform/files/StagedFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/common/SharedPrinter.h"
#include "shell/common/StartFolder.h"
#include "shell/dialogs/MyMsgBx.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FormsOptions.h"
#include "statements/Statement.h"
#include "statements/StatementPage.h"
#include "statements/windows/SelStmnt.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <optional>

namespace {

// Each part is optional: an empty caption or line keeps what the box shows, and the box is shown
// only when asked. ProcessMessages lets the box repaint during the long customer loop. Nothing
// happens while MyMsgBx does not exist.
void statusLine(const QString &caption, const QString &line, bool show)
{
    if (!MyMsgBx)
        return;
    if (!caption.isEmpty())
        MyMsgBx->setWindowTitle(caption);
    if (!line.isEmpty())
        MyMsgBx->Lbl1->setText(line);
    if (show)
        qvn::ui::Show(MyMsgBx);
    ProcessMessages();
}

void closeStatusBox()
{
    if (MyMsgBx)
        MyMsgBx->close();
    ProcessMessages();
}

// Reads the first Global record, and gives an empty date when the table has none. The date is
// stored month first, as writeLastRunDate writes it, and is swapped to day-month unless DateOrder
// is "M".
QString lastRunDate(qvn::db::Database &db)
{
    qvn::db::Table global(&db, QStringLiteral("Global"));
    global.open();
    global.first();
    const QString stored = global.eof() ? QString() : global.fieldByName(QStringLiteral("TcLstBchStmnt")).asString();
    return DateOrder == QLatin1String("M") ? stored : SwapDayMonth(stored);
}

// With no Global record nothing is written. The MM/dd/yyyy form is the one lastRunDate expects
// when it reads the date back.
void writeLastRunDate(qvn::db::Database &db, const QDate &today)
{
    qvn::db::Table global(&db, QStringLiteral("Global"));
    global.open();
    global.first();
    if (global.eof())
        return;
    qvn::db::stampCurrentRecord(global, {QStringLiteral("TcLstBchStmnt")},
                                {today.toString(QStringLiteral("MM/dd/yyyy"))});
}

// The three lists of the run's e-mailed statements in the current folder, each written whole.
void writeWorkLists(const QStringList &texts, const QStringList &addresses, const QStringList &pdfs)
{
    // Line i of each file belongs to the same statement: its text file, its address and its PDF. A
    // print run passes three empty lists, so the files from an earlier e-mail run are replaced by
    // empty ones.
    const QList<QPair<QString, QStringList>> lists = {{QStringLiteral("ZZZZCSSL.TXT"), texts},
                                                      {QStringLiteral("ZZZZCSSL2.TXT"), addresses},
                                                      {QStringLiteral("ZZZZCPDF.TXT"), pdfs}};
    for (const auto &[name, lines] : lists) {
        QFile::remove(QDir::current().filePath(name));
        SaveEmailTextFile(QDir::current().filePath(name), lines);
        // They hold customers' addresses: the owner's alone.
        QFile::setPermissions(QDir::current().filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// One per customer whose statement is to be e-mailed, kept in run order.
struct MailStatement {
    QString address;
    QString textFile; // empty without text
    QString pdfFile;  // empty without a PDF
};

// The PDF of one customer within an e-mail run: its own file, with the customer number added when another
// customer of the run already took the name.
QString runPdfName(const QString &name, const QString &custNo, QStringList &taken)
{
    // Every path returned is added to taken. Example: two customers both named Smith; the second
    // gets the file name built from "Smith-" and its own customer number. A trailing space in one
    // name still collides, because StatementPdfFileName trims the name.
    QString path = StatementPdfFileName(name);
    if (taken.contains(path))
        path = StatementPdfFileName(name + QLatin1Char('-') + custNo);
    taken << path;
    return path;
}

} // namespace

StatementBatchResult RunStatementBatch(TCustListForm *manager)
{
    StatementBatchResult result;
    qvn::db::Database &db = *DataModule1->ThisDB;
    // Closes any status box left from before, so this run starts without one.
    closeStatusBox();
    const AgingLimits limits = CompanyAgingLimits();
    const QString over = QStringLiteral("Over ");
    // These captions change only the labels. minimumCategory still returns 2, 3 or 4 for these
    // buttons.
    SelStmnt->RBover30->setText(AgingCaption2.trimmed().isEmpty()
                                    ? AgingDays2.trimmed()
                                    : over + AgingDays1.trimmed() + QStringLiteral(" days"));
    SelStmnt->RBover60->setText(AgingCaption3.trimmed().isEmpty()
                                    ? AgingDays3.trimmed()
                                    : over + AgingDays2.trimmed() + QStringLiteral(" days"));
    SelStmnt->RBover90->setText(over + AgingDays3.trimmed() + QStringLiteral(" days"));

    // Scanned as of today. When the manager has its OpenInv grid, the grid gets one row per item
    // (customer number, category, balance), and zero rows when there are none.
    const QList<OpenItem> items = ScanStatementOpenItems(db, limits, QDate::currentDate());
    if (manager && manager->OpenInv) {
        manager->OpenInv->setRowCount(int(items.size()));
        for (int r = 0; r < items.size(); ++r) {
            manager->OpenInv->setItem(r, 0, new QTableWidgetItem(items.at(r).custNo));
            manager->OpenInv->setItem(r, 1, new QTableWidgetItem(items.at(r).category));
            manager->OpenInv->setItem(r, 2, new QTableWidgetItem(items.at(r).balance));
        }
    }
    if (items.isEmpty()) {
        qvn::ui::MessageDlg(QStringLiteral("You do not have any open items."), QStringLiteral("Batch Statements"),
                            qvn::ui::MsgType::Information);
        return result;
    }
    if (qvn::ui::ShowModal(SelStmnt) != qvn::ui::mrOk)
        return result;
    // chosen holds customer numbers, and customer k of the loop below is chosen[k-1].
    const QStringList chosen = ChooseStatementCustomers(items, SelStmnt->minimumCategory());
    if (chosen.isEmpty()) {
        qvn::ui::MessageDlg(QStringLiteral("No records were found based on your data selection."),
                            QStringLiteral("Batch Statements"), qvn::ui::MsgType::Information);
        return result;
    }
    const int n = int(chosen.size());
    BatchMode = QStringLiteral("S");
    InvBatch->prepare(
        {QStringLiteral("Batch Print Customer Statements"), QStringLiteral(" "), QStringLiteral(" "),
         QStringLiteral("&Print")},
        QStringLiteral("There are ") + QString::number(n) + QStringLiteral(" Customer Statements to process."), n);
    // Sets only the status box's caption. The box is shown later, once the loop starts.
    statusLine(QStringLiteral("Batch Print"), QString(), false);
    if (qvn::ui::ShowModal(InvBatch) != qvn::ui::mrOk)
        return result;
    // Read after InvBatch closes with OK, and decides the path for the rest of the run.
    const bool email = InvBatch->emailMode();
    const EmailType type = InvBatch->emailType();
    // The printer dialog appears only in print mode with the setting "Y". When PrinterSetupDialog
    // gives no dialog, the run continues without asking.
    if (!email && FormSettings.showPrinterDialog == QLatin1String("Y")) {
        QPrintDialog *dialog = PrinterSetupDialog();
        if (dialog && qvn::ui::ShowModal(dialog) != qvn::ui::mrOk)
            return result;
    }
    // Must be set before any LoadStatementOf, so every statement of the run lists the same detail.
    StmtUnpaidOnly = SelStmnt->RBActUnPd->isChecked();
    const QString last = QStringLiteral("Last Batch Run: ") + lastRunDate(db);

    std::optional<BatchEmailChoice> mail;
    bool bypassWithAddress = false;
    // In e-mail mode batchSize stays n, so the pause test below never fires: k equals n only on
    // the last customer.
    int batchSize = n;
    if (email) {
        mail = AskBatchEmailOptions(
            UlsPath(QStringLiteral("SetBStmnt.qvs")),
            {QStringLiteral("Batch Email Customer Statements"), last,
             QStringLiteral("There are ") + QString::number(n) + QStringLiteral(" Customer Statements to email."),
             QStringLiteral("Bypass Customers without an email address")});
        if (!mail)
            return result;
    } else {
        // The check box is changed only when a choice was saved before; otherwise it keeps its
        // state from the last showing.
        if (const std::optional<bool> stored = LoadStatementPrintBypass())
            BatchStWin->CheckBox1->setChecked(*stored);
        BatchStWin->Label2->setText(last);
        BatchStWin->setWindowTitle(QStringLiteral("Batch Print Statements"));
        BatchStWin->Label1->setText(QStringLiteral("There are ") + QString::number(n) +
                                    QStringLiteral(" statements to be printed."));
        BatchStWin->OKButton->setText(QStringLiteral("&Print"));
        BatchStWin->EMBNum->setText(QString::number(n));
        BatchStWin->StmntBatch->setText(QStringLiteral("Print in batches of:"));
        if (qvn::ui::ShowModal(BatchStWin) != qvn::ui::mrOk)
            return result;
        bypassWithAddress = BatchStWin->CheckBox1->isChecked();
        SaveStatementPrintBypass(bypassWithAddress);
        // A blank or non-numeric text reads as 0. Example with n = 50: "0" gives 1, "9999" gives
        // 50, and "20" gives pauses after statements 20 and 40.
        batchSize = std::clamp(BatchStWin->EMBNum->text().trimmed().toInt(), 1, n);
    }

    // However the run ends (an error among the ways), batch mode ends and the status box goes.
    struct RunEnds {
        // runEnds is declared before the tables and the print run, so this destructor runs after
        // they are destroyed.
        ~RunEnds()
        {
            StmtBatchMode = false;
            if (MyMsgBx)
                MyMsgBx->close();
        }
    } runEnds;
    EmailWorkFiles work;
    StmtBatchMode = true;
    statusLine(email ? QStringLiteral("E-Mail Mode") : QStringLiteral("Printer Mode"), QStringLiteral("Working..."),
               true);
    qvn::db::Table customers(&db, QStringLiteral("Customer"));
    // The custno index is what setKey and gotoKey below look up.
    customers.setIndexName(QStringLiteral("custno"));
    customers.open();
    // One handle of the documents for the whole run, as the customers have.
    qvn::db::Table invs(&db, QStringLiteral("Invs"));
    QList<MailStatement> statements;
    QStringList pdfNames;
    int bypassed = 0;
    // Every statement of the run in one file when the printer prints to one.
    std::optional<SharedPrintRun> printRun;
    if (!email)
        printRun.emplace();
    // Example: cancelled at k = 30 with 5 customers bypassed gives "25 statements sent to"
    // followed by the destination.
    const auto sentText = [](int printed) {
        return QString::number(printed) + QStringLiteral(" statements sent to ") + PrintDestination() +
               QLatin1Char('.');
    };
    for (int k = 1; k <= n; ++k) {
        customers.setKey();
        customers.fieldByName(QStringLiteral("CustNo")).setAsString(chosen.at(k - 1));
        // A customer not found counts as bypassed, and StmtSheet is not reloaded for it.
        if (!customers.gotoKey()) {
            // An open item of a customer not on file: nothing to load, and never the previous customer's statement.
            ++bypassed;
            statusLine(QString(), QStringLiteral("bypassing ") + QString::number(k) + QStringLiteral(" ..."), false);
        } else {
            const StatementCustomer customer = StatementCustomerOf(customers);
            // Fills StmtSheet for this customer, reusing the run's single Invs handle.
            LoadStatementOf(customer, &invs);
            ProcessMessages();
            const QString address = customer.email.trimmed();
            if (email) {
                // In e-mail mode an address shorter than two characters is skipped when the
                // options asked for it. Skipped customers get no row in statements and so no line
                // in the work lists.
                if (mail->bypass && address.size() < 2) {
                    statusLine(QString(), QStringLiteral("bypassing ") + QString::number(k) + QStringLiteral(" ..."),
                               false);
                    ++bypassed;
                } else {
                    statusLine(QString(),
                               QStringLiteral("Creating Statement ") + QString::number(k) + QStringLiteral(" ..."),
                               false);
                    MailStatement m{address, {}, {}};
                    if (EmailWithText(type)) {
                        // The text file is named from "YYY" and the customer number. It is
                        // removed, then registered with work before it is written.
                        m.textFile = EmailTextFilePath(QStringLiteral("YYY") + StmtSheet.custNo.trimmed());
                        QFile::remove(m.textFile);
                        work.add(m.textFile);
                        SaveEmailTextFile(m.textFile, BuildStatementText());
                    }
                    if (EmailWithPdf(type)) {
                        // Named from the sheet's first label, with the customer number added when
                        // two names collide. The status text SaveStatementPDF returns is not used.
                        m.pdfFile = runPdfName(StmtSheet.labels[0], StmtSheet.custNo.trimmed(), pdfNames);
                        work.add(m.pdfFile);
                        SaveStatementPDF(m.pdfFile);
                    }
                    statements.append(m);
                }
            } else if (bypassWithAddress && address.size() > 2) {
                statusLine(QString(), QStringLiteral("Bypassing ") + QString::number(k) + QStringLiteral(" ..."),
                           false);
                ++bypassed;
            } else {
                statusLine(QString(),
                           QStringLiteral("Printing Statement ") + QString::number(k) + QStringLiteral(" ..."), false);
                PrintStatementPage();
            }
        }
        // Shows k-1, the count of statements finished before this one.
        if (manager)
            manager->setStatusPanelText(1, QStringLiteral("Processing statement ") + QString::number(k - 1) +
                                               QStringLiteral(" of ") + QString::number(n) +
                                               QStringLiteral(" (batches of ") + QString::number(batchSize) +
                                               QStringLiteral(") ..."));
        // No pause after the last customer. Cancelling returns at once, with no last-run date
        // written and, in e-mail mode, nothing sent.
        if (k % batchSize == 0 && k < n) {
            closeStatusBox();
            if (manager)
                manager->setStatusPanelText(1,
                                            QStringLiteral("Pausing batch job. Select Ok when ready to continue..."));
            const int answer = qvn::ui::MessageDlg(
                QString::number(batchSize) + QStringLiteral(" statements processed during this cycle. There are ") +
                    QString::number(n - k) + QStringLiteral(" statements remaining. Do you want to continue?"),
                QStringLiteral("Batch Job Pause..."), qvn::ui::MsgType::Information, qvn::ui::MsgButtons::OkCancel);
            if (answer != qvn::ui::mrOk) {
                // The statements printed so far stay printed, in the run's file where it prints to one.
                result.status = QStringLiteral("Batch job canceled.") +
                                (email || k == bypassed ? QString() : QLatin1Char(' ') + sentText(k - bypassed));
                return result;
            }
            // The pause closed the box, so it is shown again with its last caption and line.
            statusLine(QString(), QString(), true);
        }
    }
    StmtBatchMode = false;
    // Ends the print run before the completion message, so the run's output is complete by the
    // time the user sees it.
    printRun.reset();

    if (!email) {
        closeStatusBox();
        // A print run clears the e-mail work lists and reports the statements printed: n less
        // those bypassed.
        writeLastRunDate(db, QDate::currentDate());
        writeWorkLists({}, {}, {});
        result.status = QStringLiteral("Batch Print complete. ") + sentText(n - bypassed);
        qvn::ui::ShowMessage(bypassed ? QStringLiteral("Print Statements Complete. ") + QString::number(bypassed) +
                                            QStringLiteral(" statements were bypassed. ") +
                                            QString::number(n - bypassed) + QStringLiteral(" statements were printed.")
                                      : QStringLiteral("Print Statements Complete. No statements were bypassed."));
        return result;
    }

    QStringList texts, addresses, pdfs;
    for (const MailStatement &m : std::as_const(statements)) {
        texts << (m.textFile.isEmpty() ? QStringLiteral("999999999") : m.textFile);
        addresses << m.address;
        pdfs << (m.pdfFile.isEmpty() ? QStringLiteral("999999999") : m.pdfFile);
    }
    writeWorkLists(texts, addresses, pdfs);
    statusLine(QString(), QStringLiteral("Statements created. Starting email..."), false);
    const DocumentMailTexts &mailTexts = kStatementBatchMailTexts;
    // Set before connecting, so once e-mailing starts the manager window closes whether the
    // sending fails or succeeds.
    result.closeManager = true;
    if (!ConnectMailServer()) {
        closeStatusBox();
        qvn::ui::ShowMessage(QString::fromLatin1(kMailConnectFailedText));
        return result;
    }
    int sent = 0;
    // The first failed send disconnects and stops the run. Statements sent before it stay sent,
    // and the last-run date is not written.
    for (qsizetype k = 0; k < statements.size(); ++k) {
        const MailStatement &m = statements.at(k);
        AddressDocumentMail(m.address, mail->subject, QString::fromLatin1(mailTexts.returnedSubject));
        FillDocumentMail(m.textFile, m.pdfFile, mail->subject, QString::fromLatin1(mailTexts.noTextBody));
        if (!SendDocumentMail()) {
            DisconnectMailServer();
            closeStatusBox();
            qvn::ui::ShowMessage(QString::fromLatin1(mailTexts.sendFailure));
            return result;
        }
        ++sent;
        // k counts from 0 here, so the first message reads "Emailing: 0".
        statusLine(QString(), QStringLiteral("Emailing: ") + QString::number(k) + QStringLiteral(" ..."), false);
        // Only the text file is passed to work.remove after each send. The PDFs are handled by
        // removeAll once every message has gone.
        work.remove(m.textFile);
        ProcessMessages();
    }
    DisconnectMailServer();
    work.removeAll();
    // Written only once every statement went out, so a run that broke off is made again whole.
    writeLastRunDate(db, QDate::currentDate());
    closeStatusBox();
    qvn::ui::ShowMessage(bypassed ? QStringLiteral("Email Statements Complete. ") + QString::number(bypassed) +
                                        QStringLiteral(" statements were bypassed. ") + QString::number(sent) +
                                        QStringLiteral(" statements were emailed.")
                                  : QStringLiteral("Email Statements Complete. No statements were bypassed. Any bad "
                                                   "customer email addresses were sent to your return email address."));
    return result;
}

void BatchStatButnClick(TCustListForm *manager)
{
    // Each dialog is created only once, under the manager, so later runs reuse it with its last
    // choices.
    if (!SelStmnt)
        SelStmnt = new TSelStmnt(manager);
    if (!BatchStWin)
        BatchStWin = new TBatchStWin(manager);
    const StatementBatchResult result = RunStatementBatch(manager);
    // Status panel 1 shows the run's outcome only when there is one; an early cancel leaves the
    // panel's last text.
    if (manager && !result.status.isEmpty())
        manager->setStatusPanelText(1, result.status);
    if (manager && result.closeManager)
        manager->close();
}
