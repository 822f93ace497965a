#pragma once
// What the documents of invoices and purchase orders read alike: the header row (`Invs` and `PORec` share one
// record layout) and the party the document is made out to (customers and vendors share one as well), each with
// its differences as data.

#include <QString>

#include <array>

namespace qvn::db {
class Database;
class Table;
} // namespace qvn::db

struct DocumentHeader {
    QString ivNum; // as stored
    QString tran;
    QString date;     // IvDate, as stored
    QString sortDate; // IvSortDt
    QString custNo;
    QString terms;
    QString notes;
    std::array<QString, 4> ship;
    QString net, tax, total, paid, balance, taxRate;
    QString pdDate;
    QString printed;
    QString emDate;
};

// The current row of a table of the document layout.
DocumentHeader DocumentHeaderOf(qvn::db::Table &t);

struct DocumentParty {
    bool found = false;
    QString number; // CustNo
    QString name;
    std::array<QString, 4> address;
    QString sortCode;        // MLSC
    QString type;            // CType
    bool printNotes = false; // CE1 "Y": the notes take the message lines' place
    QString notes;           // CNotes
    QString email;
};

// The party by its number in the table's number index (exact key); found is false when it is not on file.
// emailField names the party's e-mail field ("CEmailAdd" of customers, "VEmailAdd" of vendors).
DocumentParty FindDocumentParty(qvn::db::Database &db, const QString &table, const QString &index,
                                const QString &number, const QString &emailField);

// Reads the view's current row again, so that it shows the marks a job or a message wrote through handles of
// their own.
void ShowWrittenMarks(qvn::db::Table &view);
