/*
 * Compares the SQL that one dialect interface writes for SQL Server and for SQLite. Some tests
 * match the text against literal strings and need no database; others run the rendering of a
 * temporary database's own dialect and compare the values that come back. The SQL Server side is
 * checked as text alone. A carried dialect joins both renderings in one string, and nativeForm and
 * serverForm take them apart again. The tests share no state: they build their own dialects or
 * database and can run in any order.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "store/dialect.h"
#include "tests/support/temp_parlour.h"

TEST(Dialect, Renderings) {
  const store::Dialect server(store::Backend::SqlServer), lite(store::Backend::Sqlite);
  struct Case {
    QString server, lite;
  } cases[] = {
      {server.now(), lite.now()},
      {server.minutesBetween("getdate()", "fedatetime"), lite.minutesBetween("getdate()", "fedatetime")},
      {server.selectFirst(3, "fid from t"), lite.selectFirst(3, "fid from t")},
      {server.concat("fygid", "'号'"), lite.concat("fygid", "'号'")},
      {server.hourOf("fdatetime"), lite.hourOf("fdatetime")},
      {server.addSeconds("getdate()", "?"), lite.addSeconds("getdate()", "?")},
      {server.addMinutes("getdate()", "-1"), lite.addMinutes("getdate()", "-1")},
  };
  // Row i belongs to cases[i], column 0 to SQL Server and column 1 to SQLite. The loop below
  // counts the cases, so a case added there needs its row here at the same place.
  const QString expected[][2] = {
      {"getdate()", "getdate()"},
      {"DATEDIFF(mi, getdate(), fedatetime)", "datediff_mi(getdate(), fedatetime)"},
      {"select top 3 fid from t", "select fid from t limit 3"},
      {"fygid + '号'", "fygid || '号'"},
      {"datepart(hh, fdatetime)", "cast(strftime('%H', fdatetime) as integer)"},
      {"dateadd(ss, ?, getdate())", "datetime(getdate(), (?) || ' seconds')"},
      {"dateadd(mi, -1, getdate())", "datetime(getdate(), (-1) || ' minutes')"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].server, expected[i][0]);
    EXPECT_EQ(cases[i].lite, expected[i][1]);
  }
}

// A SQLite dialect that carries the server form: however a call site joins literals and pieces
// (+, arg, nesting), the statement runs as the plain SQLite rendering and records the server one.
TEST(Dialect, CarriedStatementsHoldBothRenderings) {
  const store::Dialect server(store::Backend::SqlServer), lite(store::Backend::Sqlite),
      carried(store::Backend::Sqlite, true);
  // Runs the same joins for whichever dialect it is given, so the three lists below match index by
  // index: s and l are the plain renderings that c must split into.
  auto build = [](const store::Dialect& d) {
    const QString anchor = "fdatetime";
    // The amount is itself a difference ending in "- 1". SQLite binds || tighter than minus, so
    // the parentheses addMinutes puts around its amount keep the 1 from being joined to ' minutes'
    // first.
    const QString previous = d.addMinutes(anchor, d.minutesBetween(anchor, d.now()) + " - 1");
    return QStringList{
        d.selectFirst(1, "ffscode from zy_cmdata where fip = ? and fdatetime >= " + previous),
        d.selectFirst(1, QString("%1 from zy_xfclient where fygid = ?").arg(d.minutesBetween(d.now(), "fedatetime"))),
        "select " + d.concat(d.concat("fygid", "'号'"), "fygname") + " from zy_yg where " + d.hourOf("fsdtime") +
            " > ?",
        d.bumpDigitCounter("zy_maxxfd", "fmaxxfdid"),
        "select " + d.wholeNumber("fcount") + " + " + d.decimalNumber(d.concat("fssje", "''")) + " from t",
        "select 1 from t where " + d.exactlyEquals("fjscode", "?"),
    };
  };
  const QStringList s = build(server), l = build(lite), c = build(carried);
  for (int i = 0; i < s.size(); ++i) {
    EXPECT_TRUE(store::Dialect::carriesServerForm(c[i])) << qPrintable(c[i]);
    EXPECT_EQ(store::Dialect::nativeForm(c[i]), l[i]);
    EXPECT_EQ(store::Dialect::serverForm(c[i]), s[i]);
    // Text that carries nothing passes through both functions unchanged, so a caller may apply
    // them without asking carriesServerForm first.
    EXPECT_EQ(store::Dialect::serverForm(s[i]), s[i]);
    EXPECT_EQ(store::Dialect::nativeForm(l[i]), l[i]);
  }
  // The loop compares renderings with each other and would pass if they were all wrong alike;
  // these literals pin the nested text itself.
  EXPECT_EQ(s[0],
            "select top 1 ffscode from zy_cmdata where fip = ? and fdatetime >= "
            "dateadd(mi, DATEDIFF(mi, fdatetime, getdate()) - 1, fdatetime)");
  EXPECT_EQ(s[3].count("output inserted.fmaxxfdid into @bumped"), 1);
}

// A number in a text column: one rule for every text, so SQL Server (whose cast fails on most of
// these) and SQLite (whose cast reads a leading number out of '3人' or '12abc') give the same figure.
TEST(Dialect, NumbersInTextColumnsFollowOneRule) {
  TempParlour p;
  const store::Dialect& d = p.db->dialect();
  // Blanks around a number are dropped, a tab is not. A whole number takes digits and a sign, so
  // "1.5" gives 0 and is not rounded; the ten digits of "1234567890" give 0 as well, though they
  // fit 32 bits. The decimal form takes both.
  const struct {
    QVariant text;
    const char* whole;
    const char* decimal;
  } cases[] = {
      {"", "0", "0"},         {" 3", "3", "3"},   {"3 ", "3", "3"},      {"1.5", "0", "1.5"},
      {"+2", "2", "2"},       {"-4", "-4", "-4"}, {"２", "0", "0"},      {"3人", "0", "0"},
      {"12abc", "0", "0"},    {"1e3", "0", "0"},  {".5", "0", "0"},      {"1.", "0", "0"},
      {"1.2.3", "0", "0"},    {"+", "0", "0"},    {"- 3", "0", "0"},     {"1234567890", "0", "1234567890"},
      {QVariant(), "0", "0"}, {"007", "7", "7"},  {"0.25", "0", "0.25"}, {"\t3", "0", "0"},
  };
  for (const auto& c : cases) {
    const QVariant& text = c.text;
    // The text is bound once and named v in the derived table, because a rendering may mention its
    // operand several times and a bare ? would then need a value for each mention.
    EXPECT_EQ(p.db->value("select " + d.wholeNumber("v") + " from (select ? as v) x", {text}), c.whole)
        << qPrintable(c.text.toString());
    EXPECT_EQ(p.db->value("select " + d.decimalNumber("v") + " from (select ? as v) x", {text}), c.decimal)
        << qPrintable(c.text.toString());
  }
  // The server form checks the characters under a binary collation ('２' is no digit there either).
  const store::Dialect server(store::Backend::SqlServer);
  // The double negative holds when no character lies outside 0 to 9. The cast stands behind
  // "then", so a text that fails the checks takes the else branch and gives 0.
  EXPECT_TRUE(server.wholeNumber("fcount").contains("collate Latin1_General_BIN2 not like '%[^0-9]%'"));
  EXPECT_TRUE(server.decimalNumber("fcount").contains("then cast(ltrim(rtrim(fcount)) as float) else 0 end"));
}

// Exact compares and literal LIKE patterns give the same rows on both engines.
TEST(Dialect, ExactCompareAndLiteralLike) {
  TempParlour p;
  store::Db& db = *p.db;
  const store::Dialect& d = db.dialect();
  const struct {
    const char* stored;
    const char* asked;
    bool equal;
  } compares[] = {{"CMD01", "CMD01", true},
                  {"CMD01", "cmd01", false},
                  {"CMD01", "CMD01 ", false},
                  {"ＣＭＤ", "CMD", false},
                  {"", "", true}};
  // The derived table has one row, so the count is 1 when the compare holds and 0 when it does
  // not. The stored text is bound first because its marker comes first in the statement.
  for (const auto& c : compares)
    EXPECT_EQ(db.value("select count(*) from (select ? as v) x where " + d.exactlyEquals("v", "?"),
                       {QString(c.stored), QString(c.asked)}),
              c.equal ? "1" : "0")
        << c.stored << " / " << c.asked;
  const store::Dialect server(store::Backend::SqlServer);
  EXPECT_EQ(server.exactlyEquals("fjscode", "?"), "fjscode collate Latin1_General_BIN2 = ?");
  // The doubled backslash is C++ escaping; the SQL holds a single one as its escape character.
  EXPECT_EQ(server.like("fhyname", "?"), "fhyname like ? escape '\\'");

  const struct {
    const char* name;
    const char* part;
    bool found;
  } likes[] = {{"VIP张", "[VIP]", false}, {"[VIP]张", "[VIP]", true}, {"50%折", "50%", true}, {"500折", "50%", false},
               {"a_b", "a_b", true},      {"axb", "a_b", false},      {"a\\b", "a\\b", true}};
  // likeLiteral escapes the searched part alone. The outer % signs are added afterwards and stay
  // wildcards, which makes this a search anywhere in the name.
  for (const auto& c : likes)
    EXPECT_EQ(db.value("select count(*) from (select ? as v) x where " + d.like("v", "?"),
                       {QString(c.name), "%" + store::likeLiteral(c.part) + "%"}),
              c.found ? "1" : "0")
        << c.name << " / " << c.part;
}

// A page of a selection: each engine's parameters fall on its own markers, both after the
// selection's own (the recorded SQL Server form is checked with the parameters SQLite is given).
TEST(Dialect, PageParametersFallOnTheirMarkers) {
  // Puts the values in place of the markers from left to right, as positional binding does. A
  // value must not contain a question mark itself, or the next one would land inside it.
  const auto filled = [](QString sql, const QVariantList& params) {
    for (const QVariant& v : params) sql.replace(sql.indexOf(QLatin1Char('?')), 1, v.toString());
    return sql;
  };
  const store::Dialect server(store::Backend::SqlServer), lite(store::Backend::Sqlite);
  // The quotes are part of the value because filled pastes text into the statement instead of
  // binding it.
  const QVariantList where{QStringLiteral("'等待发送'")};
  // Offset 40 and size 10 mean rows 41 to 50. SQL Server gets the last row first, 40 + 10 = 50,
  // and then the offset.
  EXPECT_EQ(
      filled(server.selectPage("fid", "from sms_mess where fstate = ?", "fid"), server.pageParameters(where, 40, 10)),
      "select fid from (select fid, row_number() over (order by fid) as frow from sms_mess where fstate "
      "= '等待发送') x where frow <= 50 and frow > 40 order by frow");
  // The same page for SQLite takes the size and then the offset, 10 and 40, so the two parameter
  // lists cannot be swapped.
  EXPECT_EQ(filled(lite.selectPage("fid", "from sms_mess where fstate = ?", "fid"), lite.pageParameters(where, 40, 10)),
            "select fid from sms_mess where fstate = '等待发送' order by fid limit 10 offset 40");
}
