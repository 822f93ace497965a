// What a crowd meets at the server's door, shown on a simulation: the admission (who is served, closed or refused)
// and the login throttle's turns, driven event by event at a stopped clock by thousands of simulated connections, with
// no socket and no thread, so that no machine is too slow or too busy for what is shown. Floods of 200 addresses
// (idle, guessing a password, guessing after logging in with another address's token, holding the standing one
// password bought at each of them, or logging in with one password at addresses never seen), a workstation at an
// address never seen (slow to ask, or among others at one moment), ADMIN where ADMIN logged in before, and an office
// that comes back after a restart under a flood.

#include "platform/server/AddressStanding.h"
#include "platform/server/Admission.h"
#include "platform/server/LoginThrottle.h"
#include "platform/server/ServerClock.h"

#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <unordered_map>

using namespace qvn;
using server::Admission;

namespace {

constexpr qint64 kLoginTimeoutMs = 5000; // the server's
constexpr qint64 kCheckMs = 400;         // a password's check
constexpr qint64 kTokenLoginMs = 20;
constexpr qint64 kAskMs = 10;      // from a workstation's connection to its asking to log in
constexpr qint64 kClosingMs = 200; // a connection told to give up its place sees it at its next poll
constexpr qint64 kTickMs = 100;    // the server's queue timer

const QString kAdmin = QStringLiteral("admin");
const QString kLowu = QStringLiteral("lowu");

// OnePassword: each connection from an address never seen logs in with one user's password.
enum class Flood { Idle, Guessing, BorrowedToken, BoughtStanding, OnePassword };

// The server's door and the peers before it, on one clock that moves only from event to event.
class Crowd {
public:
    struct Conn {
        QString address;
        Admission::Id member = 0;
        bool own = false;      // its place is its own (its password is to be checked, or it logs in): it stays
        bool givenUp = false;  // told to give its place up: it ends shortly, and claims nothing meanwhile
        bool checking = false; // a password login waits for its turn or its check
        bool over = false;
        // What the peer does once served; when it was refused (at once, or from the queue); once it has ended.
        std::function<void(Conn &)> served;
        std::function<void(Conn &)> refused;
        std::function<void(Conn &)> ended;
    };
    using ConnPtr = std::shared_ptr<Conn>;

    explicit Crowd(int seed = 1, qint64 checkMs = kCheckMs)
        : m_clock(std::make_shared<server::ServerClock>(server::ServerClock::Runs::OnlyWhenMoved)), m_standing(m_clock),
          m_throttle(m_clock), m_admission(m_standing, m_times, m_clock, Admission::Limits{250, 32, kLoginTimeoutMs}),
          m_random(seed), m_checkMs(checkMs)
    {
        tick();
    }

    qint64 now() const { return m_clock->nowMs(); }
    server::AddressStanding &standing() { return m_standing; }
    server::LoginTimes &times() { return m_times; }
    const Admission &admission() const { return m_admission; }
    // How often the admission told a connection whose place was its own to close (the server's connection stays,
    // and the pool holds one more than its places).
    int closesOfOwnPlaces() const { return m_closesOfOwnPlaces; }

    void at(qint64 when, std::function<void()> what) { m_events.emplace(std::pair(qMax(when, now()), m_seq++), what); }
    void after(qint64 ms, std::function<void()> what) { at(now() + ms, std::move(what)); }
    void runUntil(qint64 when)
    {
        while (!m_events.empty() && m_events.begin()->first.first <= when) {
            const auto it = m_events.begin();
            m_clock->advance(it->first.first - now());
            const std::function<void()> what = std::move(it->second);
            m_events.erase(it);
            what();
        }
        m_clock->advance(when - now());
    }
    qint64 jitter(qint64 most) { return std::uniform_int_distribution<qint64>(0, most)(m_random); }
    // An address no connection came from before.
    QString freshAddress()
    {
        const int n = m_fresh++;
        return QStringLiteral("10.64.%1.%2").arg(n / 250).arg(n % 250);
    }

    // A connection from address that does served's part once served, and calls again once it was refused or ended.
    void connect(const QString &address, std::function<void()> again, std::function<void(const ConnPtr &)> served)
    {
        auto c = std::make_shared<Conn>();
        c->address = address;
        c->refused = [again](Conn &) { again(); };
        c->ended = [again](Conn &) { again(); };
        c->served = [c, served](Conn &) { served(c); };
        connect(c);
    }
    // A connection from address, handed to the admission now.
    void connect(const ConnPtr &c)
    {
        const qintptr descriptor = m_nextDescriptor++;
        m_waiting.emplace(descriptor, c);
        apply(m_admission.arrive(descriptor, c->address));
    }
    // The connection asks to log in, as a workstation does as soon as it is served.
    void ask(Conn &c)
    {
        if (!c.over)
            m_admission.asked(c.member);
    }
    // The connection's place becomes its own for its login, as the server's connection claims it; false when it was
    // told to give it up first.
    bool claim(Conn &c)
    {
        if (c.over || c.givenUp)
            return false;
        c.own = true;
        return true;
    }
    // The connection logs in: its standing earned where it is, for login, when earned; took: the login's time from
    // its asking, when it was with a password.
    void logIn(Conn &c, const QString &login, bool earned, qint64 took = -1)
    {
        if (c.over)
            return;
        if (earned)
            m_standing.loggedIn(c.address, login);
        if (took >= 0)
            m_times.note(took, c.address, login);
        m_times.noteAsked(kAskMs, c.address, login);
        apply(m_admission.loggedIn(c.member));
    }
    void end(const ConnPtr &c, bool cameThrough)
    {
        if (c->over)
            return;
        c->over = true;
        m_served.erase(c->member);
        // A password login told to go before its check counts against its address, as one never checked does.
        if (c->checking)
            m_throttle.unchecked(c->address);
        lookForHashSlots();
        apply(m_admission.ended(c->member, cameThrough));
        if (c->ended)
            c->ended(*c);
    }

