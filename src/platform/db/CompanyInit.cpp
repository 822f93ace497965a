/*
 * Builds, without touching any engine, the records a new company starts with: the Global options
 * record, the five counter records sharing one seed, and the ADMIN login. The admin password is
 * trimmed, length-checked, and made at random when empty, and only its hash goes into the record.
 * Records are appended in a fixed order, which the creator keeps.
 */
#include "platform/db/CompanyInit.h"

#include "platform/db/PasswordHash.h"

#include <stdexcept>
#include <utility>

namespace qvn::db {

namespace {

const QString kCounterSeed = QString::fromLatin1(kCounterSeedValue);

InitialRecord record(const QString &table, QList<QPair<QString, QString>> fields)
{
    return InitialRecord{table, std::move(fields)};
}

QPair<QString, QString> field(const char *name, const QString &value)
{
    return {QString::fromLatin1(name), value};
}

QPair<QString, QString> field(const char *name, const char *value)
{
    return {QString::fromLatin1(name), QString::fromLatin1(value)};
}

// DCName is listed only for a non-empty name; otherwise it starts as empty text like every
// unlisted field.
InitialRecord globalRecord(const QString &companyName)
{
    QList<QPair<QString, QString>> f;
    if (!companyName.isEmpty())
        f.append(field("DCName", companyName));
    f += {
        // Empty aging limits would stop the aging pass at every login.
        field("CAG1", "30"),
        field("CAG2", "60"),
        field("CAG3", "90"),
        field("CAGT1", "0-30 Days"),
        field("CAGT2", "31-60 Days"),
        field("CAGT3", "61-90 Days"),
        field("DCDispDate", "M"),
        field("DCNum", "N"),
        field("DCTaxRate", "0.00"),
        field("DCCalcTax", "Y"),
        field("TcCopyCustAdd", "N"),
        field("TcCopyVendAdd", "N"),
        field("TCBCType", "C"),
        field("TcBConInv", "N"),
        field("TcBConPO", "N"),
        field("TcBCInvNos", "N"),
        field("TcBCPONos", "N"),
        field("TcBConLbls", "N"),
        // Passwords are asked at login; anything else would let anyone in under any login id.
        field("dcprininv", "N"),
        field("TCMrkIvPrn", "N"),
    };
    return record(QStringLiteral("Global"), std::move(f));
}

} // namespace

CompanyInitContent companyInitialContent(const CompanyInitOptions &options)
{
    CompanyInitContent content;

    // Trimming comes before the length check, so surrounding blanks never count: "  secret  " (10
    // characters) becomes "secret" (6).
    QString password = options.adminPassword.trimmed();
    if (password.size() > kMaxLoginPasswordLength)
        throw std::invalid_argument("The administrator password is longer than the login accepts (20 characters).");
    // generatedPassword is set only in this branch, so a password the caller supplied is never
    // handed back.
    if (password.isEmpty()) {
        password = randomPassword(12);
        content.generatedPassword = password;
    }

    // Global comes first, then icounter, ccounter, POCounter, RecvTbl and VenCount, each seeded
    // with kCounterSeed, then pwords; hashPassword throwing ends the call with no content
    // returned.
    content.records.append(globalRecord(options.companyName));
    content.records.append(record(QStringLiteral("icounter"), {field("nxtnum", kCounterSeed)}));
    content.records.append(record(QStringLiteral("ccounter"), {field("Ncnum", kCounterSeed)}));
    content.records.append(record(QStringLiteral("POCounter"), {field("pnumber", kCounterSeed)}));
    content.records.append(record(QStringLiteral("RecvTbl"), {field("NRecNo", kCounterSeed)}));
    content.records.append(record(QStringLiteral("VenCount"), {field("nvnum", kCounterSeed)}));
    content.records.append(record(QStringLiteral("pwords"), {
                                                                field("plogin", "ADMIN"),
                                                                field("pname", "System Administrator"),
                                                                field("plword", hashPassword(password)),
                                                                field("UID", "A"),
                                                                field("plevel", "123456789"),
                                                                field("plogged", "N"),
                                                                field("sid", "0"),
                                                            }));
    return content;
}

} // namespace qvn::db
