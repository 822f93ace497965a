// Child process of the crash tests. Writes one invoice-like transaction over Invs, idetail and
// Products through the engine and dies (SIGKILL, no clean-up of any kind) at a chosen point:
//
//   qvn_db_crash_helper <data folder> <mode>
//     commit                    commit normally and exit 0
//     hold                      print "READY" once everything is written, then wait to be killed
//     kill-second-file          die at the first write to a second table file during the commit
//                               (one file already holds the new pages)
//     kill-before-super-delete  die just before the commit point (the super-journal's deletion)
//     kill-after-super-delete   die just after it, before the table files' journals are removed
//
// The kill points are found by a thin VFS over the engine's own, installed in front of it under
// its name (and as the default) before the engine opens anything.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/LocalEngineInternal.h"
#include "platform/db/Table.h"

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

using namespace qvn::db;

namespace {

// The point at which the child dies. Commit is the default, so a run that never meets its kill
// point still reaches the normal exit code check at the end of main.
enum class Mode { Commit, Hold, KillSecondFile, KillBeforeSuperDelete, KillAfterSuperDelete };
// Set once by main before the shim is installed. Read afterwards by xWrite, xDelete and the hold
// step.
Mode g_mode = Mode::Commit;
// The engine's own VFS, looked up by name in installShim. Every shim call forwards to it, so it
// must be set before any file is opened.
sqlite3_vfs *g_real = nullptr;
// A copy of the real VFS with only open and delete replaced. It is registered with SQLite, which
// keeps the pointer, so it lives for the whole process.
sqlite3_vfs g_vfs;
// Becomes true once a super-journal has been opened, which marks a commit spanning more than one
// database file. Before that, xWrite does not watch main-file writes.
bool g_superCreated = false;
// Names of the main table files written since the super-journal appeared. Its first entry is the
// one file allowed to receive pages before the second-file kill fires.
std::set<std::string> g_written;

// Ends the process with SIGKILL at once, so no destructor, journal clean-up or stdio flush runs.
// The loop only keeps the noreturn promise if the signal is delivered a moment late.
[[noreturn]] void die()
{
    std::raise(SIGKILL);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Per-file state placed at the front of the block SQLite allocates for each open file (szOsFile).
// The real VFS's own file object follows directly behind it in the same block.
struct ShimFile {
    // Must stay the first member. SQLite only sees this part, and every cast between sqlite3_file
    // and ShimFile relies on it sitting at offset zero.
    sqlite3_file base;
    sqlite3_file *real;
    // True only for main database files. Journal writes never count towards the second-file kill.
    bool mainDb;
    // Constructed with placement new in xOpen and destroyed by hand, because SQLite frees the
    // block without running destructors.
    std::string name;
};

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<ShimFile *>(f)->real;
}

// Closes the real file only if its open produced methods, then ends the name's lifetime. SQLite
// calls this only for files whose base.pMethods xOpen left set.
int xClose(sqlite3_file *f)
{
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    reinterpret_cast<ShimFile *>(f)->name.~basic_string();
    return rc;
}
// This and the calls below hand each request unchanged to the real file object stored behind the
// shim.
int xRead(sqlite3_file *f, void *p, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
// Only writes to main files during a multi-file commit in kill-second-file mode are watched. Say
// the first such write goes to file X: X is recorded and later writes to X pass. The first write
// to any other main file then dies before forwarding, so exactly one table file holds new pages.
int xWrite(sqlite3_file *f, const void *p, int n, sqlite3_int64 o)
{
    auto *s = reinterpret_cast<ShimFile *>(f);
    if (s->mainDb && g_superCreated && g_mode == Mode::KillSecondFile) {
        if (!g_written.empty() && !g_written.count(s->name))
            die();
        g_written.insert(s->name);
    }
    return s->real->pMethods->xWrite(s->real, p, n, o);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 n)
{
    return real(f)->pMethods->xTruncate(real(f), n);
}
int xSync(sqlite3_file *f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *n)
{
    return real(f)->pMethods->xFileSize(real(f), n);
}
int xLock(sqlite3_file *f, int l)
{
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file *f, int l)
{
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file *f, int *r)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), r);
}
int xFileControl(sqlite3_file *f, int op, void *a)
{
    return real(f)->pMethods->xFileControl(real(f), op, a);
}
int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file *f, int i, int sz, int e, void volatile **pp)
{
    return real(f)->pMethods->xShmMap(real(f), i, sz, e, pp);
}
int xShmLock(sqlite3_file *f, int o, int n, int fl)
{
    return real(f)->pMethods->xShmLock(real(f), o, n, fl);
}
void xShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file *f, int d)
{
    return real(f)->pMethods->xShmUnmap(real(f), d);
}
int xFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **pp)
{
    return real(f)->pMethods->xFetch(real(f), o, n, pp);
}
int xUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p)
{
    return real(f)->pMethods->xUnfetch(real(f), o, p);
}

