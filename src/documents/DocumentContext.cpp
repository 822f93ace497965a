/*
 * Holds the document context's globals; the mode starts as invoice.
 */
#include "documents/DocumentContext.h"

QString DocNumber;
QString DocMode = QString::fromLatin1(kModeInvoice);
bool DocEmailMode = false;
bool DocPdfMode = false;
bool DocBatchMode = false;
QString DocEmailAddress;
QStringList DocLineImages;
