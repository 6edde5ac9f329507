#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "gateway/commands/command_table.h"
#include "gateway/core/file_info.h"
#include "gateway/core/gateway_service.h"
#include "store/config.h"
#include "store/gbk.h"
#include "tests/support/gateway_harness.h"

namespace {

// A parlour with its connect.ini in the same temporary folder.
struct Installation {
  TempParlour p{true};
  IniFile ini{p.path(QStringLiteral("connect.ini"))};
  Installation() { ini.write(QStringLiteral("connectstring"), p.connectString()); }
};

void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

}  // namespace

TEST(Settings, OnlyConnectStringGivesTheDefaultsAndTheParlourValues) {
  Installation i;
  const GatewaySettings s = loadSettings(i.ini, *i.p.db);
  const QString empty;
  const QList<std::pair<QString, QString>> expected = {
      {s.autocj, empty},  {s.fautoxb, empty},         {s.zbqpflag, empty},      {s.fcz1, "1"},   {s.fcz2, "1"},
      {s.fmp, "0"},       {s.fjz, "0"},               {s.zbxbtime, "22:00:00"}, {s.fczpb, "0"},  {s.fdm, "01"},
      {s.flzgz, "大轮牌"}, {s.fzd, "否"},              {s.blockPhone, empty},    {s.fdshb, "0"},  {s.wbeqptime, "19:00:00"}};
  for (qsizetype k = 0; k < expected.size(); ++k) EXPECT_EQ(expected[k].first, expected[k].second) << "row " << k;
  EXPECT_EQ(s.gatewayPort, 8080);
  EXPECT_EQ(s.terminalPort, 180);
}

TEST(Settings, EveryKeyLandsInItsOwnField) {
  Installation i;
  const QList<std::pair<const char*, QString GatewaySettings::*>> keys = {
      {"fdate", &GatewaySettings::fdate},         {"autocj", &GatewaySettings::autocj},
      {"autolp", &GatewaySettings::autolp},       {"autohb", &GatewaySettings::autohb},
      {"fautoxb", &GatewaySettings::fautoxb},     {"zbsbtime", &GatewaySettings::zbsbtime},
      {"zbxbtime", &GatewaySettings::zbxbtime},   {"zbqpflag", &GatewaySettings::zbqpflag},
      {"zbbqptime", &GatewaySettings::zbbqptime}, {"zbeqptime", &GatewaySettings::zbeqptime},
      {"zhbsbtime", &GatewaySettings::zhbsbtime}, {"zhbxbtime", &GatewaySettings::zhbxbtime},
      {"zhbqpflag", &GatewaySettings::zhbqpflag}, {"zhbbqptime", &GatewaySettings::zhbbqptime},
      {"zhbeqptime", &GatewaySettings::zhbeqptime}, {"wbsbtime", &GatewaySettings::wbsbtime},
      {"wbxbtime", &GatewaySettings::wbxbtime},   {"wbqpflag", &GatewaySettings::wbqpflag},
      {"wbbqptime", &GatewaySettings::wbbqptime}, {"wbeqptime", &GatewaySettings::wbeqptime},
      {"gdbsbtime", &GatewaySettings::gdbsbtime}, {"gdbxbtime", &GatewaySettings::gdbxbtime},
      {"fdshb", &GatewaySettings::fdshb},         {"fdatelong", &GatewaySettings::fdatelong},
      {"ftqxd", &GatewaySettings::ftqxd},         {"fcz1", &GatewaySettings::fcz1},
      {"fcz2", &GatewaySettings::fcz2},           {"fmp", &GatewaySettings::fmp},
      {"fjz", &GatewaySettings::fjz},             {"blockphone", &GatewaySettings::blockPhone},
  };
  for (const auto& [key, field] : keys) i.ini.write(QLatin1String(key), QLatin1String(key) + QStringLiteral("-value"));
  i.ini.write(QStringLiteral("gatewayport"), QStringLiteral("18080"));
  i.ini.write(QStringLiteral("terminalport"), QStringLiteral("1180"));
  i.p.db->exec(QStringLiteral("update zy_dm set fczpb = ?"), {QStringLiteral("是")});
  const GatewaySettings s = loadSettings(i.ini, *i.p.db);
  for (const auto& [key, field] : keys) EXPECT_EQ(s.*field, QLatin1String(key) + QStringLiteral("-value")) << key;
  EXPECT_EQ(s.gatewayPort, 18080);
  EXPECT_EQ(s.terminalPort, 1180);
  EXPECT_EQ(s.fczpb, QStringLiteral("1"));

  i.ini.write(QStringLiteral("terminalport"), QStringLiteral("18o"));
  EXPECT_THROW(loadSettings(i.ini, *i.p.db), std::runtime_error);
}