// A version 3 method table: every slot up to xUnfetch is filled. All of them forward to the real
// file except the close and write hooks.
const sqlite3_io_methods g_methods = {3,
                                      xClose,
                                      xRead,
                                      xWrite,
                                      xTruncate,
                                      xSync,
                                      xFileSize,
                                      xLock,
                                      xUnlock,
                                      xCheckReservedLock,
                                      xFileControl,
                                      xSectorSize,
                                      xDeviceCharacteristics,
                                      xShmMap,
                                      xShmLock,
                                      xShmBarrier,
                                      xShmUnmap,
                                      xFetch,
                                      xUnfetch};

// Lays the real file object out behind the shim state and opens it through the real VFS. The
// shim's methods are exposed only if that open produced a file.
int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *s = reinterpret_cast<ShimFile *>(f);
    // s + 1 is the first byte past ShimFile inside the szOsFile bytes sized in installShim.
    s->real = reinterpret_cast<sqlite3_file *>(s + 1);
    // SQLite may pass a null name for temporary files. The empty string stands for it, so the name
    // member is always constructed.
    new (&s->name) std::string(name ? name : "");
    s->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // The super-journal flag marks the start of a commit across several table files, which arms
    // the second-file check in xWrite.
    if (flags & SQLITE_OPEN_SUPER_JOURNAL)
        g_superCreated = true;
    const int rc = g_real->xOpen(g_real, name, s->real, flags, outFlags);
    // A null pMethods tells SQLite there is nothing to close. That is why the name is destroyed
    // here instead of in xClose.
    s->base.pMethods = s->real->pMethods ? &g_methods : nullptr;
    if (!s->real->pMethods)
        s->name.~basic_string();
    return rc;
}

// In a multi-file transaction, deleting the super-journal is the commit point. The two
// delete-based modes die on either side of that one deletion; every other delete is forwarded
// untouched.
int xDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    // Super-journal file names contain "-mj" followed by a suffix, so a substring match picks them
    // out.
    const bool super = std::strstr(name, "-mj") != nullptr;
    if (super && g_mode == Mode::KillBeforeSuperDelete)
        die();
    const int rc = g_real->xDelete(g_real, name, syncDir);
    if (super && g_mode == Mode::KillAfterSuperDelete)
        die();
    return rc;
}

// Makes the engine's VFS lookup land on the shim. It copies the real VFS, swaps in the hooks and
// registers the copy as the default.
void installShim()
{
    // The engine asks for its VFS by name: the shim takes that name, in front of the real one.
    g_real = sqlite3_vfs_find(qvn::db::detail::kTableFileVfs);
    // Copying keeps the real zName, so the shim registers under the same name the engine asks for.
    g_vfs = *g_real;
    g_vfs.iVersion = 1; // the shim forwards only the version 1 calls below
    // Room for the shim state followed by the real file object, matching the layout xOpen builds.
    g_vfs.szOsFile = int(sizeof(ShimFile)) + g_real->szOsFile;
    g_vfs.pAppData = nullptr;
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    // Capture-less lambdas convert to the plain function pointers the struct needs. Each one only
    // reaches the real VFS through the global.
    g_vfs.xAccess = [](sqlite3_vfs *, const char *n, int f, int *r) { return g_real->xAccess(g_real, n, f, r); };
    g_vfs.xFullPathname = [](sqlite3_vfs *, const char *n, int sz, char *out) {
        return g_real->xFullPathname(g_real, n, sz, out);
    };
    g_vfs.xDlOpen = [](sqlite3_vfs *, const char *n) { return g_real->xDlOpen(g_real, n); };
    g_vfs.xDlError = [](sqlite3_vfs *, int n, char *m) { g_real->xDlError(g_real, n, m); };
    g_vfs.xDlSym = [](sqlite3_vfs *, void *h, const char *s) { return g_real->xDlSym(g_real, h, s); };
    g_vfs.xDlClose = [](sqlite3_vfs *, void *h) { g_real->xDlClose(g_real, h); };
    g_vfs.xRandomness = [](sqlite3_vfs *, int n, char *out) { return g_real->xRandomness(g_real, n, out); };
    g_vfs.xSleep = [](sqlite3_vfs *, int us) { return g_real->xSleep(g_real, us); };
    g_vfs.xCurrentTime = [](sqlite3_vfs *, double *t) { return g_real->xCurrentTime(g_real, t); };
    g_vfs.xGetLastError = [](sqlite3_vfs *, int n, char *m) { return g_real->xGetLastError(g_real, n, m); };
    // makeDflt = 1 puts the shim at the head of SQLite's VFS list, so a later find by the shared
    // name returns the shim and not the real VFS.
    sqlite3_vfs_register(&g_vfs, 1);
}

} // namespace

