#pragma once
// The cases of a new document whose print fails inside its posting, the invoice and purchase order managers alike:
// the print file's folder not there, or a paper too small for the layout, with the number drawn or typed. Nothing is
// stored, the message names the drawn number that no record holds now (a typed one is no counter's), a paper too
// small says how to go on from the editor, and the document stored unprinted afterwards takes the next number.

#include "support/CustomerRows.h"

#include "platform/db/Posting.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QString>
#include <QtTest>

namespace qvn::test {

// noun as the messages name the document ("invoice", "PO"), the editor's print switch and the manager's caption.
inline void AddFailedPrintRows(const QString &noun, const QString &printSwitch, const QString &manager)
{
    QTest::addColumn<QString>("file");    // the printer's file, in the company folder
    QTest::addColumn<bool>("smallPaper"); // A6, too narrow for the layout
    QTest::addColumn<QString>("typed");   // the number typed in the editor; empty: drawn
    QTest::addColumn<QString>("start");   // how the message starts; %1: the company folder
    QTest::addColumn<QString>("skipped"); // the number the message names as skipped; empty: none named
    QTest::addColumn<QString>("advice");  // how the message ends; empty: no way on from the editor told
    QTest::addColumn<QString>("stored");  // the number of the document stored unprinted afterwards
    const QString unwritten = QStringLiteral(
        "The document could not be written to the file \"%1/no/such/folder/p.pdf\". ");
    const QString paper = QStringLiteral("The paper of this printer (4.13 x 5.83 in.) is too small for the layout of "
                                         "this %1, which needs a paper of at least ")
                              .arg(noun == QLatin1String("PO") ? QStringLiteral("purchase order") : noun);
    const QString advice = QStringLiteral(" To store the %1, untick \"%2\" and choose Ok; then print it from the %3 "
                                          "after choosing a larger paper in Printer Setup.")
                               .arg(noun, printSwitch, manager);
    QTest::newRow("folder not there") << "no/such/folder/p.pdf" << false << "" << unwritten << "A1001" << "" << "A1002";
    QTest::newRow("folder not there, number typed") << "no/such/folder/p.pdf" << false << "77" << unwritten << "" << "" << "A77";
    QTest::newRow("paper too small") << "p.pdf" << true << "" << paper << "A1001" << advice << "A1002";
    QTest::newRow("paper too small, number typed") << "p.pdf" << true << "77" << paper << "" << advice << "A77";
}

// A row of AddFailedPrintRows, fetched in the test.
struct FailedPrintCase {
    QString file;
    bool smallPaper = false;
    QString typed, start, skipped, advice, stored;
};

inline FailedPrintCase FetchFailedPrintCase()
{
    QFETCH(QString, file);
    QFETCH(bool, smallPaper);
    QFETCH(QString, typed);
    QFETCH(QString, start);
    QFETCH(QString, skipped);
    QFETCH(QString, advice);
    QFETCH(QString, stored);
    return {file, smallPaper, typed, start, skipped, advice, stored};
}

// Checks the message of a failed print against the row's start, skipped number and advice.
inline bool IsFailedPrintText(const QString &message, const QString &start, const QString &skipped,
                              const QString &advice)
{
    const QString named = QLatin1Char(' ') + db::Posting::skippedNumberText(skipped);
    if (!message.startsWith(start) || message.count(QStringLiteral("is skipped")) != (skipped.isEmpty() ? 0 : 1))
        return false;
    // Named in a sentence of its own, after what failed.
    if (!skipped.isEmpty() && !message.contains(QLatin1Char('.') + named))
        return false;
    // The number is named before the way on, which ends the message; without it the message ends with the cost.
    if (advice.isEmpty())
        return !message.contains(QStringLiteral("Printer Setup")) && (skipped.isEmpty() || message.endsWith(named));
    return message.endsWith((skipped.isEmpty() ? QString() : named) + advice);
}

// What the run left: one message, as the row tells it; the document stored unprinted under the row's number in
// table, of the company in folder; no print file.
inline void VerifyFailedPrint(const ui::DialogScript &script, db::Database &db, const QString &table,
                              const QString &folder, const FailedPrintCase &c)
{
    QCOMPARE(script.messages().size(), 1);
    const QString told = script.messageTexts().value(0);
    QVERIFY2(IsFailedPrintText(told, c.start.arg(folder), c.skipped, c.advice), qPrintable(told));
    QCOMPARE(columnOf(db, table, QStringLiteral("IvNum")), QStringList{c.stored});
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
}

} // namespace qvn::test