    // A password login on c as a workstation's takes it, asked now: its turn among the attempts on the login id (the
    // server's own throttle), its place its own from then on (or from its check on, when the checks before it would
    // not leave it time), then one of the two hash slots in the throttle's order, then the check; it ends with the
    // login or a refusal (a guess), or busy at the login time from its asking. One whose turn would not come in time
    // waits that time out unchecked, its place not its own; one told to go before its place was its own ends as
    // told, unchecked. Calls back with whether it came in.
    void passwordLogin(const ConnPtr &c, const QString &login, bool right, std::function<void(bool)> done)
    {
        ask(*c);
        const bool earned = m_standing.loggedInAt(c->address, login);
        const qint64 deadline = now() + kLoginTimeoutMs;
        const qint64 turn = m_throttle.takeTurn(login, c->address, earned,
                                                deadline - now() - server::LoginThrottle::LoginMaxWaitMs);
        c->checking = true;
        const auto busy = [this, c, done] {
            if (c->over)
                return;
            end(c, false);
            done(false);
        };
        if (turn < 0) {
            at(deadline, busy);
            return;
        }
        if (turn + m_throttle.checksAheadMs(login, c->address, earned) < deadline - now()) {
            if (!claim(*c))
                return;
            m_admission.checking(c->member, true);
        }
        after(turn, [this, c, login, right, earned, deadline, done, busy] {
            if (c->over)
                return;
            takeHashSlot(c, login, earned, deadline, busy, [this, c, login, right, done] {
                if (!c->own) {
                    if (!claim(*c)) {
                        // (The slot is looked at again once the look that gave it is done.)
                        m_throttle.releaseHashSlot(c->address);
                        after(0, [this] { lookForHashSlots(); });
                        return;
                    }
                    m_admission.checking(c->member, true);
                }
                after(m_checkMs, [this, c, login, right, done] {
                    releaseHashSlot(c->address);
                    if (c->over)
                        return;
                    c->checking = false;
                    if (!right) {
                        m_throttle.failed(login, c->address);
                        end(c, false);
                        done(false);
                        return;
                    }
                    logIn(*c, login, true, m_checkMs);
                    done(true);
                });
            });
        });
    }

private:
    // A hash slot in the throttle's turn; busy at the deadline when none came. A connection closed meanwhile gives
    // its turn up, as one told to go does.
    void takeHashSlot(const ConnPtr &c, const QString &login, bool earned, qint64 deadline, std::function<void()> busy,
                      std::function<void()> check)
    {
        const quint64 ticket = m_throttle.askForHashSlot(c->address, login, earned);
        m_checks.emplace(ticket, std::pair(c, std::move(check)));
        at(deadline, [this, ticket, busy] {
            if (m_checks.erase(ticket) == 0)
                return;
            m_throttle.withdrawHashSlot(ticket);
            busy();
        });
        lookForHashSlots();
    }
    void releaseHashSlot(const QString &peer)
    {
        m_throttle.releaseHashSlot(peer);
        lookForHashSlots();
    }
    void lookForHashSlots()
    {
        for (auto it = m_checks.begin(); it != m_checks.end();) {
            if (it->second.first->over) {
                m_throttle.withdrawHashSlot(it->first);
                it = m_checks.erase(it);
                continue;
            }
            if (!m_throttle.takeHashSlotNow(it->first)) {
                ++it;
                continue;
            }
            const std::function<void()> check = std::move(it->second.second);
            it = m_checks.erase(it);
            check();
        }
    }
    void tick()
    {
        apply(m_admission.tick());
        after(kTickMs, [this] { tick(); });
    }
    void apply(const Admission::Decisions &decisions)
    {
        for (const Admission::Decision &d : decisions) {
            switch (d.what) {
            case Admission::Decision::What::Serve: {
                const ConnPtr c = m_waiting.at(d.descriptor);
                m_waiting.erase(d.descriptor);
                c->member = d.member;
                m_served.emplace(d.member, c);
                if (c->served)
                    c->served(*c);
                break;
            }
            case Admission::Decision::What::Close: {
                const ConnPtr c = m_served.at(d.member);
                if (c->own) {
                    ++m_closesOfOwnPlaces;
                    break;
                }
                c->givenUp = true;
                after(kClosingMs, [this, c] { end(c, false); });
                break;
            }
            case Admission::Decision::What::Refuse: {
                const ConnPtr c = m_waiting.at(d.descriptor);
                m_waiting.erase(d.descriptor);
                c->over = true;
                if (c->refused)
                    c->refused(*c);
                break;
            }
            }
        }
    }

