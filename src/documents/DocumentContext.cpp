#include "documents/DocumentContext.h"

QString DocNumber;
QString DocMode = QString::fromLatin1(kModeInvoice);
bool DocEmailMode = false;
bool DocPdfMode = false;
bool DocBatchMode = false;
QString DocEmailAddress;
QStringList DocLineImages;

void SetDocumentContext(const QString &ivNum, const QString &tran, const QString &custNo)
{
    DocNumber = ivNum.trimmed().left(10);
    DocMode = QString::fromLatin1(tran == QLatin1String("Q") ? kModeQuote : kModeInvoice);
    AgingCustNo = custNo.trimmed().left(8);
}