TEST(UpdateCheck, OffersTheUpdaterOnlyForANewerRegisteredBuild) {
  enum Row { None, Matching, Other };
  struct Case {
    const char* name;
    Row row;
    bool updaterPresent;
    QList<bool> answers;
    UpdateCheck expected;
    int questions;
  } cases[] = {
      {"nothing registered", None, true, {}, UpdateCheck::NotRegistered, 0},
      {"times match the program file", Matching, true, {}, UpdateCheck::UpToDate, 0},
      {"newer build, no updater", Other, false, {}, UpdateCheck::NoUpdater, 0},
      {"newer build, Cancel", Other, true, {false}, UpdateCheck::Declined, 1},
      {"newer build, OK", Other, true, {true}, UpdateCheck::UpdaterStarted, 1},
  };
  // The build makes "roomlink"; an installer may rename it. The running file's own times count.
  for (const char* programName : {"roomlink", "Roomlink-2.1"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(programName), QLatin1String(c.name)).toStdString());
      TempParlour p;
      const QDir dir(p.dir.path());
      const QString program = dir.filePath(QLatin1String(programName));
      touch(program);
      if (c.updaterPresent) touch(dir.filePath(QStringLiteral("Patchwell")));
      const QString created = dateTimeText(fileTime(program, FileTimeKind::Creation));
      const QString written = dateTimeText(fileTime(program, FileTimeKind::LastWrite));
      ASSERT_NE(written, dateTimeText(zeroDateTime()));
      const QString insert =
          QStringLiteral("insert into zy_patchwell (fappname, fcreatetime, fchangetime) values ('Roomlink.exe', ?, ?)");
      if (c.row == Matching) p.db->exec(insert, {created, written});
      if (c.row == Other) p.db->exec(insert, {created, QStringLiteral("2020-01-01 00:00:00")});
      ScriptedOperator op;
      op.answers = c.answers;
      QStringList launched;
      const UpdateCheck r = checkForUpdate(*p.db, program, op, [&](const QString& path) {
        launched << path;
        return true;
      });
      EXPECT_EQ(r, c.expected);
      EXPECT_EQ(op.asked.size(), c.questions);
      if (c.questions) {
        EXPECT_EQ(op.asked[0], QStringLiteral("系统提示|检测到系统有更新，是否启动系统更新？"));
      }
      EXPECT_EQ(launched, c.expected == UpdateCheck::UpdaterStarted
                              ? QStringList{dir.filePath(QStringLiteral("Patchwell"))}
                              : QStringList{});
    }
  }
}

TEST(Startup, CollectionOffUnlessAutocjAndTheSchedulerAlwaysRuns) {
  ensureTestApplication();
  for (const bool autocj : {false, true}) {
    SCOPED_TRACE(autocj);
    Installation i;
    i.ini.write(QStringLiteral("gatewayport"), QStringLiteral("0"));
    if (autocj) {
      i.ini.write(QStringLiteral("autocj"), QStringLiteral("1"));
      i.ini.write(QStringLiteral("autolp"), QStringLiteral("1"));
    }
    MemoryConsole console;
    ScriptedOperator op;
    GatewayService service(i.p.clock, console, op, commandTable());
    service.setListenAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))));
    EXPECT_EQ(service.collecting(), autocj);
    EXPECT_EQ(service.reminderTimer().isActive(), autocj);
    EXPECT_TRUE(service.schedulerTimer().isActive());
    EXPECT_TRUE(service.shiftCheckTimer().isActive());
    const QStringList expected = autocj ? QStringList{QStringLiteral("数据采集已开启"), QStringLiteral("开启技师自动下班以及自动圈牌"),
                                                      QStringLiteral("开启缺技师时系统自动安排技师")}
                                        : QStringList{QStringLiteral("开启技师自动下班以及自动圈牌")};
    EXPECT_EQ(console.lines(), expected);
    EXPECT_TRUE(op.asked.isEmpty());
  }
}

TEST(Startup, CollectionServesTerminalsUntilStopped) {
  ensureTestApplication();
  Installation i;
  i.ini.write(QStringLiteral("gatewayport"), QStringLiteral("0"));
  QUdpSocket terminal;
  ASSERT_TRUE(terminal.bind(QHostAddress::LocalHost, 0));
  i.ini.write(QStringLiteral("terminalport"), QString::number(terminal.localPort()));
  MemoryConsole console;
  ScriptedOperator op;
  GatewayService service(i.p.clock, console, op, commandTable());
  service.setListenAddress(QHostAddress::LocalHost);
  ASSERT_TRUE(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))));
  ASSERT_TRUE(service.downloadEndpoint().bind(QHostAddress::LocalHost, 0));  // as a menu download leaves it

  service.startCollection();
  EXPECT_EQ(service.downloadEndpoint().state(), QAbstractSocket::UnconnectedState);
  const quint16 port = service.udp().localPort();
  terminal.writeDatagram("101#0#12#0#", QHostAddress::LocalHost, port);
  EXPECT_TRUE(awaitDatagram(terminal).startsWith("101#0#12#0#f0#"));

  service.stopCollection();
  EXPECT_EQ(console.lines().last(), QStringLiteral("数据采集关闭"));
  EXPECT_FALSE(service.reminderTimer().isActive());
  terminal.writeDatagram("102#0#12#0#", QHostAddress::LocalHost, port);
  EXPECT_EQ(awaitDatagram(terminal, 300), QByteArray());
}

