#include "shell/session/AgingPass.h"

#include "platform/core/DateFormat.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Stamp.h"
#include "platform/db/Table.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/OpenItems.h"
#include "shell/session/DataModule.h"
#include "shell/session/Login.h"

namespace {

using qvn::Decimal;
using qvn::db::DbError;
using qvn::db::Field;
using qvn::db::Table;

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

// The walks over `Invs`: the items are read in index order and their ages are written in stretches.
//
// A stretch (kAgingStretch items) is read and written in one short transaction, so that its writes travel to the
// server together instead of each waiting for the one before. Inside it no other workstation can change the
// table: only the age of each row is written, and the server refuses a row another workstation holds locked for
// editing. Such a stretch is given up and done again one item at a time outside a transaction, each item locked
// for its edit and post, skipping the one being edited. Window messages run between stretches, never inside one.
//
// A stretch's rows come in one read of the fields that decide and age an item, asked for inside its transaction,
// and each age is written without the record coming back: a stretch costs the server one read and one commit.
class AgingWalk {
public:
    AgingWalk(qvn::db::Database &db, const AgingLimits &limits, const QDate &today, AgingPassResult &result)
        : m_db(db), m_limits(limits), m_today(today), m_result(result), m_writer(&db, QStringLiteral("Invs"))
    {
        m_writer.open();
        m_num = position("IvNum");
        m_tran = position("IvTran");
        m_paidDate = position("IvPdDate");
        m_postFlag = position("IvPostFlg");
        m_date = m_writer.fieldByName(QStringLiteral("IvDate"));
        m_balance = m_writer.fieldByName(QStringLiteral("IvBalDue"));
        m_ageDays = m_writer.fieldByName(QStringLiteral("iagedays"));
    }

    qint64 records() { return m_writer.recordCount(); }

    // Open items come first in paid-date order; quotes and repeat masters are never aged.
    void openItems()
    {
        walk(
            from("ipaid", qvn::db::FetchMode::First, {}),
            [this](const Row &row) { return NeverPaid(row.value(m_paidDate)); },
            [this](const Row &row) { return IsUnpaidOpenItem(row.value(m_tran), row.value(m_num)); });
    }

    // Deposits carry their payment date from the start, so the open-item walk does not reach them; one the walk
    // did reach (its paid date empty) is not counted twice.
    void deposits()
    {
        walk(
            from("itran", qvn::db::FetchMode::AtOrAfter, {QStringLiteral("D")}),
            [this](const Row &row) {
                return row.value(m_tran).trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
            },
            [this](const Row &row) {
                return IsOpenDeposit(row.value(m_num), row.value(m_postFlag), row.value(m_paidDate));
            });
    }

private:
    using Row = qvn::db::Row;

    struct Item {
        int days = 0;
        Decimal balance;
    };

    int position(const char *name) { return m_writer.fieldByName(QString::fromLatin1(name)).position(); }

    // The read that starts a walk over an index, of the fields the walk looks at and the index's key.
    qvn::db::FetchRequest from(const char *index, qvn::db::FetchMode mode, const QStringList &key)
    {
        const qvn::db::TableDef &def = m_writer.definition();
        qvn::db::FetchRequest request;
        request.table = m_writer.tableName();
        for (qsizetype i = 0; i < def.indexes.size(); ++i)
            if (def.indexes[i].name.compare(QLatin1String(index), Qt::CaseInsensitive) == 0)
                request.index = int(i) + 1;
        if (request.index == 0)
            throw DbError(DbError::Kind::BadName,
                          QStringLiteral("Table %1 has no index %2").arg(def.name, QLatin1String(index)), def.name);
        request.mode = mode;
        request.key = qvn::db::normalisedSearchKey(def, request.index, key);
        request.timeoutMs = m_writer.timeout();
        request.fields = {m_num, m_tran, m_paidDate, m_postFlag, m_date.position(), m_balance.position()};
        for (int f : qvn::db::keyFieldPositions(def, request.index))
            if (!request.fields.contains(f))
                request.fields.append(f);
        return request;
    }

    // Reads on from the request's position until the stretch is full or the walk ends (false); the request moves
    // past every row looked at.
    template <class Going, class Ages>
    bool collect(qvn::db::FetchRequest &request, QList<Row> &rows, const Going &goingOn, const Ages &ages)
    {
        for (;;) {
            // Enough for the items still wanted, and a few more for rows that are passed over.
            request.limit = kAgingStretch - int(rows.size()) + 16;
            const QList<Row> read = m_db.session().fetch(request);
            bool full = false;
            qsizetype looked = 0;
            for (; looked < read.size() && !full; ++looked) {
                const Row &row = read[looked];
                if (!goingOn(row))
                    return false; // the walk ends here: nobody reads from the request again
                if (ages(row)) {
                    rows << row;
                    full = rows.size() == kAgingStretch;
                }
            }
            // Only the last row looked at positions the next read: its key is worked out once.
            if (looked > 0)
                moveAfter(request, read[looked - 1]);
            if (full)
                return true;
            if (read.size() < request.limit)
                return false;
        }
    }

    void moveAfter(qvn::db::FetchRequest &request, const Row &row)
    {
        request.mode = qvn::db::FetchMode::After;
        request.key = qvn::db::recordKey(m_writer.definition(), request.index, row);
        request.id = row.id;
    }

    template <class Going, class Ages>
    void walk(qvn::db::FetchRequest request, const Going &goingOn, const Ages &ages)
    {
        for (bool more = true; more;) {
            QList<Row> rows;
            Tally tally;
            m_db.startTransaction();
            try {
                // Read inside the transaction: what was read before it may have changed since.
                more = collect(request, rows, goingOn, ages);
                for (const Row &row : std::as_const(rows))
                    ageRow(row, tally);
                // Every age is worked out again from the dates by the next pass, and a pass whose link broke
                // leaves the day unstamped, so nobody asks afterwards whether a stretch was stored: its commit
                // keeps no record of its own and writes the table file alone.
                if (rows.isEmpty())
                    m_db.rollback();
                else
                    m_db.commitUnrecorded();
            } catch (const DbError &e) {
                m_db.rollback();
                if (e.kind() != DbError::Kind::Locked)
                    throw;
                tally = Tally{};
                for (const Row &row : std::as_const(rows))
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
    void ageRow(const Row &row, Tally &tally)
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
    Table m_writer;                          // the items aged on their own
    int m_num = 0, m_tran = 0, m_paidDate = 0, m_postFlag = 0; // positions in the rows read
    Field m_date, m_balance, m_ageDays;        // of the writer; their positions serve the rows read too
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

// The stamp is one write of its field, made at once or not at all: while another workstation holds Global (a
// transaction that wrote it, the company options being edited) it is left for the next pass, and no login waits
// behind another user or fails for it. It is kept in the sortable form, whatever order the company shows dates in.
void stampPass(TDataModule1 &dm, const QDate &today)
{
    Table *global = dm.VarTbl;
    if (!global->isOpen())
        global->open();
    global->first();
    try {
        qvn::db::stampCurrentRecord(*global, {QStringLiteral("lastaging")},
                                    {qvn::formatShortDate(today, qvn::ShortDatePattern::YearFirst)}, 0);
    } catch (const DbError &e) {
        if (e.kind() != DbError::Kind::Timeout && e.kind() != DbError::Kind::Locked)
            throw;
    }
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
