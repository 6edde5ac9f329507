#include <gtest/gtest.h>

#include "store/dialect.h"

TEST(Dialect, Renderings) {
  const Dialect server(Backend::SqlServer), lite(Backend::Sqlite);
  struct Case {
    QString server, lite;
  } cases[] = {
      {server.now(), lite.now()},
      {server.minutesBetween("getdate()", "fedatetime"), lite.minutesBetween("getdate()", "fedatetime")},
      {"select " + server.top(3) + "fid from t" + server.limit(3), "select " + lite.top(3) + "fid from t" + lite.limit(3)},
      {server.truncateTable("zy_yymessage"), lite.truncateTable("zy_yymessage")},
      {server.concat("fygid", "'号'"), lite.concat("fygid", "'号'")},
      {server.hourOf("fdatetime"), lite.hourOf("fdatetime")},
      {server.addSeconds("getdate()", "?"), lite.addSeconds("getdate()", "?")},
      {server.addMinutes("getdate()", "-1"), lite.addMinutes("getdate()", "-1")},
  };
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