TEST(Startup, HeadOfficeStringOnlyWhenTheParlourSaysSoAndNeverOnTheConsole) {
  ensureTestApplication();
  for (const bool headOffice : {false, true}) {
    SCOPED_TRACE(headOffice);
    Installation i;
    if (headOffice) {
      i.p.db->exec(QStringLiteral("update zy_dm set fzd = ?"), {QStringLiteral("是")});
      i.p.db->exec(QStringLiteral("insert into zy_dtsset (fip, fdatabase, fuser, fpwd) values (?, ?, ?, ?)"),
                   {QStringLiteral("10.1.1.1"), QStringLiteral("hq"), QStringLiteral("sa"), QStringLiteral("s3cret")});
    } else {
      i.p.db->exec(QStringLiteral("drop table zy_dtsset"));  // not read at all
    }
    MemoryConsole console;
    ScriptedOperator op;
    GatewayService service(i.p.clock, console, op, commandTable());
    ASSERT_TRUE(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))));
    EXPECT_EQ(service.settings().headOfficeConnectString,
              headOffice ? QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=hq;"
                                          "Data Source=10.1.1.1;Password=s3cret")
                         : QString());
    for (const QString& line : console.lines()) EXPECT_FALSE(line.contains(QStringLiteral("s3cret")));
  }
}

TEST(Startup, FailsWithTheReasonWhenTheDatabaseIsMissingOrBroken) {
  ensureTestApplication();
  MemoryConsole console;
  ScriptedOperator op;
  FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(14, 0)));
  {
    GatewayService service(clock, console, op, commandTable());
    EXPECT_THROW(service.startUp(IniFile(QDir::temp().filePath(QStringLiteral("no-such-folder/connect.ini"))), QDir::temp().filePath(QStringLiteral("roomlink"))),
                 DbError);
  }
  Installation i;
  i.p.db->exec(QStringLiteral("drop table zy_dm"));
  GatewayService service(i.p.clock, console, op, commandTable());
  EXPECT_THROW(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))), DbError);
  EXPECT_FALSE(service.collecting());
}

TEST(TickTimer, AnErrorEndsOnlyThatTick) {
  ensureTestApplication();
  common::TickTimer timer(5, lcRoomlink);
  int runs = 0;
  timer.setBody([&] {
    ++runs;
    throw std::runtime_error("tick failed");
  });
  QSignalSpy ticks(&timer, &common::TickTimer::ticked);
  timer.start();
  while (ticks.size() < 3 && ticks.wait(1000)) {
  }
  EXPECT_GE(runs, 3);
  EXPECT_TRUE(timer.isActive());
  timer.stop();
  EXPECT_FALSE(ticks.wait(50));
}

TEST(FileInfo, TimesAndVersionStamps) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("f"));
  touch(file);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 7)), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(fileTime(file, FileTimeKind::LastWrite), QDateTime(QDate(2026, 3, 1), QTime(9, 30, 6))) << "odd second dropped";
  EXPECT_EQ(fileTime(dir.filePath(QStringLiteral("missing")), FileTimeKind::Creation), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

  struct Case {
    QByteArray content;
    QString version;
  } cases[] = {
      {QByteArray("\x7f" "ELF...") + kVersionStampPrefix + QByteArray("2.1.0.15") + '\0' + "tail", "2.1.0.15"},
      {QByteArray(kVersionStampPrefix) + "02.01.00.15", "2.1.0.15"},
      {QByteArray("no stamp here"), ""},
      {QByteArray(kVersionStampPrefix) + QByteArray(1, '\0') + kVersionStampPrefix + "1.2.3", ""},
  };
  for (const Case& c : cases) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.content);
    f.close();
    EXPECT_EQ(versionText(file), c.version) << c.content.toStdString();
  }
  EXPECT_EQ(versionText(dir.filePath(QStringLiteral("missing"))), QStringLiteral("-1"));
}

// A scheduled step that fails with its transaction still open does not carry it into the next
// step: the timer idiom rolls it back after the tick.
TEST(Startup, ScheduledStepLeftOpenIsRolledBackAfterItsTick) {
  ensureTestApplication();
  Installation i;
  MemoryConsole console;
  ScriptedOperator op;
  GatewayService service(i.p.clock, console, op, commandTable());
  ASSERT_TRUE(service.startUp(i.ini, i.p.dir.path()));
  service.schedulerTimer().stop();
  Db& db = service.db();
  service.schedulerTimer().setBody([&] {
    db.exec(QStringLiteral("begin"));
    db.exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '9')"));
    throw std::runtime_error("a step failed halfway");
  });
  service.schedulerTimer().tick();
  EXPECT_FALSE(db.inTransaction());
  EXPECT_EQ(i.p.db->value(QStringLiteral("select count(*) from zy_hjs")), QStringLiteral("0"));
}
