// The fifteen tables of a company database: fields in table order with their widths, the
// indexes in their fixed positions (code selects some of them by number, and repair rebuilds
// them by number), the index each handle starts on and the request time-out.

#include "platform/db/Schema.h"

#include <initializer_list>
#include <utility>

namespace qvn::db {

namespace {

// Every table gets this same request time-out through table(), 10000 milliseconds.
constexpr int kTimeoutMs = 10000;

using Fields = std::initializer_list<std::pair<const char *, int>>;

// List order becomes the table's field order, which the key helpers and positional access such as
// PODetRec's f[4] rely on; every field starts as not required.
QList<FieldDef> makeFields(Fields list)
{
    QList<FieldDef> out;
    out.reserve(qsizetype(list.size()));
    for (const auto &[name, width] : list)
        out.append(FieldDef{QString::fromLatin1(name), width, false});
    return out;
}

// A new index has both flags off; Products' PCode switches them on afterwards by name.
IndexDef index(const char *name, QStringList keyFields)
{
    return IndexDef{QString::fromLatin1(name), std::move(keyFields), false, false};
}

// With no indexes given a table has none, and designIndex defaults to an empty name; only
// Customer, ITerms and pwords name one.
TableDef table(const char *name, QList<FieldDef> fields, QList<IndexDef> indexes = {}, const char *designIndex = "")
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.fields = std::move(fields);
    t.indexes = std::move(indexes);
    t.timeoutMs = kTimeoutMs;
    t.designIndex = QString::fromLatin1(designIndex);
    return t;
}

// Customer and Vendors share one layout; only the e-mail field's name differs.
QList<FieldDef> partyFields(const char *emailField)
{
    // The email field sits seventeenth among the 28 fields, between CustPh2 and CNotes, in both
    // party tables.
    return makeFields({
        {"CustNo", 8},    {"CustName", 40}, {"CShortName", 10}, {"CType", 25},      {"MLSC", 15},     {"CPayTerms", 35},
        {"CustAdd1", 40}, {"CustAdd2", 40}, {"CustAdd3", 40},   {"CustAdd4", 40},   {"CustShp1", 40}, {"CustShp2", 40},
        {"CustShp3", 40}, {"CustShp4", 40}, {"CustPh1", 25},    {"CustPh2", 25},    {emailField, 50}, {"CNotes", 240},
        {"CTaxed", 1},    {"CCreditL", 10}, {"CCredHold", 1},   {"CE1", 1},         {"CE2", 1},       {"CustBal", 10},
        {"CAgeCur", 10},  {"CAge3060", 10}, {"CAge6090", 10},   {"CAgeOver90", 10},
    });
}

// Invoice headers and purchase order headers share their first 35 fields.
QList<FieldDef> documentHeaderFields()
{
    // PORec appends five fields after these, giving it 40 fields; Invs uses the 35 alone.
    return makeFields({
        {"IvNum", 10},    {"IvTran", 1},      {"IvType", 1},    {"IvCompNum", 1},  {"IvDate", 10},     {"IvMM", 2},
        {"IvDD", 2},      {"IvYY", 4},        {"IvSortDt", 10}, {"IvCustNo", 8},   {"IvSName", 10},    {"iulogin", 5},
        {"IvNotes", 80},  {"IvStmtNote", 35}, {"IvTerms", 35},  {"IvSKey", 8},     {"IvNet", 10},      {"IvTax", 10},
        {"IvTot", 10},    {"IvPaid", 10},     {"IvBalDue", 10}, {"IvTaxRt", 6},    {"IvPdDate", 10},   {"IvPostFlg", 1},
        {"iagedays", 6},  {"IvShip1", 40},    {"IvShip2", 40},  {"IvShip3", 40},   {"IvShip4", 40},    {"IvPrinted", 1},
        {"IvEMDate", 10}, {"IvRepeatDys", 5}, {"Ivrtype", 1},   {"IvRCreated", 5}, {"IvRNextDue", 10},
    });
}

// Tables are appended in the order companySchema returns them, fifteen in all; companyTable gives
// the first whose name matches.
QList<TableDef> buildSchema()
{
    QList<TableDef> s;

    {
        // With trimming and case folding, " ab" and "AB" give the keys "ab" and "AB", which
        // compare equal, so the unique index treats them as one code.
        IndexDef pcode = index("PCode", {"ProdCode"});
        pcode.unique = true; // product codes are unique ignoring case and surrounding blanks
        pcode.trimBlanks = true;
        s.append(
            table("Products",
                  makeFields({
                      {"ProdCode", 20},   {"ProdDesc", 250},  {"PPODesc", 250}, {"ProdTaxed", 1},   {"PPOTaxed", 1},
                      {"PNoStock", 1},    {"PNoDeplet", 1},   {"PHoldSale", 1}, {"ProdSell", 10},   {"PListPr", 10},
                      {"PCost", 10},      {"PPriceTyp", 1},   {"PrPct", 10},    {"PUMethod", 1},    {"PBatchNo", 1},
                      {"ProdOnHand", 10}, {"PMaxQuan", 10},   {"PMinQuan", 10}, {"PTarQuan", 10},   {"PLoc", 20},
                      {"PKeyCd", 10},     {"PPrefVend", 20},  {"Pwgt", 10},     {"ProdNotes", 225}, {"ProdAdded", 10},
                      {"ProdModi", 10},   {"LastOldPrc", 10}, {"PriceChg", 10},
                  }),
                  {pcode}));
    }

    // Customer: index 1 is selected by its number, so custno must stay first.
    s.append(table("Customer", partyFields("CEMailAdd"), {index("custno", {"CustNo"}), index("cname", {"CustName"})},
                   "cname"));

    // These widths bound the values CompanyInit writes: CAG1 (3) holds "30", CAGT1 (10) holds
    // "0-30 Days" (9 characters), and DCTaxRate (6) holds "0.00". Global has no index.
    s.append(table(
        "Global",
        makeFields({
            {"DCName", 35},     {"DCAdd1", 40},        {"DCAdd2", 40},        {"DCAdd3", 40},      {"DCAdd4", 40},
            {"DCPhone", 40}, // the company options dialog saves 40 characters
            {"DCSM1", 78},      {"DCSM2", 78},         {"DCSM3", 78},         {"DCSM4", 78},       {"CAG1", 3},
            {"CAG2", 3},        {"CAG3", 3},           {"CAGT1", 10},         {"CAGT2", 10},       {"CAGT3", 10},
            {"DCDispDate", 1},  {"DCNum", 1},          {"DCTaxRate", 6},      {"DCCalcTax", 1},    {"DCTaxHead", 10},
            {"dcdefterms", 35}, {"TcCopyCustAdd", 1},  {"TcCopyVendAdd", 1},  {"TCBCType", 1},     {"TcBConInv", 1},
            {"TcBConPO", 1},    {"TcBCInvNos", 1},     {"TcBCPONos", 1},      {"TcBConLbls", 1},   {"CurrSymbol", 3},
            {"TPOSAdd1", 40},   {"TPOSAdd2", 40},      {"TPOSAdd3", 40},      {"TPOSAdd4", 40},    {"TcPOMsg1", 78},
            {"TcPOMsg2", 78},   {"TcPOMsg3", 78},      {"TcPOMsg4", 78},      {"DcLReoccrD", 10},  {"lastaging", 10},
            {"dcprininv", 1},   {"TcLstPriceChg", 10}, {"TcLstBchStmnt", 10}, {"TCLstIntRun", 10}, {"TCIntrAge", 1},
            {"TCIntMRate", 5},  {"TCMinIntCg", 4},     {"TCMrkIvPrn", 1},     {"TCDfIntTrm", 35},
        })));

    // Index numbers run 1 to 6 in this list: ino is 1 and iKey is 6.
    s.append(table("Invs", documentHeaderFields(),
                   {index("ino", {"IvNum"}), index("idate", {"IvSortDt"}), index("custn", {"IvCustNo"}),
                    index("ipaid", {"IvPdDate"}), index("itran", {"IvTran"}), index("iKey", {"IvSKey"})}));

    // dtlline, keyed on Dtllineno, is index 1; DtlInvNo on the invoice number is 2.
    s.append(table("idetail",
                   makeFields({
                       {"DtlInvNum", 10},
                       {"Dtllineno", 12},
                       {"DtlDate", 10},
                       {"DtlCustNo", 8},
                       {"DtlSName", 10},
                       {"DtlType", 1},
                       {"DtlPCode", 20},
                       {"DtlQuan", 10},
                       {"DtlDesc", 250},
                       {"DtlUnitPr", 10},
                       {"DtlTaxed", 1},
                       {"DtlExtend", 10},
                       {"DtlPCost", 10},
                       {"DtlPLoc", 1},
                       {"DtlCoNum", 3},
                   }),
                   {index("dtlline", {"Dtllineno"}), index("DtlInvNo", {"DtlInvNum"}), index("dtldt", {"DtlDate"})}));

    // ITerms holds one 35-character term per record, the same width as the header's IvTerms field.
    s.append(table("ITerms", makeFields({{"term", 35}}), {index("ts", {"term"})}, "ts"));

    // plword holds a salted hash string, never the clear password.
    s.append(table("pwords",
                   makeFields({
                       {"plogin", 5},
                       {"pname", 50},
                       {"plword", 128},
                       {"UID", 1},
                       {"plevel", 25},
                       {"plogged", 1},
                       {"sid", 11},
                       {"compname", 99},
                   }),
                   {index("plog", {"plogin"})}, "plog"));

    // A single 10-character field holds the counter, enough for the four-digit seed "1000";
    // counter tables have no index.
    s.append(table("icounter", makeFields({{"nxtnum", 10}})));

    {
        // Purchase orders reuse the invoice header names, so a PO number lives in IvNum and its
        // vendor number in IvCustNo.
        QList<FieldDef> f = documentHeaderFields();
        f += makeFields({
            {"PODateReq", 10},
            {"PORecDt", 10},
            {"POAutoRec", 1},
            {"POSig1", 75},
            {"POSig2", 75},
        });
        // Here iKey is index 4, whereas it is index 6 in Invs, so code choosing an index by number
        // must use each table's own numbering.
        s.append(table("PORec", std::move(f),
                       {index("ponum", {"IvNum"}), index("podate", {"IvSortDt"}), index("vennum", {"IvCustNo"}),
                        index("iKey", {"IvSKey"}), index("ReqDate", {"PODateReq"}), index("recdate", {"PORecDt"})}));
    }

    {
        // The order of these fields is fixed.
        QList<FieldDef> f = makeFields({
            {"DtlType", 1},     {"DtlSTran", 1},    {"DtlStkCd", 1},   {"DtlCoNum", 5},   {"DtlPONum", 10},
            {"DtlDate", 10},    {"DtlPCode", 20},   {"DtlVendNo", 8},  {"DTLSName", 10},  {"DtlRecd", 1},
            {"DtlRecDate", 10}, {"DtlRecQuan", 10}, {"DtlRecNum", 10}, {"DtlSerial", 40}, {"DtlIndexLine", 20},
            {"DtlEx1", 1},      {"DtlEx2", 1},      {"DtlEx3", 1},     {"DtlEx4", 10},    {"DtlEx5", 2},
            {"DtlEx6", 1},      {"DtlEx7", 10},     {"DtlEx8", 5},     {"DtlEx9", 10},    {"DtlDesc2", 250},
            {"DtlLineTyp", 1},  {"DtlDisc1", 5},    {"DtlDisc2", 5},   {"DtlQuan", 10},   {"DtlUnitPr", 10},
            {"DtlTaxFlag", 1},  {"DtlExtend", 10},
        });
        // A row without its PO number would belong to no purchase order.
        f[4].required = true;
        // f[4] above is DtlPONum (DtlType, DtlSTran, DtlStkCd and DtlCoNum come before it).
        // reccontrol keys on three fields and compares them in order: PO number, then product
        // code, then type.
        s.append(table("PODetRec", std::move(f),
                       {index("dtlidx", {"DtlIndexLine"}), index("DtlInvNo", {"DtlPONum"}),
                        index("detaildate", {"DtlDate"}), index("reccontrol", {"DtlPONum", "DtlPCode", "DtlType"}),
                        index("recnumber", {"DtlRecNum"}), index("recvdate", {"DtlRecDate"})}));
    }

    // Vendors: the vendor editor selects vname by number 1 and vnum by number 2.
    s.append(table("Vendors", partyFields("VEmailAdd"), {index("vname", {"CustName"}), index("vnum", {"CustNo"})}));

    // These four counters, with icounter, are the tables CompanyInit seeds; their field names must
    // match the ones it writes.
    s.append(table("ccounter", makeFields({{"Ncnum", 10}})));
    s.append(table("POCounter", makeFields({{"pnumber", 10}})));
    s.append(table("RecvTbl", makeFields({{"NRecNo", 10}})));
    s.append(table("VenCount", makeFields({{"nvnum", 10}})));

    return s;
}

} // namespace

// Built on the first call and kept for the life of the program, so the reference, and the pointers
// companyTable returns into it, stay valid.
const QList<TableDef> &companySchema()
{
    static const QList<TableDef> schema = buildSchema();
    return schema;
}

// The name is matched without regard to case; the result is nullptr when no table of the schema
// has that name.
const TableDef *companyTable(const QString &name)
{
    for (const TableDef &t : companySchema())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace qvn::db