    std::shared_ptr<server::ServerClock> m_clock;
    server::AddressStanding m_standing;
    server::LoginThrottle m_throttle;
    server::LoginTimes m_times;
    Admission m_admission;
    std::mt19937 m_random;
    qint64 m_checkMs;
    int m_closesOfOwnPlaces = 0;
    int m_fresh = 0;
    std::map<std::pair<qint64, quint64>, std::function<void()>> m_events;
    quint64 m_seq = 0;
    qintptr m_nextDescriptor = 10;
    std::unordered_map<qintptr, ConnPtr> m_waiting;
    std::unordered_map<Admission::Id, ConnPtr> m_served;
    std::map<quint64, std::pair<ConnPtr, std::function<void()>>> m_checks; // waiting for a hash slot, by ticket
};

using ConnPtr = Crowd::ConnPtr;

// One connection of a flood at a time from each of its places: opened again shortly after the last was refused or
// closed, which keeps the queue full all the while.
class FloodPlace {
public:
    FloodPlace(Crowd &crowd, QString address, Flood kind, bool first)
        : m_crowd(crowd), m_address(std::move(address)), m_kind(kind), m_first(first)
    {
    }
    void start(qint64 after)
    {
        m_crowd.after(after, [this] { open(); });
    }
    void stop() { m_stopped = true; }

private:
    void again() { start(100 + m_crowd.jitter(200)); }
    void open()
    {
        if (m_stopped)
            return;
        m_crowd.connect(
            m_kind == Flood::OnePassword ? m_crowd.freshAddress() : m_address, [this] { again(); },
            [this](const ConnPtr &c) { served(c); });
    }
    void served(const ConnPtr &c)
    {
        // The first place of a buying address logs in with the password once, then again and again with its own
        // token, which keeps its standing; that of a borrowing address logs in once with the token of a password
        // login made elsewhere, which earns nothing here.
        if (m_first && m_kind == Flood::BoughtStanding && !m_bought) {
            m_crowd.passwordLogin(c, kLowu, true, [this, c](bool in) {
                m_bought = in;
                if (in)
                    m_crowd.after(1000, [this, c] { m_crowd.end(c, true); });
            });
            return;
        }
        if (m_first && (m_kind == Flood::BoughtStanding || (m_kind == Flood::BorrowedToken && !m_borrowed))) {
            m_crowd.ask(*c);
            m_crowd.after(kTokenLoginMs, [this, c] {
                if (!m_crowd.claim(*c))
                    return;
                m_borrowed = true;
                m_crowd.logIn(*c, kLowu, m_kind == Flood::BoughtStanding);
                m_crowd.after(1000, [this, c] { m_crowd.end(c, true); });
            });
            return;
        }
        if (m_kind == Flood::Guessing || m_kind == Flood::BorrowedToken) {
            m_crowd.passwordLogin(c, kAdmin, false, [](bool) {});
            return;
        }
        if (m_kind == Flood::OnePassword) {
            m_crowd.passwordLogin(c, kLowu, true, [this, c](bool in) {
                if (in)
                    m_crowd.after(1000, [this, c] { m_crowd.end(c, true); });
            });
            return;
        }
        // Idle: closed by the server at the login time, if not for another before.
        m_crowd.after(kLoginTimeoutMs, [this, c] { m_crowd.end(c, false); });
    }

    Crowd &m_crowd;
    QString m_address;
    Flood m_kind;
    bool m_first;
    bool m_stopped = false;
    bool m_bought = false;
    bool m_borrowed = false;
};

// Floods from addresses 10.1.<n / 250>.<n % 250>, perAddress places each.
std::vector<std::unique_ptr<FloodPlace>> flood(Crowd &crowd, Flood kind, int addresses, int perAddress)
{
    std::vector<std::unique_ptr<FloodPlace>> places;
    for (int n = 0; n < addresses; ++n)
        for (int p = 0; p < perAddress; ++p)
            places.push_back(std::make_unique<FloodPlace>(crowd, QStringLiteral("10.1.%1.%2").arg(n / 250).arg(n % 250),
                                                          kind, p == 0));
    for (auto &p : places)
        p->start(crowd.jitter(200));
    return places;
}

// A workstation's login from address with the password of login (ADMIN's unless named), asked askAfterMs after its
// connection was served (at once unless said): the ms from its connection to its login, -1 when it was turned away
// (refused, told the server is busy, or its connection closed).
struct Login {
    qint64 ms = -2;       // -2: not done yet
    qint64 servedMs = -1; // from its connection to its place in the pool
};

std::shared_ptr<Login> workstation(Crowd &crowd, const QString &address, const QString &user = kAdmin,
                                   qint64 askAfterMs = 0)
{
    auto login = std::make_shared<Login>();
    auto c = std::make_shared<Crowd::Conn>();
    c->address = address;
    const qint64 began = crowd.now();
    c->refused = [login](Crowd::Conn &) { login->ms = -1; };
    c->ended = [login](Crowd::Conn &) { login->ms = login->ms < 0 ? -1 : login->ms; };
    c->served = [&crowd, c, login, began, user, askAfterMs](Crowd::Conn &) {
        login->servedMs = crowd.now() - began;
        const auto logIn = [&crowd, c, login, began, user] {
            if (c->over)
                return;
            crowd.passwordLogin(c, user, true, [&crowd, c, login, began](bool in) {
                if (!in)
                    return;
                login->ms = crowd.now() - began;
                // The workstation's window closes a little later.
                crowd.after(1000, [&crowd, c] { crowd.end(c, true); });
            });
        };
        if (askAfterMs > 0)
            crowd.after(askAfterMs, logIn);
        else
            logIn();
    };
    crowd.connect(c);
    return login;
}

// A workstation of an office that logs in again and again until it is in, a quarter of a second after each time it
// was turned away: with the token of the office's login made before the restart (whose address it is, so it earns the
// office's standing again), or with the password.
class OfficeWorkstation {
public:
    OfficeWorkstation(Crowd &crowd, QString address, bool withToken, int &back)
        : m_crowd(crowd), m_address(std::move(address)), m_withToken(withToken), m_back(back)
    {
    }
    void open()
    {
        m_crowd.connect(
            m_address, [this] { again(); }, [this](const ConnPtr &c) { served(c); });
    }

private:
    void again()
    {
        m_crowd.after(250, [this] { open(); });
    }
    void served(const ConnPtr &c)
    {
        if (!m_withToken) {
            m_crowd.passwordLogin(c, kAdmin, true, [this](bool in) { m_back += in ? 1 : 0; });
            return;
        }
        m_crowd.ask(*c);
        m_crowd.after(kTokenLoginMs, [this, c] {
            if (!m_crowd.claim(*c))
                return;
            m_crowd.logIn(*c, kAdmin, true);
            ++m_back;
        });
    }

