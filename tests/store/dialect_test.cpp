/*
 * Pins the SQL text that store::Dialect produces for SQL Server and for SQLite, without running
 * any of it. One test compares single renderings with literal strings. The other builds whole
 * statements by the same calls with a server, a SQLite and a carrying dialect, then checks that
 * the two texts taken out of a carried statement equal those the plain dialects built.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "store/dialect.h"

TEST(Dialect, Renderings) {
  const store::Dialect server(store::Backend::SqlServer), lite(store::Backend::Sqlite);
  struct Case {
    QString server, lite;
  } cases[] = {
      {server.now(), lite.now()},
      {server.minutesBetween("getdate()", "fedatetime"), lite.minutesBetween("getdate()", "fedatetime")},
      {server.selectFirst(3, "fid from t"), lite.selectFirst(3, "fid from t")},
      {server.truncateTable("zy_yymessage"), lite.truncateTable("zy_yymessage")},
      {server.concat("fygid", "'号'"), lite.concat("fygid", "'号'")},
      {server.hourOf("fdatetime"), lite.hourOf("fdatetime")},
      {server.addSeconds("getdate()", "?"), lite.addSeconds("getdate()", "?")},
      {server.addMinutes("getdate()", "-1"), lite.addMinutes("getdate()", "-1")},
  };
  // Matched to cases by index, server text first and SQLite text second. A rendering added to one
  // array needs its row at the same position in the other.
  const QString expected[][2] = {
      {"getdate()", "getdate()"},
      {"DATEDIFF(mi, getdate(), fedatetime)", "datediff_mi(getdate(), fedatetime)"},
      {"select top 3 fid from t", "select fid from t limit 3"},
      {"truncate table zy_yymessage", "delete from zy_yymessage"},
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
  // Builds the same statements with whichever dialect it is given, so s[i], l[i] and c[i] below
  // differ only by dialect and can be compared index by index.
  auto build = [](const store::Dialect& d) {
    const QString anchor = "fdatetime";
    // The minute count is itself a rendering with " - 1" glued on, so a carried form has to
    // survive both nesting and joining with plain text.
    const QString previous = d.addMinutes(anchor, d.minutesBetween(anchor, d.now()) + " - 1");
    return QStringList{
        d.selectFirst(1, "ffscode from zy_cmdata where fip = ? and fdatetime >= " + previous),
        d.selectFirst(1, QString("%1 from zy_xfclient where fygid = ?").arg(d.minutesBetween(d.now(), "fedatetime"))),
        "select " + d.concat(d.concat("fygid", "'号'"), "fygname") + " from zy_yg where " + d.hourOf("fsdtime") +
            " > ?",
        d.bumpDigitCounter("zy_maxxfd", "fmaxxfdid"),
        d.truncateTable("zy_yymessage"),
    };
  };
  const QStringList s = build(server), l = build(lite), c = build(carried);
  for (int i = 0; i < s.size(); ++i) {
    EXPECT_TRUE(store::Dialect::carriesServerForm(c[i])) << qPrintable(c[i]);
    EXPECT_EQ(store::Dialect::nativeForm(c[i]), l[i]);
    EXPECT_EQ(store::Dialect::serverForm(c[i]), s[i]);
    // A statement that carries nothing passes through unchanged: serverForm leaves plain server
    // text alone, and nativeForm leaves plain SQLite text alone.
    EXPECT_EQ(store::Dialect::serverForm(s[i]), s[i]);
    EXPECT_EQ(store::Dialect::nativeForm(l[i]), l[i]);
  }
  // The comparisons above would still pass if the builds shared a mistake, so the nested statement
  // is also held against a literal.
  EXPECT_EQ(s[0],
            "select top 1 ffscode from zy_cmdata where fip = ? and fdatetime >= "
            "dateadd(mi, DATEDIFF(mi, fdatetime, getdate()) - 1, fdatetime)");
  EXPECT_EQ(s[3].count("output inserted.fmaxxfdid into @bumped"), 1);
}