// Exit codes: 2 for bad arguments, 3 for a missing product, 1 for a DbError, 4 if a kill mode
// returns, 0 for a clean commit. A killed child has no exit code at all.
int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[2];
    if (mode == "commit")
        g_mode = Mode::Commit;
    else if (mode == "hold")
        g_mode = Mode::Hold;
    else if (mode == "kill-second-file")
        g_mode = Mode::KillSecondFile;
    else if (mode == "kill-before-super-delete")
        g_mode = Mode::KillBeforeSuperDelete;
    else if (mode == "kill-after-super-delete")
        g_mode = Mode::KillAfterSuperDelete;
    else
        return 2;
    // Must run before LocalEngine is built, so every file the engine opens goes through the shim.
    installShim();

    try {
        // The data folder must already hold Invs, idetail and Products with the fields written
        // below. A missing table or field surfaces as a DbError and exit code 1.
        LocalEngine engine(QString::fromLocal8Bit(argv[1]));
        Database db(&engine);
        Table inv(&db, QStringLiteral("Invs"));
        Table lines(&db, QStringLiteral("idetail"));
        Table prod(&db, QStringLiteral("Products"));
        inv.open();
        lines.open();
        // PCode is chosen before open so that gotoKey below searches by product code.
        prod.setIndexName(QStringLiteral("PCode"));
        prod.open();

        // One transaction over three table files. Committing it needs a super-journal, which is
        // what the kill points depend on.
        db.startTransaction();
        inv.append();
        inv.fieldByName(QStringLiteral("IvNum")).setAsString(QStringLiteral("A1001"));
        inv.fieldByName(QStringLiteral("IvTot")).setAsString(QStringLiteral("99.00"));
        inv.post();
        // 99 detail lines. Dtllineno is "A1001" plus a two-digit number; for example, i = 7 gives
        // "A100107".
        for (int i = 1; i <= 99; ++i) {
            lines.append();
            lines.fieldByName(QStringLiteral("DtlInvNum")).setAsString(QStringLiteral("A1001"));
            lines.fieldByName(QStringLiteral("Dtllineno"))
                .setAsString(QStringLiteral("A1001%1").arg(i, 2, 10, QLatin1Char('0')));
            lines.fieldByName(QStringLiteral("DtlQuan")).setAsString(QStringLiteral("1"));
            lines.post();
        }
        // Products P1 to P20 must exist. A missing one returns 3 with the transaction still open
        // and nothing committed.
        for (int i = 1; i <= 20; ++i) {
            prod.setKey();
            prod.fieldByName(QStringLiteral("ProdCode")).setAsString(QStringLiteral("P%1").arg(i));
            if (!prod.gotoKey())
                return 3;
            prod.edit();
            prod.fieldByName(QStringLiteral("ProdOnHand")).setAsString(QStringLiteral("90"));
            prod.post();
        }
        // Hold stops after every write but before commit, with the transaction open. The parent
        // reads READY and kills the child while it waits.
        if (g_mode == Mode::Hold) {
            std::printf("READY\n");
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        // In the three kill modes the process dies inside this call, so control comes back only in
        // commit mode.
        db.commit();
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Reaching this point in a kill mode means the kill point was never met.
    return g_mode == Mode::Commit ? 0 : 4;
}
