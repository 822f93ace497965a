#include "platform/net/StartReport.h"

#include <QFile>
#include <QSaveFile>

namespace qvn::net {

namespace {

constexpr char Serving[] = "serving";
constexpr char Refused[] = "refused";
// Far more than a start line or a reason takes; a file that is larger was not written by a server.
constexpr qint64 MaxReportSize = 4096;
constexpr qsizetype MaxTextLength = 1000; // characters: at most three bytes each in UTF-8

} // namespace

bool writeStartReport(const QString &path, const StartReport &report)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = report.text.trimmed().left(MaxTextLength).toUtf8();
    file.write(QByteArray(report.serving ? Serving : Refused) + '\n' + text + '\n');
    return file.commit();
}

std::optional<StartReport> readStartReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxReportSize)
        return std::nullopt;
    const QByteArray data = file.readAll();
    const qsizetype lineEnd = data.indexOf('\n');
    if (lineEnd < 0)
        return std::nullopt;
    const QByteArray first = data.left(lineEnd);
    if (first != Serving && first != Refused)
        return std::nullopt;
    return StartReport{first == Serving, QString::fromUtf8(data.mid(lineEnd + 1)).trimmed()};
}

} // namespace qvn::net