    Crowd &m_crowd;
    QString m_address;
    bool m_withToken;
    int &m_back;
};

} // namespace

Q_DECLARE_METATYPE(Flood)

class TestAdmission : public QObject {
    Q_OBJECT

private slots:
    void aNewWorkstationAndADMINGetInDuringEveryFlood_data();
    void aNewWorkstationAndADMINGetInDuringEveryFlood();
    void anOfficeComesBackAfterARestartUnderAFlood_data();
    void anOfficeComesBackAfterARestartUnderAFlood();
    void silentConnectionsGiveWayBeforeThoseThatAsked();
    void onePasswordAtManyAddressesHoldsWhatOneOfficeHolds_data();
    void onePasswordAtManyAddressesHoldsWhatOneOfficeHolds();
    void anEndedConnectionFreesItsPlacesAtOnce();
    void anOfficeTurnedAwayAtAFullQueueKeepsItsTurn();
    void onePasswordHoldsOneHashSlotWhereverItLoggedIn();
    void aLoginIsNeverClosedWhileItsPasswordIsChecked();
    void aLoginsTimeRunsFromItsAskingWithoutItsChecksWait();
    void oneLoginIdCannotStretchWhatASilentConnectionKeeps_data();
    void oneLoginIdCannotStretchWhatASilentConnectionKeeps();
    void aSlowAskerGetsInDuringASilentFlood_data();
    void aSlowAskerGetsInDuringASilentFlood();
    void onePasswordAtNewAddressesIsCheckedAfterANewWorkstation();
    void aNewWorkstationGetsInWhileACrowdLogsInWithOnePassword();
    void aCrowdTryingOnePasswordHoldsThePlacesItsChecksCanUse();
};

void TestAdmission::aNewWorkstationAndADMINGetInDuringEveryFlood_data()
{
    QTest::addColumn<Flood>("kind");
    QTest::addColumn<int>("perAddress");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("newcomersFrom");
    // A guessing flood's 200 addresses are as new to the server as the workstation until each has guessed once, and
    // nothing else tells a first guess from a first login: until then the workstation's password waits its turn
    // among theirs. From the first guess of each on, the workstation goes first.
    for (const auto &[name, kind, from] :
         {std::tuple("idle", Flood::Idle, 500), std::tuple("guessing", Flood::Guessing, 10000),
          std::tuple("borrowed token", Flood::BorrowedToken, 10000),
          std::tuple("bought standing", Flood::BoughtStanding, 500)}) {
        QTest::addRow("%s, 1 from each address", name) << kind << 1 << 60 << from;
        QTest::addRow("%s, 8 from each address", name) << kind << 8 << 60 << from;
    }
    QTest::newRow("idle, 8 from each address, 180 s") << Flood::Idle << 8 << 180 << 500;
}

void TestAdmission::aNewWorkstationAndADMINGetInDuringEveryFlood()
{
    QFETCH(Flood, kind);
    QFETCH(int, perAddress);
    QFETCH(int, seconds);
    QFETCH(int, newcomersFrom);
    Crowd crowd;
    const QString office = QStringLiteral("10.9.0.1");
    crowd.standing().loggedIn(office, kAdmin);
    auto places = flood(crowd, kind, 200, perAddress);

    // From the flood's first second on, ADMIN logs in every few seconds where ADMIN logged in before, and a
    // workstation at an address never seen comes as often.
    std::vector<std::pair<qint64, std::shared_ptr<Login>>> newcomers;
    std::vector<std::pair<qint64, std::shared_ptr<Login>>> admins;
    int n = 0;
    for (qint64 t = 500; t < seconds * 1000; t += 2700) {
        crowd.at(t, [&, t] { admins.emplace_back(t, workstation(crowd, office)); });
        if (t >= newcomersFrom) {
            crowd.at(t + 1300, [&, t, n] {
                newcomers.emplace_back(t + 1300,
                                       workstation(crowd, QStringLiteral("10.8.%1.%2").arg(n / 250).arg(n % 250)));
            });
            ++n;
        }
    }
    crowd.runUntil(seconds * 1000 + 15000);
    for (auto &p : places)
        p->stop();

    qint64 longestNew = 0, longestAdmin = 0;
    for (const auto &[t, login] : newcomers) {
        QVERIFY2(login->ms >= 0,
                 qPrintable(QStringLiteral("the workstation that came at %1 ms was turned away").arg(t)));
        longestNew = qMax(longestNew, login->ms);
    }
    for (const auto &[t, login] : admins) {
        QVERIFY2(login->ms >= 0, qPrintable(QStringLiteral("ADMIN's login at %1 ms was turned away").arg(t)));
        longestAdmin = qMax(longestAdmin, login->ms);
    }
    qInfo("the longest login of a new workstation %.1f s, of ADMIN %.1f s", double(longestNew) / 1000,
          double(longestAdmin) / 1000);
    QVERIFY(longestNew <= 10000);
    QVERIFY(longestAdmin <= 3000);
}

void TestAdmission::anOfficeComesBackAfterARestartUnderAFlood_data()
{
    QTest::addColumn<bool>("withToken");
    QTest::newRow("with the token of its login") << true;
    QTest::newRow("each with the password") << false;
}

