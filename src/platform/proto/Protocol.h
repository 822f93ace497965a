#pragma once
// The requests of the remote engine and how the server answers them (the frame format is in
// Wire.h, the keys in Keys.h, the encrypted stream in SecureStream.h).
//
// Conversation:
//   1. The client sends Hello (magic, protocol version, the alias it wants, the public key of a
//      key pair it made for this connection). An empty alias asks only for the server's
//      description: the server answers with its name and aliases and closes the connection. A
//      named alias the server does not serve, another protocol version or anything but Hello
//      first is answered with an error and the connection is closed. The answer brings the
//      server's long-lived public key (the one a workstation pins) and the public key of a key
//      pair the server made for this connection. Greeting and answer are the only frames in
//      clear: from there on both directions are the encrypted stream keyed from the three keys
//      and all the two frames said (SecureStream.h), so the login and every request and reply go
//      inside it: the long-lived key alone opens none of them.
//   2. The client logs in: Login carries, inside the encrypted stream, the
//      login id, the password (or the token of a login made before on this server) and the
//      workstation id. Until the login is granted a connection can do nothing else: its frames
//      may be at most MaxLoginFrameSize bytes, and greeting and login must be done within the
//      server's login time. A refused login is answered with the refusal (which of the login
//      dialog's messages applies) and the connection is closed. A password is checked after the
//      wait that earlier failures of its login id and address earned (server/LoginThrottle.h).
//   3. After the login the connection is one client of the server: it has one session of the
//      server's engine, acting for the user who logged in (platform/db/UserAccess.h: no password
//      hash leaves it; pwords and the no-password switch change, other users' rows of pwords are
//      locked, tables are emptied, packed and re-indexed only for a user with right 9), with its
//      record locks, transaction and open tables, which ends when the connection ends, however it
//      ends. Its requests are at most MaxRequestFrameSize bytes.
//   4. Each request gets exactly one reply, in request order. A fetch reply may come as
//      several frames: Status::Partial frames carry rows and a final Status::Ok frame carries
//      the rest.
//
// Pipelining: the client sends Begin, and inside a transaction the writes whose result it can
// work out itself (insert, update, delete, empty, lock, unlock), with the pipelined flag and
// does not wait for their replies; it reads them before the reply of its next ordinary request.
// A pipelined Begin that fails leaves the session as a transaction that failed (see below), so
// the writes sent behind it are refused and nothing is committed until the client rolls back.
// When a
// pipelined request fails inside a transaction, the server remembers it and refuses to commit
// that transaction, so a write that failed unseen can never be committed; the client reports
// the first such error from its next ordinary request. When the failure ended the server's
// transaction (the engine gave it up), the server still reports the session as in a
// transaction and refuses every further write, begin and commit until the client rolls back
// (or resets the session), so nothing the client meant for that transaction is committed on
// its own.
//
// Request and reply bodies (after the payload header):
//   Hello        -> magic:u32 version:u16 alias:str clientKey:bytes
//                <- version:u16 serverName:str aliases:strs publicKey:bytes oneTimeKey:bytes
//   Login        -> kind:u8 login:str secret:bytes workstation:str
//                   kind LoginWithPassword: secret is the password's UTF-8;
//                   kind LoginWithToken: secret is the token of an earlier login
//                <- refusal:u8 (db::LoginRefusal), and when it is 0: clientId:i64 token:bytes
//   Ping         (client)  -> ;  <- (empty)
//   Pong         (answer to a server ping; no reply)
//   ResetSession -> ; <- (empty)   ends the session (rollback, unlock) and starts a new one
//   OpenTable    -> table timeout:i32           <- TableDef
//   CloseTable   -> table                       <- (empty)
//   Fetch        -> FetchRequest                <- rows (count:u32 then rows; in chunks)
//                   a request that names fields ends with them (count:u32 i32...); its rows
//                   carry those values only, in the order named (count:u32 = that many)
//   Count        -> table filter filterTimeout:i32 timeout:i32   <- count:i64
//   ReadRecord   -> table id:i64 timeout:i32    <- optional row
//   Insert       -> table values:strs timeout:i32               <- row (pipelined: id:i64)
//   Update       -> table id:i64 values:strs timeout:i32        <- row (pipelined: empty)
//   UpdateFields -> table id:i64 fields:(count:u32 i32...) values:strs timeout:i32
//                   writes the named fields only (one value each)  <- row (pipelined: empty)
//   Delete       -> table id:i64 timeout:i32    <- (empty)
//   EmptyTable   -> table timeout:i32           <- (empty)
//   Lock/Unlock  -> table id:i64                <- (empty)
//   Begin        -> timeout:i32                 <- (empty)
//   Commit       -> timeout:i32 [transactionId:str]   <- (empty)
//                   with an id, the server stores it with the commit (per user, for a while)
//   CommitOutcome -> transactionId:str timeout:i32  <- u8: 1 committed, 0 not (and never will be),
//                   2 the server keeps no ids; asked on a new connection when a commit's reply was lost
//   Rollback     -> ;                           <- (empty)
//   DrawCounter  -> table timeout:i32           <- row
//   SetPassword  -> login:str password:str timeout:i32  <- (empty)
//   ClientCount  -> ;                           <- count:i32
//   StartPack    -> table                       <- task:i32
//   StartReindex -> table index:i32             <- task:i32
//   TaskStatus   -> task:i32                    <- TaskStatus
// An error reply (Status::Error) carries a DbError: kind:u8 message table name. A refusal for want of room (every
// place taken, the queue full or waited out, a password check whose turn did not come within the login time) is of
// kind Busy, the last kind: a build that knows no such kind reads it as a broken reply, a lost connection, which is
// what it made of these refusals before.

