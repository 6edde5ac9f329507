#include "store/schema.h"

#include "store/db.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace schema {
namespace {

constexpr Kind D = Kind::DateTime;

// Bill line items and their history share one layout.
QList<Column> lineItemColumns() {
  return {{"fid", Kind::Identity}, {"fxfdid"},  {"froomname"}, {"fygid"},   {"fygname"},      {"fspid"},
          {"fspname"},             {"fjg"},     {"fcount"},    {"fxfje"},   {"ftotal"},       {"fld"},
          {"fsdstate"},            {"fsex"},    {"fddtime", D}, {"fdatetime", D}, {"fedatetime", D}, {"fxdid"},
          {"ftxygid"},             {"fstate"},  {"fnote"},     {"fxfnote"}, {"fcz"},          {"fcz1"},
          {"fcz2"}};
}

QList<Column> billColumns() {
  return {{"fid", Kind::Identity}, {"fxfdid"}, {"froomname"}, {"fstate"},     {"fdatetime", D},
          {"fkduser"},             {"ffkh"},   {"frs"},       {"fcleanygid"}};
}

struct Index {
  const char* name;
  const char* table;
  const char* columns;
};

const QList<Index>& indexes() {
  static const QList<Index> list = {
      {"ix_cmdata_replay", "zy_cmdata", "fip, fdatetime"},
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

const char* kViewJsldcountServer =
    "select y.fygid, y.fygname, j.fksdtype, y.fxb, y.fstate, y.fsdtime, "
    "isnull(try_cast(y.flzcount as int), 0) + isnull(try_cast(y.fjl as int), 0) as flzs, "
    "isnull(try_cast(y.fxh as int), 0) as fxh "
    "from zy_yg y join zy_jssdtype j on j.fygid = y.fygid where y.fdept = {technician}";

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
QString withWords(const char* sql, bool server) {
  const QString quote = server ? QStringLiteral("N'") : QStringLiteral("'");
  return QString::fromUtf8(sql)
      .replace(QStringLiteral("{technician}"), quote + department::kTechnician + QLatin1Char('\''))
      .replace(QStringLiteral("{rotation}"), quote + order_kind::kRotation + QLatin1Char('\''));
}

QString sqliteType(Kind k) {
  switch (k) {
    case Kind::DateTime: return QStringLiteral("datetime");
    case Kind::Count: return QStringLiteral("integer not null default 0");
    case Kind::Identity: return QStringLiteral("integer primary key autoincrement");
    case Kind::Text: break;
  }
  return QStringLiteral("text");
}

QString serverType(const char* table, const Column& c) {
  switch (c.kind) {
    case Kind::DateTime: return QStringLiteral("datetime null");
    case Kind::Count: return QStringLiteral("int not null default 0");
    case Kind::Identity: return QStringLiteral("int identity(1,1) primary key");
    case Kind::Text: break;
  }
  const QString t = QString::fromLatin1(table), n = QString::fromLatin1(c.name);
  const bool longText = n == QLatin1String("fjscode") || n == QLatin1String("ffscode") ||
                        n == QLatin1String("fmess") || n == QLatin1String("ftext") || n == QLatin1String("fcmd");
  Q_UNUSED(t);
  return longText ? QStringLiteral("nvarchar(4000) null") : QStringLiteral("nvarchar(200) null");
}

}  // namespace

const QList<Table>& tables() {
  static const QList<Table> list = {
      {"zy_dm", {{"flzgz"}, {"fautolz"}, {"fczpb"}, {"fdm"}, {"fzd"}, {"fkfsb"}, {"fhxm"}, {"fhjxd"},
                 {"fbtime", D}, {"fetime", D}}},
      {"zy_dtsset", {{"fip"}, {"fdatabase"}, {"fuser"}, {"fpwd"}}},
      {"zy_maxxfd", {{"fmaxxfdid"}}},
      {"zy_patchwell", {{"fid", Kind::Identity}, {"fappname"}, {"fcreatetime", D}, {"fchangetime", D}}},
      {"zy_room", {{"fid", Kind::Identity}, {"fh"}, {"froomname"}, {"fstate"}, {"ffzstate"}, {"fip"}, {"flc"}}},
      {"zy_roomxf", {{"froomname"}, {"fspname"}}},
      {"zy_cardset", {{"fcardid"}}},
      {"zy_cmdata", {{"fid", Kind::Identity}, {"fjscode"}, {"ffscode"}, {"fip"}, {"fdatetime", D}, {"fstate"}}},
      {"zy_yycmd", {{"fid", Kind::Identity}, {"fh"}, {"fcmd"}, {"fdatetime", D}, {"flage"}}},
      {"zy_xfmain", billColumns()},
      {"zy_xfmainhis", billColumns()},
      {"zy_xfdroombed", {{"fxfdid"}, {"froomname"}}},
      {"zy_xfclient", lineItemColumns()},
      {"zy_xfclienthis", lineItemColumns()},
      {"zy_yccz", {{"fid", Kind::Identity}, {"fxfdid"}, {"froomname"}, {"fspname"}, {"fygid"}, {"fygname"}, {"fyy"},
                   {"fuser"}, {"fddtime", D}, {"fdatetime", D}, {"fsqr"}, {"fnote"}}},
      {"zy_yg", {{"fid", Kind::Identity}, {"fygid"}, {"fygname"}, {"fgkh"}, {"fdept"}, {"fxb"}, {"fstate"},
                 {"fsdtime", D}, {"flztime", D}, {"flzcount"}, {"fjl"}, {"fxh"}, {"fbc"}, {"fdb"}, {"fzw"}, {"fyy"}}},
      {"zy_login", {{"fgkh"}, {"fuser"}}},
      {"zy_jssdtype", {{"fygid"}, {"fksdtype"}}},
      {"zy_hjs", {{"froomname"}, {"fygid"}}},
      {"zy_yyxx", {{"fygid"}}},
      {"zy_jspb", {{"fygid"}, {"fygname"}, {"fpb"}}},
      {"zy_sp", {{"fspid"}, {"fspname"}, {"fsptype"}, {"ftimelong"}, {"fjztimelong"}, {"fjg"}, {"fdzjg"}, {"fjzjg"},
                 {"ffjfw"}, {"fzsdw"}}},
      {"zy_spxf", {{"fspid"}, {"fspname"}, {"fjg"}, {"fsptype"}, {"fxz"}}},
      {"zy_jsyy", {{"fid", Kind::Identity}, {"froomname"}, {"fygid"}, {"fygname"}, {"fspname"}, {"ftext"},
                   {"fdatetime", D}, {"fstate"}, {"fpfstate"}}},
      {"zy_jshuiyy", {{"fid", Kind::Identity}, {"froomname"}, {"fsender"}, {"fshuiname"}, {"fcount"}, {"fxdid"},
                      {"ftext"}, {"fdatetime", D}, {"fedatetime", D}, {"fprint"}, {"fuser"}, {"fstate"}}},
      {"zy_lzqq", {{"fid", Kind::Identity}, {"froomname"}, {"fxfdid"}, {"fspid"}, {"fspname"}, {"fnvjs"},
                   {"fnanjs"}, {"fpnvjs"}, {"fpnanjs"}, {"fstate"}, {"fdatetime", D}, {"fuser"}}},
      {"zy_lzqqyy", {{"fid", Kind::Identity}, {"ftext"}, {"fdatetime", D}, {"fpfstate"}}},
      {"zy_cleanyy", {{"fid", Kind::Identity}, {"froomname"}, {"fsygid"}, {"fsygname"}, {"frygid"}, {"frygname"},
                      {"fbdatetime", D}, {"fedatetime", D}, {"ftext"}, {"fstate"}, {"fpfstate"}}},
      {"zy_hyxx", {{"fhyid"}, {"fcardid"}, {"fpwd"}, {"fhyname"}, {"fhytype"}, {"fphone"}, {"fye"}, {"fmd"},
                   {"fhybid"}}},
      {"zy_zzjz", {{"fid", Kind::Identity}, {"fxfdid"}, {"froomname"}, {"fhyid"}, {"fyzm"}, {"fjzstate"}, {"fuser"},
                   {"fjztype"}, {"fdatetime", D}}},
      {"zy_hyjzyz", {{"fxfdid"}, {"fhyid"}, {"fyzm"}}},
      {"sms_mess", {{"fid", Kind::Identity}, {"fname"}, {"fphone"}, {"fmess"}, {"fstate"}, {"fcount", Kind::Count},
                    {"fdatetime", D}, {"ftype"}, {"fadg"}}},
      {"sms_getmess", {{"fid", Kind::Identity}, {"fphone"}, {"fmess"}, {"fdatetime", D}}},
      {"sms_ptype", {{"ftype"}}},
      {"zy_yehz", {{"ftype"}, {"fje"}}},
      {"zy_yehzfwhz", {{"fspname"}, {"fcount"}, {"fssje"}}},
      {"zy_yymessage", {{"fspname"}, {"fcount"}, {"fssje"}}},
  };
  return list;
}

void create(Db& db) {
  for (const Table& t : tables()) {
    const QString name = QString::fromLatin1(t.name);
    const QList<Row> existing = db.rows(QStringLiteral("select name from pragma_table_info(?)"), {name});
    if (existing.isEmpty()) {
      QStringList cols;
      for (const Column& c : t.columns) cols << QString::fromLatin1(c.name) + QLatin1Char(' ') + sqliteType(c.kind);
      db.exec(QStringLiteral("create table %1 (%2)").arg(name, cols.join(QStringLiteral(", "))));
      continue;
    }
    QStringList have;
    for (const Row& r : existing) have << r.value(0).toLower();
    for (const Column& c : t.columns) {
      const QString col = QString::fromLatin1(c.name);
      if (have.contains(col)) continue;
      // An added identity column cannot be a key; it stays a plain integer.
      const QString type = c.kind == Kind::Identity ? QStringLiteral("integer") : sqliteType(c.kind);
      db.exec(QStringLiteral("alter table %1 add column %2 %3").arg(name, col, type));
    }
  }
  for (const Index& i : indexes())
    db.exec(QStringLiteral("create index if not exists %1 on %2 (%3)")
                .arg(QLatin1String(i.name), QLatin1String(i.table), QLatin1String(i.columns)));
  db.exec(QStringLiteral("drop view if exists Vzy_jsld"));
  db.exec(QStringLiteral("create view Vzy_jsld as ") + withWords(kViewJsld, false));
  db.exec(QStringLiteral("drop view if exists Vzy_jsldcount"));
  db.exec(QStringLiteral("create view Vzy_jsldcount as ") + withWords(kViewJsldcountSqlite, false));
}

QString sqlServerScript() {
  QString s;
  s += QStringLiteral("-- Stand-alone parlour database for SQL Server. Safe to run again: only missing objects are made.\n");
  for (const Table& t : tables()) {
    const QString name = QString::fromLatin1(t.name);
    QStringList cols;
    for (const Column& c : t.columns) cols << QStringLiteral("  ") + QString::fromLatin1(c.name) + QLatin1Char(' ') + serverType(t.name, c);
    s += QStringLiteral("if object_id(N'%1', N'U') is null\ncreate table %1 (\n%2\n);\ngo\n").arg(name, cols.join(QStringLiteral(",\n")));
  }
  for (const Index& i : indexes())
    s += QStringLiteral("if not exists (select 1 from sys.indexes where name = N'%1')\ncreate index %1 on %2 (%3);\ngo\n")
             .arg(QLatin1String(i.name), QLatin1String(i.table), QLatin1String(i.columns));
  s += QStringLiteral("create or alter view Vzy_jsld as\n") + withWords(kViewJsld, true) + QStringLiteral(";\ngo\n");
  s += QStringLiteral("create or alter view Vzy_jsldcount as\n") + withWords(kViewJsldcountServer, true) + QStringLiteral(";\ngo\n");
  s += QStringLiteral("create or alter procedure jslzcount as\nbegin\n  set nocount on;\n  ") +
       withWords(kJslzcountServer, true) + QStringLiteral(";\nend;\ngo\n");
  return s;
}

QStringList sqliteProcedure(const QString& name) {
  if (name.compare(QLatin1String("jslzcount"), Qt::CaseInsensitive) == 0) return {withWords(kJslzcountSqlite, false)};
  return {};
}

}  // namespace schema