void TestAdmission::anOfficeComesBackAfterARestartUnderAFlood()
{
    QFETCH(bool, withToken);
    // The server has just started: it remembers no standing. From its start, 250 addresses hold two idle connections
    // each, more than its pool and queue take, and 32 workstations of one office come back at once when the queue is
    // full already.
    Crowd crowd;
    auto places = flood(crowd, Flood::Idle, 250, 2);
    constexpr int kWorkstations = 32;
    int back = 0;
    std::vector<std::unique_ptr<OfficeWorkstation>> office;
    for (int i = 0; i < kWorkstations; ++i) {
        office.push_back(std::make_unique<OfficeWorkstation>(crowd, QStringLiteral("10.9.0.1"), withToken, back));
        crowd.at(1000 + crowd.jitter(250), [w = office.back().get()] { w->open(); });
    }
    qint64 allBack = -1;
    for (qint64 t = 1000; t <= 60000 && allBack < 0; t += 100) {
        crowd.runUntil(t);
        if (back == kWorkstations)
            allBack = t - 1000;
    }
    for (auto &p : places)
        p->stop();
    qInfo("the office was back after %.1f s", double(allBack) / 1000);
    QVERIFY2(allBack >= 0, qPrintable(QStringLiteral("%1 of %2 back in a minute").arg(back).arg(kWorkstations)));
    QVERIFY(allBack <= 20000);
}

void TestAdmission::silentConnectionsGiveWayBeforeThoseThatAsked()
{
    using server::LoginTimes;
    using server::PoolMember;
    server::AddressStanding::Standing stranger;
    const qint64 allowance = LoginTimes::MinAllowanceMs, asking = LoginTimes::MinAskingMs;
    // A full pool: the connections that asked to log in keep their places for a login's time, the silent ones only
    // for the time a workstation takes to ask; the longest waiting of those that may go goes first.
    QList<PoolMember> members;
    for (int i = 0; i < server::MaxWaiting + server::KeptWaitingPlaces; ++i)
        members.append({quint64(i), asking + 100 + i, false, true});
    QVERIFY(!server::makeRoom(members, stranger, allowance, asking));
    members[5].asked = false;
    members[9].asked = false;
    QCOMPARE(*server::makeRoom(members, stranger, allowance, asking), QList<quint64>{9});
    members[9].waitedMs = asking - 1;
    QCOMPARE(*server::makeRoom(members, stranger, allowance, asking), QList<quint64>{5});

    // The times follow the logins made, each of its own address and login id: three times the middle of their times
    // to ask, at least a second, at most two.
    LoginTimes times;
    QCOMPARE(times.askingAllowanceMs(5000), asking);
    const auto someone = [](int i) {
        return std::pair(QStringLiteral("10.4.0.%1").arg(i), QStringLiteral("user%1").arg(i));
    };
    for (int i = 0; i < 9; ++i)
        times.noteAsked(i < 5 ? 600 : 10, someone(i).first, someone(i).second);
    QCOMPARE(times.askingAllowanceMs(5000), qint64(1800));
    for (int i = 0; i < 9; ++i)
        times.noteAsked(4000, someone(i).first, someone(i).second);
    QCOMPARE(times.askingAllowanceMs(5000), LoginTimes::MaxAskingMs);
}

void TestAdmission::onePasswordAtManyAddressesHoldsWhatOneOfficeHolds_data()
{
    QTest::addColumn<bool>("oneLogin");
    QTest::addColumn<bool>("servedSoon");
    // Each address's own login holds what its standing earned; one login id's, at every address, what one office's
    // does.
    QTest::newRow("a login id of its own at each address") << false << false;
    QTest::newRow("one login id at every address") << true << true;
}

void TestAdmission::onePasswordAtManyAddressesHoldsWhatOneOfficeHolds()
{
    QFETCH(bool, oneLogin);
    QFETCH(bool, servedSoon);
    // The addresses where users logged in fill the pool, the places kept for standing included, with connections
    // that say nothing, each left until it is closed.
    Crowd crowd;
    std::vector<ConnPtr> held;
    for (int a = 0; a < server::MaxWaiting + server::KeptWaitingPlaces + server::GoodStandingPlaces; ++a) {
        const QString address = QStringLiteral("10.2.%1.%2").arg(a / 250).arg(a % 250 + 1);
        crowd.standing().loggedIn(address, oneLogin ? kLowu : QStringLiteral("user%1").arg(a));
        auto c = std::make_shared<Crowd::Conn>();
        c->address = address;
        crowd.connect(c);
        held.push_back(c);
    }
    crowd.runUntil(5000);
    // (Beyond one login id's places, its connections wait in the queue as others would.)
    QCOMPARE(crowd.admission().inPool(),
             oneLogin ? server::MaxWaiting + server::KeptWaitingPlaces + server::AddressStanding::GoodPlacesPerLogin
                      : int(held.size()));
    // A workstation never seen: served once the silent connections it may take the place of have waited the time a
    // workstation takes to ask, or not while their standing holds them.
    bool served = false;
    auto c = std::make_shared<Crowd::Conn>();
    c->address = QStringLiteral("10.8.0.1");
    c->served = [&](Crowd::Conn &) { served = true; };
    crowd.connect(c);
    crowd.runUntil(5000 + server::LoginTimes::MinAskingMs + 500);
    QCOMPARE(served, servedSoon);
}

void TestAdmission::anEndedConnectionFreesItsPlacesAtOnce()
{
    // An address at its limit: one of its connections ends, and the next is taken at once; one that ended without
    // logging in counts against the address, one that logged in does not.
    Crowd crowd;
    const QString office = QStringLiteral("10.9.0.1");
    std::vector<ConnPtr> in;
    for (int i = 0; i < 32; ++i) {
        auto c = std::make_shared<Crowd::Conn>();
        c->address = office;
        c->served = [&crowd, c](Crowd::Conn &) { crowd.after(10, [&crowd, c] { crowd.logIn(*c, kAdmin, true); }); };
        crowd.connect(c);
        in.push_back(c);
    }
    crowd.runUntil(2000);
    QCOMPARE(crowd.admission().loggedInCount(), 32);
    QCOMPARE(crowd.admission().heldBy(office), 32);
    bool refused = false;
    auto more = std::make_shared<Crowd::Conn>();
    more->address = office;
    more->refused = [&](Crowd::Conn &) { refused = true; };
    crowd.connect(more);
    QVERIFY(refused);
    crowd.end(in.front(), true);
    QCOMPARE(crowd.admission().heldBy(office), 31);
    QCOMPARE(crowd.admission().loggedInCount(), 31);
    QCOMPARE(crowd.standing().of(office).against, 0);
    bool served = false;
    auto next = std::make_shared<Crowd::Conn>();
    next->address = office;
    next->served = [&](Crowd::Conn &) { served = true; };
    crowd.connect(next);
    QVERIFY(served);
    crowd.end(next, false);
    QCOMPARE(crowd.standing().of(office).against, 1);
    QCOMPARE(crowd.admission().heldBy(office), 31);
}

