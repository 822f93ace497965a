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

// The pass over one handle of `Invs`, with the fields it reads and writes.
class AgingWalk {
public:
    AgingWalk(Table &invs, const AgingLimits &limits, const QDate &today, AgingPassResult &result)
        : m_invs(invs), m_limits(limits), m_today(today), m_result(result),
          m_num(invs.fieldByName(QStringLiteral("IvNum"))), m_tran(invs.fieldByName(QStringLiteral("IvTran"))),
          m_date(invs.fieldByName(QStringLiteral("IvDate"))), m_balance(invs.fieldByName(QStringLiteral("IvBalDue"))),
          m_paidDate(invs.fieldByName(QStringLiteral("IvPdDate"))),
          m_postFlag(invs.fieldByName(QStringLiteral("IvPostFlg"))),
          m_ageDays(invs.fieldByName(QStringLiteral("iagedays")))
    {
    }

    // Open items come first in paid-date order; quotes and repeat masters are never aged.
    void openItems()
    {
        m_invs.setIndexName(QStringLiteral("ipaid"));
        m_invs.first();
        while (!m_invs.eof() && isBlankOrShort(m_paidDate.asString())) {
            const QString tran = m_tran.asString();
            if (tran != QLatin1String("Q") && tran != QLatin1String("R") && !m_num.asString().trimmed().isEmpty())
                ageCurrent();
            m_invs.next();
        }
    }

    // Deposits carry their payment date from the start, so the open-item walk does not reach them; one the walk
    // did reach (its paid date empty) is not counted twice.
    void deposits()
    {
        m_invs.setIndexName(QStringLiteral("itran"));
        m_invs.setKey();
        m_tran.setAsString(QStringLiteral("D"));
        m_invs.gotoNearest();
        while (!m_invs.eof() && m_tran.asString().trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0) {
            if (!m_num.asString().trimmed().isEmpty() && m_postFlag.asString().trimmed() != QLatin1String("P") &&
                !isBlankOrShort(m_paidDate.asString()))
                ageCurrent();
            m_invs.next();
        }
    }

private:
    struct Item {
        int days = 0;
        Decimal balance;
    };

    // The age and balance of the record as the handle shows it (the edit buffer while editing).
    std::optional<Item> readItem() const
    {
        const QDate date = qvn::parseShortDate(m_date.asString(), qvn::ShortDatePattern::MonthFirst);
        const std::optional<Decimal> balance = Decimal::parse(m_balance.asString());
        if (!date.isValid() || !balance)
            return std::nullopt;
        return Item{int(date.daysTo(m_today)), *balance};
    }

    void addToTotals(const Item &item)
    {
        const std::array<bool, 4> in = AgingCategories(item.days, m_limits);
        for (int i = 0; i < 4; ++i)
            if (in[i])
                m_result.totals[i] += item.balance;
    }

    void ageCurrent()
    {
        try {
            m_invs.edit();
        } catch (const DbError &e) {
            if (e.kind() == DbError::Kind::NotFound)
                return; // deleted at another workstation since it was read: nothing to age
            if (e.kind() != DbError::Kind::Locked)
                throw;
            // Still owed: it counts in the chart, only its age is not refreshed today.
            ++m_result.locked;
            if (const std::optional<Item> item = readItem())
                addToTotals(*item);
            return;
        }
        // Editing read the record again: the age and balance are those stored now.
        const std::optional<Item> item = readItem();
        if (!item) {
            m_invs.cancel();
            ++m_result.unreadable;
            return;
        }
        m_ageDays.setAsString(QString::number(item->days));
        m_invs.post();
        addToTotals(*item);
        ++m_result.aged;
        ProcessMessages();
    }

    Table &m_invs;
    const AgingLimits &m_limits;
    const QDate m_today;
    AgingPassResult &m_result;
    Field m_num, m_tran, m_date, m_balance, m_paidDate, m_postFlag, m_ageDays;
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
        // A handle of its own: the invoice manager's index and filter on the shared one stay as they are.
        Table invs(dm.ThisDB, QStringLiteral("Invs"));
        StatusBoxGuard box(progress); // closed before the table is
        invs.open();
        const qint64 records = invs.recordCount();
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
        AgingWalk walk(invs, *limits, today, result);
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
