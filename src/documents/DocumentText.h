#pragma once
// A document as plain text, one line after another: the body of an e-mail and the text put on the clipboard. The
// two are twins, told apart by DocumentTextKind: the e-mail's separators are underscores, the clipboard's text
// starts with a blank line, is meant for a fixed-pitch font and keeps its rules of hyphens. What differs between
// invoices and purchase orders (title, the lines after the grand total, messages, closing lines) is data of
// DocumentTextSource.

#include "documents/DocumentRecords.h"
#include "platform/print/Canvas.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

enum class DocumentTextKind { Email, Clipboard };

struct DocumentDetail {
    QString code, quantity, description, unitPrice, taxed, extension; // as stored
};

struct DocumentTextSource {
    QStringList title; // the title lines, before the blank line that ends the title
    DocumentHeader header;
    DocumentParty party;
    std::vector<DocumentDetail> details;
    bool printProductCodes = false;
    QStringList afterGrandTotal; // what was paid, or when it was received
    std::array<QString, 4> messages;
    QStringList closing; // the aging lines or the signature lines
};

struct DocumentText {
    QStringList lines;
    // False when the document has no lines: the text stops after its head, with no totals.
    bool complete = false;
};

// The lines of the text; a stored amount or quantity that is no number, or a date that is none, raises
// qvn::ConversionError.
DocumentText DocumentTextOf(DocumentTextKind kind, const DocumentTextSource &source);

// The fonts of the managers' text memo while it holds each text.
qvn::print::CanvasFont DocumentTextFont(DocumentTextKind kind);