void TestAdmission::anOfficeTurnedAwayAtAFullQueueKeepsItsTurn()
{
    // The pool and the queue full of addresses that came before, each once and silent.
    Crowd crowd;
    std::vector<ConnPtr> flood;
    int laterServed = 0;
    const auto fromFlood = [&](int n, bool later) {
        auto c = std::make_shared<Crowd::Conn>();
        c->address = QStringLiteral("10.1.%1.%2").arg(n / 250).arg(n % 250 + 1);
        if (later)
            c->served = [&laterServed](Crowd::Conn &) { ++laterServed; };
        crowd.connect(c);
        flood.push_back(c);
    };
    int n = 0;
    for (; n < server::MaxWaiting + server::KeptWaitingPlaces + server::MaxQueued; ++n)
        fromFlood(n, false);
    QCOMPARE(crowd.admission().queued(), server::MaxQueued);
    crowd.runUntil(100);

    // An office whose workstations try again and again is turned away each time: that counts nothing against it.
    const QString office = QStringLiteral("10.9.0.1");
    for (int i = 0; i < 20; ++i) {
        auto c = std::make_shared<Crowd::Conn>();
        c->address = office;
        bool refused = false;
        c->refused = [&refused](Crowd::Conn &) { refused = true; };
        crowd.connect(c);
        QVERIFY(refused);
        crowd.runUntil(crowd.now() + 10);
    }
    QCOMPARE(crowd.standing().of(office).against, 0);

    // Once the pool has turned over, addresses that came after the office's first try fill the queue again; the
    // office's next try takes the place of the latest of them, and is served before every one of them.
    crowd.runUntil(server::LoginTimes::MinAskingMs + 500);
    while (crowd.admission().queued() < server::MaxQueued)
        fromFlood(n++, true);
    bool officeServed = false;
    int laterServedBefore = -1;
    auto c = std::make_shared<Crowd::Conn>();
    c->address = office;
    c->served = [&](Crowd::Conn &) {
        officeServed = true;
        laterServedBefore = laterServed;
    };
    crowd.connect(c);
    QCOMPARE(crowd.admission().queued(), server::MaxQueued);
    crowd.runUntil(30000);
    QVERIFY(officeServed);
    QCOMPARE(laterServedBefore, 0);
    QVERIFY(laterServed > 0);
}

void TestAdmission::onePasswordHoldsOneHashSlotWhereverItLoggedIn()
{
    // A user of the lowest rights logged in with the password at many addresses, which log in with it again all at
    // once: their checks take one of the two hash slots, whatever they earned there, and ADMIN's the other.
    auto clock = std::make_shared<server::ServerClock>(server::ServerClock::Runs::OnlyWhenMoved);
    server::LoginThrottle throttle(clock);
    std::vector<quint64> lowu;
    for (int a = 0; a < 3; ++a)
        lowu.push_back(throttle.askForHashSlot(QStringLiteral("10.2.0.%1").arg(a + 1), kLowu, true));
    const quint64 admin = throttle.askForHashSlot(QStringLiteral("10.9.0.1"), kAdmin, true);
    QVERIFY(throttle.takeHashSlotNow(lowu[0]));
    QVERIFY(!throttle.takeHashSlotNow(lowu[1]));
    QVERIFY(throttle.takeHashSlotNow(admin));
    // Its checks go one after another; ADMIN's next, at an address of its own, finds the other slot again.
    throttle.releaseHashSlot(QStringLiteral("10.2.0.1"));
    QVERIFY(throttle.takeHashSlotNow(lowu[1]));
    QVERIFY(!throttle.takeHashSlotNow(lowu[2]));
    throttle.releaseHashSlot(QStringLiteral("10.9.0.1"));
    const quint64 newcomer = throttle.askForHashSlot(QStringLiteral("10.8.0.1"), kAdmin, false);
    QVERIFY(throttle.takeHashSlotNow(newcomer));
}

void TestAdmission::aLoginIsNeverClosedWhileItsPasswordIsChecked()
{
    // Checks of half a second, as on a loaded two-core machine. ADMIN has logged in at the office, so the pace of
    // the checks is known.
    Crowd crowd(1, 500);
    const QString office = QStringLiteral("10.9.0.1");
    crowd.standing().loggedIn(office, kAdmin);
    auto places = flood(crowd, Flood::Idle, 200, 8);
    std::shared_ptr<Login> admin;
    crowd.at(1000, [&] { admin = workstation(crowd, office); });

    // Eight workstations never seen log in as ADMIN at one moment: their checks, one login id's at addresses where
    // it never logged in, go one after another, the last well past the time a login takes here. Each keeps its place
    // while it waits for its check and during it.
    std::vector<std::shared_ptr<Login>> newcomers;
    crowd.at(5000, [&] {
        for (int i = 0; i < 8; ++i)
            newcomers.push_back(workstation(crowd, QStringLiteral("10.8.0.%1").arg(i + 1)));
    });
    crowd.runUntil(20000);
    for (auto &p : places)
        p->stop();
    QVERIFY(admin->ms >= 0);
    qint64 longest = 0;
    for (std::size_t i = 0; i < newcomers.size(); ++i) {
        QVERIFY2(newcomers[i]->ms >= 0, qPrintable(QStringLiteral("workstation %1 was turned away").arg(i + 1)));
        longest = qMax(longest, newcomers[i]->ms);
    }
    qInfo("the last of the eight was in after %.1f s", double(longest) / 1000);
    QVERIFY(longest > server::LoginTimes::MinAllowanceMs);
    QCOMPARE(crowd.closesOfOwnPlaces(), 0);
}

