#include "store/schema.h"

#include <QSqlDatabase>
#include <algorithm>

#include "store/db.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace store {

namespace schema {
namespace {

constexpr Kind D = Kind::DateTime;

// Bill line items and their history share one layout.
QList<Column> lineItemColumns() {
  return {{"fid", Kind::Identity},
          {"fxfdid"},
          {"froomname"},
          {"fygid"},
          {"fygname"},
          {"fspid"},
          {"fspname"},
          {"fjg"},
          {"fcount"},
          {"fxfje"},
          {"ftotal"},
          {"fld"},
          {"fsdstate"},
          {"fsex"},
          {"fddtime", D},
          {"fdatetime", D},
          {"fedatetime", D},
          {"fxdid"},
          {"ftxygid"},
          {"fstate"},
          {"fnote"},
          {"fxfnote"},
          {"fcz"},
          {"fcz1"},
          {"fcz2"}};
}

QList<Column> billColumns() {
  return {{"fid", Kind::Identity}, {"fxfdid"},  {"froomname"}, {"fstate"},
          {"fdatetime", D},        {"fkduser"}, {"ffkh"},      {"frs"},
          {"fcleanygid"}};
}

struct Index {
  const char* name;
  const char* table;
  const char* columns;
};

const QList<Index>& indexes() {
  static const QList<Index> list = {
      // The replay lookup reads at most the one earlier exchange of the same request.
      {"ix_cmdata_request", "zy_cmdata", "fip, fjsdigest, fdatetime"},
      // The status line's "datagrams today" counts a day's rows, not a year's.
      {"ix_cmdata_time", "zy_cmdata", "fdatetime"},
      {"ix_xfclient_tech", "zy_xfclient", "fygid, fsdstate"},
      {"ix_xfclient_room", "zy_xfclient", "froomname, fxfdid"},
      {"ix_xfclient_state", "zy_xfclient", "fsdstate, fedatetime"},
      {"ix_xfmain_room", "zy_xfmain", "froomname, fstate"},
      {"ix_room_fh", "zy_room", "fh"},
      {"ix_room_name", "zy_room", "froomname"},
      {"ix_yg_id", "zy_yg", "fygid"},
      {"ix_yg_card", "zy_yg", "fgkh"},
      {"ix_login_card", "zy_login", "fgkh"},
      {"ix_sp_id", "zy_sp", "fspid"},
      {"ix_jssdtype", "zy_jssdtype", "fksdtype, fygid"},
      {"ix_yycmd_flage", "zy_yycmd", "flage"},
      {"ix_sms_pick", "sms_mess", "fstate, fdatetime"},
      {"ix_sms_time", "sms_mess", "fdatetime"},
      // The import's duplicate test looks up every pasted number.
      {"ix_sms_phone", "sms_mess", "fphone"},
      // What the commands search the tables that grow all year by.
      {"ix_xfclient_bill", "zy_xfclient", "fxfdid"},
      {"ix_xfclienthis_bill", "zy_xfclienthis", "fxfdid"},
      {"ix_xfclienthis_room", "zy_xfclienthis", "froomname, fsdstate"},
      {"ix_xfclienthis_ordered", "zy_xfclienthis", "fddtime"},
      {"ix_xfmain_bill", "zy_xfmain", "fxfdid"},
      {"ix_xfmain_card", "zy_xfmain", "ffkh, fstate"},
      // A room's latest bill (cleaning) without sorting the room's year of bills.
      {"ix_xfmain_room_time", "zy_xfmain", "froomname, fdatetime"},
      {"ix_xfmainhis_bill", "zy_xfmainhis", "fxfdid"},
      {"ix_jshuiyy_room", "zy_jshuiyy", "froomname, fstate"},
      {"ix_jshuiyy_state", "zy_jshuiyy", "fstate"},
      // fstate too: confirming a pair's calls passes over the ones confirmed before without reading them.
      {"ix_jsyy_room", "zy_jsyy", "froomname, fygid, fstate"},
      {"ix_jsyy_tech", "zy_jsyy", "fygid"},
      {"ix_zzjz_bill", "zy_zzjz", "fxfdid"},
      {"ix_hyjzyz_bill", "zy_hyjzyz", "fxfdid"},
      {"ix_cleanyy_room", "zy_cleanyy", "froomname, fstate"},
      {"ix_lzqq_state", "zy_lzqq", "fstate"},
  };
  return list;
}

const char* kViewJsld =
    "select y.fygid, y.fygname, j.fksdtype, y.fxb, y.fstate, y.fsdtime "
    "from zy_yg y join zy_jssdtype j on j.fygid = y.fygid where y.fdept = {technician}";

// flzs ranks like flzcount + fjl; fxh as a number so position 10 follows 9.
const char* kViewJsldcountSqlite =
    "select y.fygid, y.fygname, j.fksdtype, y.fxb, y.fstate, y.fsdtime, "
    "coalesce(cast(y.flzcount as integer), 0) + coalesce(cast(y.fjl as integer), 0) as flzs, "
    "coalesce(cast(y.fxh as integer), 0) as fxh "
    "from zy_yg y join zy_jssdtype j on j.fygid = y.fygid where y.fdept = {technician}";

// A whole number (sign allowed) as int, anything else as 0; SQL Server 2008 has no try_cast.
QString serverWholeNumber(const QString& column) {
  return QStringLiteral(
             "case when %1 not like '%[^0-9]%' and len(%1) between 1 and 9 then cast(%1 as int) "
             "when %1 like '-%' and substring(%1, 2, 20) not like '%[^0-9]%' and len(%1) between 2 and 10 "
             "then cast(%1 as int) else 0 end")
      .arg(column);
}

QString viewJsldcountServer() {
  return QStringLiteral(
             "select y.fygid, y.fygname, j.fksdtype, y.fxb, y.fstate, y.fsdtime, "
             "%1 + %2 as flzs, %3 as fxh "
             "from zy_yg y join zy_jssdtype j on j.fygid = y.fygid where y.fdept = {technician}")
      .arg(serverWholeNumber(QStringLiteral("y.flzcount")), serverWholeNumber(QStringLiteral("y.fjl")),
           serverWholeNumber(QStringLiteral("y.fxh")));
}

// A rotation turn is a line item taken by rotation today, open or already in history.
const char* kJslzcountSqlite =
    "update zy_yg set flzcount = ("
    " select count(*) from (select fygid, fld, fddtime from zy_xfclient"
    "  union all select fygid, fld, fddtime from zy_xfclienthis) x"
    " where x.fygid = zy_yg.fygid and x.fld = {rotation} and date(x.fddtime) = date(getdate()))"
    " where fdept = {technician}";

const char* kJslzcountServer =
    "update zy_yg set flzcount = cast(("
    " select count(*) from (select fygid, fld, fddtime from zy_xfclient"
    "  union all select fygid, fld, fddtime from zy_xfclienthis) x"
    " where x.fygid = zy_yg.fygid and x.fld = {rotation}"
    " and cast(x.fddtime as date) = cast(getdate() as date)) as nvarchar(20))"
    " where fdept = {technician}";

// The state words the view and procedure texts compare with; N'' on SQL Server keeps them Unicode.
QString withWords(const QString& sql, bool server) {
  const QString quote = server ? QStringLiteral("N'") : QStringLiteral("'");
  return QString(sql)
      .replace(QStringLiteral("{technician}"), quote + department::kTechnician + QLatin1Char('\''))
      .replace(QStringLiteral("{rotation}"), quote + order_kind::kRotation + QLatin1Char('\''));
}

QString sqliteType(Kind k) {
  switch (k) {
    case Kind::DateTime: return QStringLiteral("datetime");
    case Kind::Count: return QStringLiteral("integer default 0");
    case Kind::Identity: return QStringLiteral("integer primary key autoincrement");
    case Kind::Text: break;
  }
  return QStringLiteral("text");
}

QString serverType(const char* table, const Column& c) {
  switch (c.kind) {
    case Kind::DateTime: return QStringLiteral("datetime null");
    case Kind::Count: return QStringLiteral("int null default 0");
    case Kind::Identity: return QStringLiteral("int identity(1,1) primary key");
    case Kind::Text: break;
  }
  const QString t = QString::fromLatin1(table), n = QString::fromLatin1(c.name);
  const bool longText = n == QLatin1String("fjscode") || n == QLatin1String("ffscode") || n == QLatin1String("fmess") ||
                        n == QLatin1String("ftext") || n == QLatin1String("fcmd");
  Q_UNUSED(t);
  return longText ? QStringLiteral("nvarchar(4000) null") : QStringLiteral("nvarchar(200) null");
}

// Column definitions of the table: the listed ones, then columns of an older table that are not
// listed (the front desk may have its own), with their old types.
QString columnList(const Table& t, const QList<Row>& existing) {
  QStringList cols, listed;
  for (const Column& c : t.columns) {
    cols << QString::fromLatin1(c.name) + QLatin1Char(' ') + sqliteType(c.kind);
    listed << QString::fromLatin1(c.name);
  }
  for (const Row& r : existing)
    if (!listed.contains(r.value(0).toLower()))
      cols << r.value(0) + QLatin1Char(' ') + (r.value(1).isEmpty() ? QStringLiteral("text") : r.value(1));
  return cols.join(QStringLiteral(", "));
}

// SQLite adds neither a row identity nor a looser constraint with ALTER: the table is made again.
bool needsRebuild(const Table& t, const QList<Row>& existing) {
  for (const Column& c : t.columns) {
    const QString col = QString::fromLatin1(c.name);
    const auto it =
        std::find_if(existing.begin(), existing.end(), [&](const Row& r) { return r.value(0).toLower() == col; });
    if (c.kind == Kind::Identity && (it == existing.end() || it->value(3) != QLatin1String("1"))) return true;
    if (c.kind == Kind::Count && it != existing.end() && it->value(2) == QLatin1String("1")) return true;
  }
  return false;
}

// Makes the table again with its listed layout and copies every row, in their order, in one
// transaction; rows without an identity get one from the database.
void rebuild(Db& db, const Table& t, const QList<Row>& existing) {
  const QString name = QString::fromLatin1(t.name);
  const QString old = name + QStringLiteral("_before_rebuild");
  QStringList copied;
  for (const Row& r : existing) copied << r.value(0);
  const QString columns = copied.join(QStringLiteral(", "));
  QSqlDatabase& c = db.connection();
  if (!c.transaction()) throw DbError(QStringLiteral("cannot begin the rebuild of %1").arg(name));
  try {
    db.exec(QStringLiteral("alter table %1 rename to %2").arg(name, old));
    db.exec(QStringLiteral("create table %1 (%2)").arg(name, columnList(t, existing)));
    db.exec(QStringLiteral("insert into %1 (%2) select %2 from %3 order by rowid").arg(name, columns, old));
    db.exec(QStringLiteral("drop table %1").arg(old));
    if (!c.commit()) throw DbError(QStringLiteral("cannot commit the rebuild of %1").arg(name));
  } catch (...) {
    c.rollback();
    throw;
  }
}

}  // namespace

const QList<Table>& tables() {
  static const QList<Table> list = {
      // the parlour's settings row: rotation rule, shift swap, shop code, head-office link, business day
      {"zy_dm",
       {{"fid", Kind::Identity},
        {"flzgz"},
        {"fautolz"},
        {"fczpb"},
        {"fdm"},
        {"fzd"},
        {"fkfsb"},
        {"fhxm"},
        {"fhjxd"},
        {"fbtime", D},
        {"fetime", D}}},
      // where the head office's database is (server, database, user, password)
      {"zy_dtsset", {{"fid", Kind::Identity}, {"fip"}, {"fdatabase"}, {"fuser"}, {"fpwd"}}},
      // the last bill number given out, as digit text
      {"zy_maxxfd", {{"fid", Kind::Identity}, {"fmaxxfdid"}}},
      // registered program builds: file name, creation and last-write time of the current build
      {"zy_patchwell", {{"fid", Kind::Identity}, {"fappname"}, {"fcreatetime", D}, {"fchangetime", D}}},
      // rooms: code at the head of the terminal's datagrams, terminal address, state, service flag
      {"zy_room", {{"fid", Kind::Identity}, {"fh"}, {"froomname"}, {"fstate"}, {"ffzstate"}, {"fip"}, {"flc"}}},
      // items charged automatically when the room is opened
      {"zy_roomxf", {{"fid", Kind::Identity}, {"froomname"}, {"fspname"}}},
      // the valid room cards
      {"zy_cardset", {{"fid", Kind::Identity}, {"fcardid"}}},
      // exchange record of the terminal protocol: request, reply, address, time, sent or failed
      {"zy_cmdata",
       {{"fid", Kind::Identity}, {"fjscode"}, {"fjsdigest"}, {"ffscode"}, {"fip"}, {"fdatetime", D}, {"fstate"}}},
      // queued server-to-terminal commands: room, command text, queue time, sent flag
      {"zy_yycmd", {{"fid", Kind::Identity}, {"fh"}, {"fcmd"}, {"fdatetime", D}, {"flage"}}},
      // open bills
      {"zy_xfmain", billColumns()},
      // settled bills (history), same columns
      {"zy_xfmainhis", billColumns()},
      // bill-to-room link of every open room, one row per open bill
      {"zy_xfdroombed", {{"fid", Kind::Identity}, {"fxfdid"}, {"froomname"}}},
      // line items of open bills: item, technician, times, reminder flags
      {"zy_xfclient", lineItemColumns()},
      // line items of settled bills (history), same columns
      {"zy_xfclienthis", lineItemColumns()},
      // exception log: one row per changed service item
      {"zy_yccz",
       {{"fid", Kind::Identity},
        {"fxfdid"},
        {"froomname"},
        {"fspname"},
        {"fygid"},
        {"fygname"},
        {"fyy"},
        {"fuser"},
        {"fddtime", D},
        {"fdatetime", D},
        {"fsqr"},
        {"fnote"}}},
      // employees: number, name, card, department, state, rotation counters
      {"zy_yg",
       {{"fid", Kind::Identity},
        {"fygid"},
        {"fygname"},
        {"fgkh"},
        {"fdept"},
        {"fxb"},
        {"fstate"},
        {"fsdtime", D},
        {"flztime", D},
        {"flzcount"},
        {"fjl"},
        {"fxh"},
        {"fbc"},
        {"fdb"},
        {"fzw"},
        {"fyy"}}},
      // login users: permission card number and user id
      {"zy_login", {{"fid", Kind::Identity}, {"fgkh"}, {"fuser"}}},
      // technician skills: the service item names a technician can serve
      {"zy_jssdtype", {{"fid", Kind::Identity}, {"fygid"}, {"fksdtype"}}},
      // technicians rotation never picks for a room; cleared when the room is opened or cleaned
      {"zy_hjs", {{"fid", Kind::Identity}, {"froomname"}, {"fygid"}}},
      // technician reservations
      {"zy_yyxx", {{"fid", Kind::Identity}, {"fygid"}}},
      // scratch list of the shift swap
      {"zy_jspb", {{"fid", Kind::Identity}, {"fygid"}, {"fygname"}, {"fpb"}}},
      // the gateway's own: each day's shift swap (day, daily or periodic, the fdate it set, when),
      // written with the swap so that a restart never swaps twice in one day
      {"zy_shiftswap", {{"fid", Kind::Identity}, {"fday", D}, {"fkind"}, {"fdate", D}, {"fdatetime", D}}},
      // service items: code (three characters on terminals), name, durations, prices
      {"zy_sp",
       {{"fid", Kind::Identity},
        {"fspid"},
        {"fspname"},
        {"fsptype"},
        {"ftimelong"},
        {"fjztimelong"},
        {"fjg"},
        {"fdzjg"},
        {"fjzjg"},
        {"ffjfw"},
        {"fzsdw"}}},
      // goods: id, name, price, category, offered on the terminals' menu
      {"zy_spxf", {{"fid", Kind::Identity}, {"fspid"}, {"fspname"}, {"fjg"}, {"fsptype"}, {"fxz"}}},
      // technician calls to announce, confirmed by a clock-in or an order
      {"zy_jsyy",
       {{"fid", Kind::Identity},
        {"froomname"},
        {"fygid"},
        {"fygname"},
        {"fspname"},
        {"ftext"},
        {"fdatetime", D},
        {"fstate"},
        {"fpfstate"}}},
      // service-desk announcements and requests from the rooms
      {"zy_jshuiyy",
       {{"fid", Kind::Identity},
        {"froomname"},
        {"fsender"},
        {"fshuiname"},
        {"fcount"},
        {"fxdid"},
        {"ftext"},
        {"fdatetime", D},
        {"fedatetime", D},
        {"fprint"},
        {"fuser"},
        {"fstate"}}},
      // queued rotation requests: female and male counts asked and already sent
      {"zy_lzqq",
       {{"fid", Kind::Identity},
        {"froomname"},
        {"fxfdid"},
        {"fspid"},
        {"fspname"},
        {"fnvjs"},
        {"fnanjs"},
        {"fpnvjs"},
        {"fpnanjs"},
        {"fstate"},
        {"fdatetime", D},
        {"fuser"}}},
      // rotation texts to announce
      {"zy_lzqqyy", {{"fid", Kind::Identity}, {"ftext"}, {"fdatetime", D}, {"fpfstate"}}},
      // cleaning requests: requester, cleaner, times, confirmed and announced flags
      {"zy_cleanyy",
       {{"fid", Kind::Identity},
        {"froomname"},
        {"fsygid"},
        {"fsygname"},
        {"frygid"},
        {"frygname"},
        {"fbdatetime", D},
        {"fedatetime", D},
        {"ftext"},
        {"fstate"},
        {"fpfstate"}}},
      // members: card id, card number, password, balance
      {"zy_hyxx",
       {{"fid", Kind::Identity},
        {"fhyid"},
        {"fcardid"},
        {"fpwd"},
        {"fhyname"},
        {"fhytype"},
        {"fphone"},
        {"fye"},
        {"fmd"},
        {"fhybid"}}},
      // checkout requests for the front desk (verification or password checkout)
      {"zy_zzjz",
       {{"fid", Kind::Identity},
        {"fxfdid"},
        {"froomname"},
        {"fhyid"},
        {"fyzm"},
        {"fjzstate"},
        {"fuser"},
        {"fjztype"},
        {"fdatetime", D}}},
      // checkout verification records: bill, member, code
      {"zy_hyjzyz", {{"fid", Kind::Identity}, {"fxfdid"}, {"fhyid"}, {"fyzm"}}},
      // wrong checkout codes entered for a bill since its latest code was sent; five void that code
      {"zy_yzcw", {{"fid", Kind::Identity}, {"fxfdid"}, {"fcount", Kind::Count}}},
      // outgoing text messages: the send queue and its results
      {"sms_mess",
       {{"fid", Kind::Identity},
        {"fname"},
        {"fphone"},
        {"fmess"},
        {"fstate"},
        {"fcount", Kind::Count},
        {"fdatetime", D},
        {"ftype"},
        {"fadg"},
        // the sender that holds a waiting row while it sends it, and until when (the database's clock)
        {"flease_owner"},
        {"flease_until", D}}},
      // received text messages (listed only)
      {"sms_getmess", {{"fid", Kind::Identity}, {"fphone"}, {"fmess"}, {"fdatetime", D}}},
      // message types offered at the desk
      {"sms_ptype", {{"fid", Kind::Identity}, {"ftype"}}},
      // amount per payment kind for the business day
      {"zy_yehz", {{"fid", Kind::Identity}, {"ftype"}, {"fje"}}},
      // quantity and amount per item sold in the business day
      {"zy_yehzfwhz", {{"fid", Kind::Identity}, {"fspname"}, {"fcount"}, {"fssje"}}},
      // report scratch table: quantity and amount per item
      {"zy_yymessage", {{"fid", Kind::Identity}, {"fspname"}, {"fcount"}, {"fssje"}}},
  };
  return list;
}

void create(Db& db) {
  db.setProcedureStandIns(&sqliteProcedure);
  Db::SqliteOnly own(db);
  // The views are made again below; a table rebuilt meanwhile must not drag them along.
  db.exec(QStringLiteral("drop view if exists Vzy_jsld"));
  db.exec(QStringLiteral("drop view if exists Vzy_jsldcount"));
  for (const Table& t : tables()) {
    const QString name = QString::fromLatin1(t.name);
    const QList<Row> existing =
        db.rows(QStringLiteral("select name, type, \"notnull\", pk from pragma_table_info(?)"), {name});
    if (existing.isEmpty()) {
      db.exec(QStringLiteral("create table %1 (%2)").arg(name, columnList(t, {})));
      continue;
    }
    if (needsRebuild(t, existing)) {
      rebuild(db, t, existing);
      continue;
    }
    QStringList have;
    for (const Row& r : existing) have << r.value(0).toLower();
    for (const Column& c : t.columns) {
      const QString col = QString::fromLatin1(c.name);
      if (have.contains(col)) continue;
      db.exec(QStringLiteral("alter table %1 add column %2 %3").arg(name, col, sqliteType(c.kind)));
    }
  }
  for (const Index& i : indexes())
    db.exec(QStringLiteral("create index if not exists %1 on %2 (%3)")
                .arg(QLatin1String(i.name), QLatin1String(i.table), QLatin1String(i.columns)));
  db.exec(QStringLiteral("create view Vzy_jsld as ") + withWords(kViewJsld, false));
  db.exec(QStringLiteral("create view Vzy_jsldcount as ") + withWords(kViewJsldcountSqlite, false));
}

std::unique_ptr<Db> createSqlite(const QString& path, const Clock& clock) {
  createSqliteFile(path);
  std::unique_ptr<Db> db = Db::open(QStringLiteral("Provider=SQLite;Data Source=") + path, clock);
  create(*db);
  return db;
}

namespace {

QString quoted(const QString& text) {
  return QStringLiteral("N'") + QString(text).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
}

// The front desk owns the views and the procedure once they exist: they are made when missing and
// replaced only on request (alter keeps their permissions).
QString frontDeskObject(const QString& kind, const QString& name, const QString& body, bool replace) {
  QString s = QStringLiteral("if object_id(%1) is null\n  exec sp_executesql %2;\n")
                  .arg(quoted(name), quoted(QStringLiteral("create %1 %2 as\n%3").arg(kind, name, body)));
  if (replace)
    s += QStringLiteral("else\n  exec sp_executesql %1;\n")
             .arg(quoted(QStringLiteral("alter %1 %2 as\n%3").arg(kind, name, body)));
  return s + QStringLiteral("go\n");
}

}  // namespace

QString sqlServerScript(const ScriptOptions& options) {
  QString s;
  s += QStringLiteral(
           "-- Parlour database objects for SQL Server 2008 or later. Makes only what is missing: existing tables,\n"
           "-- columns, indexes, views and procedures are left as they are%1. Safe to run again.\n")
           .arg(options.replaceViews ? QStringLiteral(" (this script replaces the views and the procedure)")
                                     : QString());
  for (const Table& t : tables()) {
    const QString name = QString::fromLatin1(t.name);
    QStringList cols;
    for (const Column& c : t.columns)
      cols << QStringLiteral("  ") + QString::fromLatin1(c.name) + QLatin1Char(' ') + serverType(t.name, c);
    s += QStringLiteral("if object_id(%1) is null\ncreate table %2 (\n%3\n);\ngo\n")
             .arg(quoted(name), name, cols.join(QStringLiteral(",\n")));
  }
  // Columns the programs need that an existing table lacks.
  for (const Table& t : tables()) {
    const QString name = QString::fromLatin1(t.name);
    for (const Column& c : t.columns) {
      const QString col = QString::fromLatin1(c.name);
      QString guard =
          QStringLiteral("if col_length(%1, %2) is null and objectproperty(object_id(%1), N'IsUserTable') = 1")
              .arg(quoted(name), quoted(col));
      // A table holds at most one identity column.
      if (c.kind == Kind::Identity)
        guard += QStringLiteral(" and objectproperty(object_id(%1), N'TableHasIdentity') = 0").arg(quoted(name));
      const QString type =
          c.kind == Kind::Identity ? QStringLiteral("int identity(1,1) not null") : serverType(t.name, c);
      s += QStringLiteral("%1\n  alter table %2 add %3 %4;\ngo\n").arg(guard, name, col, type);
    }
  }
  for (const Index& i : indexes())
    s += QStringLiteral(
             "if not exists (select 1 from sys.indexes where name = %1 and object_id = object_id(%2))\n"
             "  create index %3 on %4 (%5);\ngo\n")
             .arg(quoted(QLatin1String(i.name)), quoted(QLatin1String(i.table)), QLatin1String(i.name),
                  QLatin1String(i.table), QLatin1String(i.columns));
  s += frontDeskObject(QStringLiteral("view"), QStringLiteral("Vzy_jsld"), withWords(kViewJsld, true),
                       options.replaceViews);
  s += frontDeskObject(QStringLiteral("view"), QStringLiteral("Vzy_jsldcount"), withWords(viewJsldcountServer(), true),
                       options.replaceViews);
  s += frontDeskObject(QStringLiteral("procedure"), QStringLiteral("jslzcount"),
                       QStringLiteral("begin\n  set nocount on;\n  %1;\nend").arg(withWords(kJslzcountServer, true)),
                       options.replaceViews);
  return s;
}

QStringList sqliteProcedure(const QString& name) {
  if (name.compare(QLatin1String("jslzcount"), Qt::CaseInsensitive) == 0) return {withWords(kJslzcountSqlite, false)};
  return {};
}

}  // namespace schema

}  // namespace store
