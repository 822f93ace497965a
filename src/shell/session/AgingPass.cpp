#include "shell/session/AgingPass.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/session/DataModule.h"
#include "shell/session/Login.h"

namespace {

using qvn::Decimal;
using qvn::db::DbError;
using qvn::db::Field;
using qvn::db::Table;

bool isBlankOrShort(const QString &date)
{
    // An open item's paid date is empty or a single blank; a paid one holds a whole sort date.
    return date.trimmed().size() <= 4;
}

// What a stretch of the pass found; added to the result once its writes are stored.
struct Tally {
    std::array<Decimal, 4> totals{};
    int aged = 0;
    int unreadable = 0;
    int locked = 0;

    void addTo(AgingPassResult &r) const
    {
        for (int i = 0; i < 4; ++i)
            r.totals[i] += totals[i];
        r.aged += aged;
        r.unreadable += unreadable;
        r.locked += locked;
    }
};

// The walks over `Invs`: one handle reads the items in index order; their ages are written in stretches.
//
// A stretch (kAgingStretch items) is read and written in one short transaction, so that its writes travel to the
// server together instead of each waiting for the one before. Inside it no other workstation can change the
// table: only the age of each row is written, and the server refuses a row another workstation holds locked for
// editing. Such a stretch is given up and done again one item at a time outside a transaction, each item locked
// for its edit and post, skipping the one being edited. Window messages run between stretches, never inside one.
class AgingWalk {
public:
    AgingWalk(qvn::db::Database &db, const AgingLimits &limits, const QDate &today, AgingPassResult &result)
        : m_db(db), m_limits(limits), m_today(today), m_result(result), m_reader(&db, QStringLiteral("Invs")),
          m_writer(&db, QStringLiteral("Invs"))
    {
        // The walk reads only what decides and ages an item; the age is written without reading the row whole.
        m_reader.setFieldsWanted({QStringLiteral("IvNum"), QStringLiteral("IvTran"), QStringLiteral("IvPdDate"),
                                  QStringLiteral("IvPostFlg"), QStringLiteral("IvDate"), QStringLiteral("IvBalDue")});
        m_reader.open();
        m_writer.open();
        m_num = m_reader.fieldByName(QStringLiteral("IvNum"));
        m_tran = m_reader.fieldByName(QStringLiteral("IvTran"));
        m_paidDate = m_reader.fieldByName(QStringLiteral("IvPdDate"));
        m_postFlag = m_reader.fieldByName(QStringLiteral("IvPostFlg"));
        m_date = m_writer.fieldByName(QStringLiteral("IvDate"));
        m_balance = m_writer.fieldByName(QStringLiteral("IvBalDue"));
        m_ageDays = m_writer.fieldByName(QStringLiteral("iagedays"));
    }

    qint64 records() { return m_reader.recordCount(); }

    // Open items come first in paid-date order; quotes and repeat masters are never aged.
    void openItems()
    {
        m_reader.setIndexName(QStringLiteral("ipaid"));
        m_reader.first();
        walk([this] { return isBlankOrShort(m_paidDate.asString()); },
             [this] {
                 const QString tran = m_tran.asString();
                 return tran != QLatin1String("Q") && tran != QLatin1String("R") &&
                        !m_num.asString().trimmed().isEmpty();
             });
    }

    // Deposits carry their payment date from the start, so the open-item walk does not reach them; one the walk
    // did reach (its paid date empty) is not counted twice.
    void deposits()
    {
        m_reader.setIndexName(QStringLiteral("itran"));
        m_reader.setKey();
        m_tran.setAsString(QStringLiteral("D"));
        m_reader.gotoNearest();
        walk([this] { return m_tran.asString().trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0; },
             [this] {
                 return !m_num.asString().trimmed().isEmpty() &&
                        m_postFlag.asString().trimmed() != QLatin1String("P") && !isBlankOrShort(m_paidDate.asString());
             });
    }

private:
    struct Item {
        int days = 0;
        Decimal balance;
    };

    template <class Going, class Ages>
    void walk(const Going &goingOn, const Ages &ages)
    {
        while (!m_reader.eof() && goingOn()) {
            QList<qvn::db::Row> rows;
            Tally tally;
            m_db.startTransaction();
            try {
                // What was read before the transaction may have changed since: read from here on inside it.
                m_reader.refresh();
                for (; rows.size() < kAgingStretch && !m_reader.eof() && goingOn(); m_reader.next())
                    if (ages())
                        rows << *m_reader.currentRecord();
                for (const qvn::db::Row &row : std::as_const(rows))
                    ageRow(row, tally);
                // Every age is worked out again from the dates by the next pass, and a pass whose link broke
                // leaves the day unstamped, so nobody asks afterwards whether a stretch was stored: its commit
                // keeps no record of its own and writes the table file alone.
                m_db.commitUnrecorded();
            } catch (const DbError &e) {
                m_db.rollback();
                if (e.kind() != DbError::Kind::Locked)
                    throw;
                tally = Tally{};
                for (const qvn::db::Row &row : std::as_const(rows))
                    ageAlone(row.id, tally);
            }
            tally.addTo(m_result);
            ProcessMessages();
        }
    }

    std::optional<Item> itemOf(const QString &date, const QString &balance) const
    {
        const QDate d = qvn::parseShortDate(date, qvn::ShortDatePattern::MonthFirst);
        const std::optional<Decimal> b = Decimal::parse(balance);
        if (!d.isValid() || !b)
            return std::nullopt;
        return Item{int(d.daysTo(m_today)), *b};
    }

    void count(const Item &item, Tally &tally) const
    {
        const std::array<bool, 4> in = AgingCategories(item.days, m_limits);
        for (int i = 0; i < 4; ++i)
            if (in[i])
                tally.totals[i] += item.balance;
    }