void TestAdmission::aLoginsTimeRunsFromItsAskingWithoutItsChecksWait()
{
    // A pool of the flood's addresses, one connection each, and a login among them that waited 4 s for its check and
    // was answered without coming in, its connection still open (a check that failed inside the server).
    auto clock = std::make_shared<server::ServerClock>(server::ServerClock::Runs::OnlyWhenMoved);
    server::AddressStanding standing(clock);
    server::LoginTimes times;
    Admission admission(standing, times, clock, Admission::Limits{250, 32, kLoginTimeoutMs});
    const auto flooder = [](int i) { return QStringLiteral("10.1.0.%1").arg(i + 1); };
    for (int i = 0; i <= server::MaxWaiting; ++i)
        standing.countAgainst(flooder(i));
    qintptr descriptor = 10;
    const auto serve = [&](const QString &peer) {
        const Admission::Decisions d = admission.arrive(descriptor++, peer);
        return d.size() == 1 && d.front().what == Admission::Decision::What::Serve ? d.front().member : 0;
    };
    const Admission::Id login = serve(flooder(0));
    QVERIFY(login);
    clock->advance(500);
    admission.asked(login);
    admission.checking(login, true);
    clock->advance(4000);
    admission.checking(login, false);
    // The others came since and asked at once; the pool is full.
    clock->advance(100);
    for (int i = 1; i < server::MaxWaiting; ++i) {
        const Admission::Id member = serve(flooder(i));
        QVERIFY(member);
        admission.asked(member);
    }
    QCOMPARE(admission.inPool(), server::MaxWaiting);

    // A newcomer waits: the login has waited the time a login takes here from its asking, less the wait for its
    // check, only just not; then it gives its place.
    const qint64 allowance = times.allowanceMs(kLoginTimeoutMs);
    clock->advance(allowance - 100 - 1);
    QVERIFY(admission.arrive(descriptor++, flooder(server::MaxWaiting)).empty());
    QCOMPARE(admission.queued(), 1);
    clock->advance(1);
    const Admission::Decisions d = admission.tick();
    QCOMPARE(d.size(), std::size_t(2));
    QVERIFY(d[0].what == Admission::Decision::What::Close && d[0].member == login);
    QVERIFY(d[1].what == Admission::Decision::What::Serve && d[1].peer == flooder(server::MaxWaiting));
}

void TestAdmission::oneLoginIdCannotStretchWhatASilentConnectionKeeps_data()
{
    QTest::addColumn<int>("logins");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<qint64>("keeps");
    // 40 logins that asked 4.6 s after their connections (a token's login of a user of the lowest rights at 40
    // addresses, say), beside the office's login, which asked at once.
    QTest::newRow("one login id at one address") << 1 << 1 << server::LoginTimes::MinAskingMs;
    QTest::newRow("one login id at many addresses") << 1 << 40 << server::LoginTimes::MinAskingMs;
    QTest::newRow("many login ids at one address") << 40 << 1 << server::LoginTimes::MinAskingMs;
    // As many users each at an address of its own, which a slow network would make: three times their middle
    // time, at most two seconds.
    QTest::newRow("a login id each at an address each") << 40 << 40 << server::LoginTimes::MaxAskingMs;
}

void TestAdmission::oneLoginIdCannotStretchWhatASilentConnectionKeeps()
{
    QFETCH(int, logins);
    QFETCH(int, addresses);
    QFETCH(qint64, keeps);
    server::LoginTimes times;
    times.noteAsked(kAskMs, QStringLiteral("10.9.0.1"), kAdmin);
    for (int i = 0; i < 40; ++i)
        times.noteAsked(4600, QStringLiteral("10.1.0.%1").arg(i % addresses + 1),
                        QStringLiteral("user%1").arg(i % logins));
    QCOMPARE(times.askingAllowanceMs(kLoginTimeoutMs), keeps);
    // What a login takes here, from its asking, counts the same way.
    times.note(kCheckMs, QStringLiteral("10.9.0.1"), kAdmin);
    for (int i = 0; i < 40; ++i)
        times.note(4600, QStringLiteral("10.1.0.%1").arg(i % addresses + 1), QStringLiteral("user%1").arg(i % logins));
    QCOMPARE(times.allowanceMs(kLoginTimeoutMs) == server::LoginTimes::MinAllowanceMs,
             keeps == server::LoginTimes::MinAskingMs);
}

void TestAdmission::aSlowAskerGetsInDuringASilentFlood_data()
{
    QTest::addColumn<qint64>("askAfterMs");
    // As over a slow link.
    QTest::newRow("asking after 1.5 s") << qint64(1500);
    QTest::newRow("asking after 3 s") << qint64(3000);
}

void TestAdmission::aSlowAskerGetsInDuringASilentFlood()
{
    QFETCH(qint64, askAfterMs);
    // A silent flood whose connections the pool turns over every second, and workstations never seen that ask late:
    // the places kept for addresses with nothing against them have room, and each keeps its own until it asks.
    Crowd crowd;
    auto places = flood(crowd, Flood::Idle, 200, 8);
    std::vector<std::shared_ptr<Login>> slow;
    for (int i = 0; i < 4; ++i)
        crowd.at(5000 + i * 2700, [&, i] {
            slow.push_back(workstation(crowd, QStringLiteral("10.8.0.%1").arg(i + 1), kAdmin, askAfterMs));
        });
    crowd.runUntil(30000);
    for (auto &p : places)
        p->stop();
    QCOMPARE(slow.size(), std::size_t(4));
    for (std::size_t i = 0; i < slow.size(); ++i)
        QVERIFY2(slow[i]->ms >= 0, qPrintable(QStringLiteral("workstation %1 was turned away").arg(i + 1)));
}