#include <QString>
#include <QtGlobal>

namespace qvn::proto {

inline constexpr quint32 HelloMagic = 0x51564E53; // "QVNS"
inline constexpr quint16 ProtocolVersion = 6;
// The alias under which a server serves its data folder.
inline const QString DefaultAlias = QStringLiteral("NWSTK");

enum class Op : quint8 {
    Hello = 1,
    Ping = 2,
    Pong = 3,
    ResetSession = 4,
    Login = 5,

    OpenTable = 10,
    CloseTable = 11,
    Fetch = 12,
    Count = 13,
    ReadRecord = 14,
    Insert = 15,
    Update = 16,
    Delete = 17,
    EmptyTable = 18,
    Lock = 19,
    Unlock = 20,
    UpdateFields = 21,

    Begin = 30,
    Commit = 31,
    Rollback = 32,
    CommitOutcome = 33,

    DrawCounter = 40,
    SetPassword = 41,

    ClientCount = 50,
    StartPack = 51,
    StartReindex = 52,
    TaskStatus = 53,

    // FetchMany -> count:u32 then count times a FetchRequest and its fields (count:u32, 0 for
    //              whole records, then i32 each)
    //           <- one frame per fetch in the order asked (Partial, the last one Ok), each
    //              count:u32 then that fetch's rows; at most MaxFetchManyRequests fetches of at
    //              most MaxFetchManyRows rows each
    FetchMany = 26,

    // AddToField -> table index:i32 key:strs field:i32 amount:str skipWhenTrue:(count:u32 i32...)
    //               tooLongMessage:str timeout:i32   (db::FieldAddition)
    //            <- (empty); sent pipelined inside a transaction like the other writes
    AddToField = 27,

    // InsertMany -> table count:u32 then count times values:strs, timeout:i32
    //            <- (empty); each record inserted as Insert inserts it (the same rights), all of them or none:
    //               inside a transaction a failure refuses its commit, outside one the request is a transaction
    //               of its own. Sent pipelined inside a transaction like the other writes.
    InsertMany = 60,
};

// Whether a request code names a request.
bool isKnownOp(quint8 code);
const char *opName(Op op);

enum class Status : quint8 {
    Ok = 0,
    Error = 1,
    Partial = 2, // more frames of the same reply follow
    Ping = 3,    // a ping from the server (id 0)
};

// Kinds of login.
inline constexpr quint8 LoginWithPassword = 0;
inline constexpr quint8 LoginWithToken = 1;

// Request flags.
inline constexpr quint8 FlagPipelined = 0x01;
// Reply flags.
inline constexpr quint8 FlagInTransaction = 0x01;

// The most fetches one FetchMany carries, and the most rows each of them may ask for (a larger
// read goes as a Fetch of its own, which pages).
inline constexpr int MaxFetchManyRequests = 256;
inline constexpr int MaxFetchManyRows = 64;

} // namespace qvn::proto