    // Inside a stretch: only the age is written, so the table's other indexes are not touched.
    void ageRow(const qvn::db::Row &row, Tally &tally)
    {
        const std::optional<Item> item = itemOf(row.value(m_date.position()), row.value(m_balance.position()));
        if (!item) {
            ++tally.unreadable;
            return;
        }
        m_db.session().writeFields(m_writer.tableName(), row.id, {m_ageDays.position()}, {QString::number(item->days)},
                                   m_writer.timeout());
        count(*item, tally);
        ++tally.aged;
    }

    // On its own: locked for its edit and post; skipped and counted when another workstation is editing it.
    void ageAlone(qint64 id, Tally &tally)
    {
        try {
            m_writer.gotoBookmark(qvn::db::Bookmark{id});
            m_writer.edit();
        } catch (const DbError &e) {
            if (e.kind() == DbError::Kind::NotFound)
                return; // deleted at another workstation since it was read: nothing to age
            if (e.kind() != DbError::Kind::Locked)
                throw;
            // Still owed: it counts in the chart, only its age is not refreshed today.
            ++tally.locked;
            if (const std::optional<Item> item = itemOf(m_date.asString(), m_balance.asString()))
                count(*item, tally);
            return;
        }
        // Editing read the record again: the age and balance are those stored now.
        const std::optional<Item> item = itemOf(m_date.asString(), m_balance.asString());
        if (!item) {
            m_writer.cancel();
            ++tally.unreadable;
            return;
        }
        m_ageDays.setAsString(QString::number(item->days));
        m_writer.post();
        count(*item, tally);
        ++tally.aged;
    }

    qvn::db::Database &m_db;
    const AgingLimits &m_limits;
    const QDate m_today;
    AgingPassResult &m_result;
    Table m_reader;
    Table m_writer;                              // the items aged on their own
    Field m_num, m_tran, m_paidDate, m_postFlag; // of the reader
    Field m_date, m_balance, m_ageDays;          // of the writer; their positions serve the reader's rows too
};

QString skippedText(int count, const char *one, const char *many)
{
    return count == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(count);
}

std::optional<AgingMessage> skippedMessage(const AgingPassResult &r)
{
    QStringList parts;
    if (r.unreadable > 0)
        parts << skippedText(r.unreadable, "1 open item was not aged: its date or balance due cannot be read.",
                             "%1 open items were not aged: their date or balance due cannot be read.");
    if (r.locked > 0)
        parts << skippedText(r.locked, "1 open item was not aged: another workstation is editing it.",
                             "%1 open items were not aged: other workstations are editing them.");
    if (parts.isEmpty())
        return std::nullopt;
    return AgingMessage{parts.join(QLatin1Char(' ')), QString::fromLatin1(kAgingStatusBoxCaption),
                        qvn::ui::MsgType::Warning};
}

// Closes the status box on every way out once it was shown.
class StatusBoxGuard {
public:
    explicit StatusBoxGuard(const AgingProgress &progress) : m_progress(progress) {}
    ~StatusBoxGuard()
    {
        if (m_shown && m_progress.closeStatusBox)
            m_progress.closeStatusBox();
    }
    void show()
    {
        m_shown = true;
        if (m_progress.showStatusBox)
            m_progress.showStatusBox();
        ProcessMessages();
    }

private:
    const AgingProgress &m_progress;
    bool m_shown = false;
};

void stampPass(TDataModule1 &dm, const QDate &today)
{
    // The stamp is kept in the sortable form, whatever order the company shows dates in.
    Table *global = dm.VarTbl;
    if (!global->isOpen())
        global->open();
    global->first();
    global->edit();
    global->fieldByName(QStringLiteral("lastaging"))
        .setAsString(qvn::formatShortDate(today, qvn::ShortDatePattern::YearFirst));
    global->post();
    global->close();
}

} // namespace

AgingPassResult CalculateAging(TDataModule1 &dm, const AgingProgress &progress, const QDate &today)
{
    AgingPassResult result;
    const auto status = [&](const QString &text) {
        if (progress.status)
            progress.status(text);
    };

    // A posting lets window messages run; the pass does not start inside one.
    if (dm.ThisDB->isOpen() && dm.ThisDB->inTransaction())
        return result;

    const std::optional<AgingLimits> limits = ReadAgingLimits(AgingDays1, AgingDays2, AgingDays3);
    if (!limits) {
        result.outcome = AgingPassResult::Outcome::BadLimits;
        result.message = AgingMessage{QString::fromLatin1(kAgingBadLimitsText), qvn::ui::applicationTitle()};
        return result;
    }

    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
    status(QString::fromLatin1(kAgingStatusText));
    ProcessMessages();

    {
        // Handles of its own: the invoice manager's index and filter on the shared one stay as they are.
        AgingWalk walk(*dm.ThisDB, *limits, today, result);
        StatusBoxGuard box(progress); // closed before the table is
        const qint64 records = walk.records();
        if (records == 0) {
            result.outcome = AgingPassResult::Outcome::NoInvoices;
            result.status = QStringLiteral(" ");
            result.message = AgingMessage{QString::fromLatin1(kAgingNoInvoicesText), qvn::ui::applicationTitle()};
            return result;
        }
        if (records > kAgingStatusBoxAbove) {
            result.statusBoxShown = true;
            box.show();
        }
        walk.openItems();
        walk.deposits();
    }
    for (const Decimal &t : result.totals)
        result.total += t;
    ProcessMessages();

    stampPass(dm, today);
    result.dateFormatText = ShowDateFormat(DateOrder);
    result.outcome = AgingPassResult::Outcome::Done;
    result.message = skippedMessage(result);
    return result;
}