void TestAdmission::onePasswordAtNewAddressesIsCheckedAfterANewWorkstation()
{
    // ADMIN at the office holds one hash slot; a user of the lowest rights logs in at a crowd of addresses where
    // it never did, and holds the other.
    auto clock = std::make_shared<server::ServerClock>(server::ServerClock::Runs::OnlyWhenMoved);
    server::LoginThrottle throttle(clock);
    const quint64 office = throttle.askForHashSlot(QStringLiteral("10.9.0.1"), kAdmin, true);
    QVERIFY(throttle.takeHashSlotNow(office));
    std::vector<quint64> lowu;
    for (int a = 0; a < 3; ++a)
        lowu.push_back(throttle.askForHashSlot(QStringLiteral("10.2.0.%1").arg(a + 1), kLowu, false));
    QVERIFY(throttle.takeHashSlotNow(lowu[0]));
    // A workstation never seen asks after the crowd did: its check goes before the crowd's next ones.
    const quint64 newcomer = throttle.askForHashSlot(QStringLiteral("10.8.0.1"), kAdmin, false);
    throttle.releaseHashSlot(QStringLiteral("10.2.0.1"));
    QVERIFY(!throttle.takeHashSlotNow(lowu[1]));
    QVERIFY(throttle.takeHashSlotNow(newcomer));
    // The crowd's checks go on one after another as the slots come free.
    throttle.releaseHashSlot(QStringLiteral("10.9.0.1"));
    QVERIFY(throttle.takeHashSlotNow(lowu[1]));
    QVERIFY(!throttle.takeHashSlotNow(lowu[2]));
}

void TestAdmission::aNewWorkstationGetsInWhileACrowdLogsInWithOnePassword()
{
    // 200 places log in with one user's right password, each connection from an address never seen, while ADMIN
    // logs in at the office every few seconds and six workstations never seen, each of its own user, log in at one
    // moment. Checks of half a second.
    constexpr qint64 checkMs = 500;
    Crowd crowd(1, checkMs);
    const QString office = QStringLiteral("10.9.0.1");
    crowd.standing().loggedIn(office, kAdmin);
    auto places = flood(crowd, Flood::OnePassword, 200, 1);
    std::vector<std::shared_ptr<Login>> admins, newcomers;
    for (qint64 t = 500; t < 25000; t += 2700)
        crowd.at(t, [&] { admins.push_back(workstation(crowd, office)); });
    crowd.at(10000, [&] {
        for (int i = 0; i < 6; ++i)
            newcomers.push_back(
                workstation(crowd, QStringLiteral("10.8.0.%1").arg(i + 1), QStringLiteral("user%1").arg(i)));
    });
    crowd.runUntil(30000);
    for (auto &p : places)
        p->stop();
    qint64 longestAdmin = 0, longestNew = 0, longestCheck = 0;
    for (const auto &login : admins) {
        QVERIFY(login->ms >= 0);
        longestAdmin = qMax(longestAdmin, login->ms);
    }
    for (std::size_t i = 0; i < newcomers.size(); ++i) {
        QVERIFY2(newcomers[i]->ms >= 0, qPrintable(QStringLiteral("workstation %1 was turned away").arg(i + 1)));
        longestNew = qMax(longestNew, newcomers[i]->ms);
        longestCheck = qMax(longestCheck, newcomers[i]->ms - newcomers[i]->servedMs);
    }
    qInfo("the longest login of a new workstation %.1f s (%.1f s from its asking), of ADMIN %.1f s",
          double(longestNew) / 1000, double(longestCheck) / 1000, double(longestAdmin) / 1000);
    QVERIFY(longestAdmin <= 3000);
    // The six take both slots between them, behind at most the crowd's check under way: three rounds of two.
    QVERIFY(longestCheck <= 5 * checkMs);
}

void TestAdmission::aCrowdTryingOnePasswordHoldsThePlacesItsChecksCanUse()
{
    // ADMIN has logged in at the office (so the pace of the checks is known) when 100 addresses never seen try one
    // user's password at once, more than the pool holds (each again from another address once it is turned away); a
    // second later a workstation never seen comes.
    constexpr qint64 checkMs = 500;
    Crowd crowd(1, checkMs);
    const QString office = QStringLiteral("10.9.0.1");
    crowd.standing().loggedIn(office, kAdmin);
    std::shared_ptr<Login> admin = workstation(crowd, office);
    std::vector<std::unique_ptr<FloodPlace>> places;
    crowd.at(1000, [&] { places = flood(crowd, Flood::OnePassword, 100, 1); });
    std::shared_ptr<Login> newcomer;
    crowd.at(2000, [&] { newcomer = workstation(crowd, QStringLiteral("10.8.0.1")); });
    crowd.runUntil(20000);
    for (auto &p : places)
        p->stop();
    QVERIFY(admin->ms >= 0);
    QVERIFY(newcomer->ms >= 0);
    qInfo("the workstation had its place after %.1f s", double(newcomer->servedMs) / 1000);
    // The crowd's checks go one after another, a few in the login time: the others hold their places no longer than
    // a login's time, as any login that waits the login time out unchecked.
    QVERIFY(newcomer->servedMs <= server::LoginTimes::MinAllowanceMs);
}

QTEST_GUILESS_MAIN(TestAdmission)
#include "tst_admission.moc"
