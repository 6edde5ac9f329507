/*
 * Follows the way from connect.ini and the parlour's database to a running gateway, inside the
 * test's own process. loadSettings() joins the file's keys with values from zy_dm;
 * GatewayService::startUp() builds on that and either throws with a reason or leaves the timers
 * running, with collection on only if the file asks for it. The update check and the file times it
 * relies on are tested on files the test makes itself. The console, the operator and the clock are
 * handed in, so a test can read what was said and asked. Cases that need an installation build a
 * fresh one, so a changed key or a dropped table does not reach the next case.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <functional>
#include <optional>

#include "common/log.h"
#include "gateway/commands/command_table.h"
#include "gateway/core/file_info.h"
#include "gateway/service/gateway_service.h"
#include "store/config.h"
#include "store/gbk.h"
#include "store/schema.h"
#include "tests/support/gateway_harness.h"
#include "tests/support/read_only_path.h"

namespace {

// A parlour with its connect.ini in the same temporary folder.
struct Installation {
  TempParlour p{true};
  // Declared after p because its path is taken from p's folder.
  store::IniFile ini{p.path(QStringLiteral("connect.ini"))};
  // Only the connect string is written, so the other settings start from their defaults or from
  // the database.
  Installation() { ini.write(QStringLiteral("connectstring"), p.connectString()); }
};

// Creates the file, or cuts an existing one down to a single byte. The ASSERT leaves only this
// helper, so the calling test goes on after a failure here.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

}  // namespace

TEST(Settings, OnlyConnectStringGivesTheDefaultsAndTheParlourValues) {
  Installation i;
  const gateway::GatewaySettings s = gateway::loadSettings(i.ini, *i.p.db);
  EXPECT_FALSE(s.startCollection);
  EXPECT_FALSE(s.autoOffDuty);
  EXPECT_FALSE(s.earlyCircle);
  EXPECT_TRUE(s.remindBeforeEnd);
  EXPECT_TRUE(s.remindAtEnd);
  EXPECT_FALSE(s.roomLights);
  EXPECT_FALSE(s.addClockInRoom);
  EXPECT_EQ(s.earlyEnd, QTime(22, 0));
  EXPECT_FALSE(s.rankByShift);
  // The store code and the board come from the parlour's zy_dm row and not from a default of the
  // file.
  EXPECT_EQ(s.storeCode, QStringLiteral("01"));
  EXPECT_EQ(s.board, gateway::Board::Big);
  EXPECT_FALSE(s.headOfficeMembers);  // zy_dm.fzd "否"
  EXPECT_EQ(s.blockPhone, QString());
  EXPECT_FALSE(s.periodicSwap);
  EXPECT_EQ(s.lateCircleTo, QTime(19, 0));
  // An optional: a missing key gives 0, while a key that can't be read gives no value at all, as
  // the test of unreadable values shows.
  EXPECT_EQ(s.earlyClockOutMinutes, 0);
  // Without the key there is no period at all, which is not the same as a period of 0 days.
  EXPECT_FALSE(s.swapDays.has_value());
  EXPECT_FALSE(s.swapDate.isValid());
  EXPECT_EQ(s.gatewayPort, 8080);
  EXPECT_EQ(s.terminalPort, 180);
}

namespace {

// Every field behind a connect.ini key, as the file would hold it, so that a case shows which one moved.
QStringList described(const gateway::GatewaySettings& s) {
  // Two settings are compared through this list, so a mismatch is printed as key=value. Fields
  // that have no key in the table, such as those from zy_dm, do not take part.
  QStringList out;
  for (const gateway::GatewaySetting& e : gateway::kGatewaySettingTable)
    out << QLatin1String(e.key) + QLatin1Char('=') + store::settingText(s, e);
  return out;
}

// Collects what the settings reader logs while it lives.
class RoomlinkLog {
 public:
  RoomlinkLog() {
    // The list is static and still holds the lines of the previous instance.
    lines_.clear();
    previous_ = qInstallMessageHandler(&RoomlinkLog::take);
  }
  // Puts the earlier handler back. Instances must therefore not overlap: a second one would clear
  // the first one's lines, and ending them out of order would leave the wrong handler installed.
  ~RoomlinkLog() { qInstallMessageHandler(previous_); }
  const QStringList& lines() const { return lines_; }

 private:
  // Qt takes a plain function pointer as handler, so this is static and can write only to static
  // data. Messages of other categories are dropped, and none is passed on to the earlier handler.
  static void take(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (QLatin1String(context.category) == QLatin1String(lcRoomlink().categoryName())) lines_ << text;
  }
  static inline QStringList lines_;
  QtMessageHandler previous_;
};

}  // namespace

// Each key alone in the file changes its own field and nothing else.
TEST(Settings, EveryKeyLandsInItsOwnField) {
  // Each value differs from the field's default, or the case would pass without the key being
  // read: fcz1 and fcz2 are on by default and so are set to "0". The times all differ from each
  // other, so two keys that changed places would show.
  const struct {
    const char *key, *text;
    std::function<void(gateway::GatewaySettings&)> expect;
  } cases[] = {
      {"fdate", "2026-03-04", [](gateway::GatewaySettings& s) { s.swapDate = QDate(2026, 3, 4); }},
      {"autocj", "1", [](gateway::GatewaySettings& s) { s.startCollection = true; }},
      {"autolp", "1", [](gateway::GatewaySettings& s) { s.assignWhenShort = true; }},
      {"autohb", "1", [](gateway::GatewaySettings& s) { s.dailySwap = true; }},
      {"fautoxb", "1", [](gateway::GatewaySettings& s) { s.autoOffDuty = true; }},
      {"zbsbtime", "01:01:01", [](gateway::GatewaySettings& s) { s.earlyStart = QTime(1, 1, 1); }},
      {"zbxbtime", "02:02:02", [](gateway::GatewaySettings& s) { s.earlyEnd = QTime(2, 2, 2); }},
      {"zbqpflag", "1", [](gateway::GatewaySettings& s) { s.earlyCircle = true; }},
      {"zbbqptime", "03:03:03", [](gateway::GatewaySettings& s) { s.earlyCircleFrom = QTime(3, 3, 3); }},
      {"zbeqptime", "04:04:04", [](gateway::GatewaySettings& s) { s.earlyCircleTo = QTime(4, 4, 4); }},
      {"zhbsbtime", "05:05:05", [](gateway::GatewaySettings& s) { s.middleStart = QTime(5, 5, 5); }},
      {"zhbxbtime", "06:06:06", [](gateway::GatewaySettings& s) { s.middleEnd = QTime(6, 6, 6); }},
      {"zhbqpflag", "1", [](gateway::GatewaySettings& s) { s.middleCircle = true; }},
      {"zhbbqptime", "07:07:07", [](gateway::GatewaySettings& s) { s.middleCircleFrom = QTime(7, 7, 7); }},
      {"zhbeqptime", "08:08:08", [](gateway::GatewaySettings& s) { s.middleCircleTo = QTime(8, 8, 8); }},
      {"wbsbtime", "09:09:09", [](gateway::GatewaySettings& s) { s.lateStart = QTime(9, 9, 9); }},
      {"wbxbtime", "10:10:10", [](gateway::GatewaySettings& s) { s.lateEnd = QTime(10, 10, 10); }},
      {"wbqpflag", "1", [](gateway::GatewaySettings& s) { s.lateCircle = true; }},
      {"wbbqptime", "11:11:11", [](gateway::GatewaySettings& s) { s.lateCircleFrom = QTime(11, 11, 11); }},
      {"wbeqptime", "13:13:13", [](gateway::GatewaySettings& s) { s.lateCircleTo = QTime(13, 13, 13); }},
      {"gdbsbtime", "14:14:14", [](gateway::GatewaySettings& s) { s.fixedStart = QTime(14, 14, 14); }},
      {"gdbxbtime", "15:15:15", [](gateway::GatewaySettings& s) { s.fixedEnd = QTime(15, 15, 15); }},
      {"fdshb", "1", [](gateway::GatewaySettings& s) { s.periodicSwap = true; }},
      {"fdatelong", "9", [](gateway::GatewaySettings& s) { s.swapDays = 9; }},
      {"ftqxd", "4", [](gateway::GatewaySettings& s) { s.earlyClockOutMinutes = 4; }},
      {"fcz1", "0", [](gateway::GatewaySettings& s) { s.remindBeforeEnd = false; }},
      {"fcz2", "0", [](gateway::GatewaySettings& s) { s.remindAtEnd = false; }},
      {"fmp", "1", [](gateway::GatewaySettings& s) { s.roomLights = true; }},
      {"fjz", "1", [](gateway::GatewaySettings& s) { s.addClockInRoom = true; }},
      {"blockphone", "13912345678", [](gateway::GatewaySettings& s) { s.blockPhone = QStringLiteral("13912345678"); }},
  };
  QStringList covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    covered << QLatin1String(c.key);
    Installation i;
    // Loaded from the same installation before the key is written, so the two sides can differ
    // only by that key.
    gateway::GatewaySettings expected = gateway::loadSettings(i.ini, *i.p.db);
    c.expect(expected);
    i.ini.write(QLatin1String(c.key), QLatin1String(c.text));
    // Starts after the first load and the write, so only what the second load logs is counted.
    RoomlinkLog log;
    EXPECT_EQ(described(gateway::loadSettings(i.ini, *i.p.db)), described(expected));
    // A value that reads well must not be logged.
    EXPECT_EQ(log.lines(), QStringList());
  }
  // A key added to the table gets a case here; the ports have theirs below.
  for (const gateway::GatewaySetting& e : gateway::kGatewaySettingTable) {
    // Fails for a start-up key that has no case above, so a new key can't go untested.
    if (e.readAtStartUp && e.kind != store::SettingKind::Port) {
      EXPECT_TRUE(covered.contains(QLatin1String(e.key))) << e.key;
    }
  }

  Installation i;
  i.ini.write(QStringLiteral("gatewayport"), QStringLiteral("18080"));
  i.ini.write(QStringLiteral("terminalport"), QStringLiteral("1180"));
  // These columns of zy_dm feed the six fields checked below the two ports. Each is given a value
  // that changes its field, such as "07" in place of the store code "01".
  i.p.db->exec(QStringLiteral("update zy_dm set fczpb = ?, fdm = ?, flzgz = ?, fkfsb = ?, fhxm = ?, fzd = ?"),
               {QStringLiteral("是"), QStringLiteral("07"), QStringLiteral("定位牌"), QStringLiteral("是"),
                QStringLiteral("是"), QStringLiteral("是")});
  const gateway::GatewaySettings s = gateway::loadSettings(i.ini, *i.p.db);
  EXPECT_EQ(s.gatewayPort, 18080);
  EXPECT_EQ(s.terminalPort, 1180);
  EXPECT_TRUE(s.rankByShift);
  EXPECT_EQ(s.storeCode, QStringLiteral("07"));
  EXPECT_EQ(s.board, gateway::Board::FixedPosition);
  EXPECT_TRUE(s.announceOpenings);
  EXPECT_TRUE(s.noCheaperItem);
  EXPECT_TRUE(s.headOfficeMembers);

  // The last character is the letter o. A port that can't be read stops the load, where other keys
  // fall back to a default or to no value.
  i.ini.write(QStringLiteral("terminalport"), QStringLiteral("18o"));
  EXPECT_THROW(gateway::loadSettings(i.ini, *i.p.db), std::runtime_error);
}

// A value that does not read keeps the default and says why in the log; switches read as they always
// have: on only for "1" (fjz: off only for "0"), and a number that does not read is none.
TEST(Settings, ValuesThatDoNotReadKeepTheirDefaultAndAreLogged) {
  // An empty function means that the default stays. The times fail for missing seconds, a missing
  // leading zero, an hour of 25 or no text at all; the date fails because February has no 30th.
  // "on" turns fcz1 off because only "1" is on, while fjz goes on because only "0" is off.
  const struct {
    const char *key, *text;
    std::function<void(gateway::GatewaySettings&)> expect;
  } cases[] = {
      {"zbxbtime", "22:00", [](gateway::GatewaySettings&) {}},
      {"wbeqptime", "", [](gateway::GatewaySettings&) {}},
      {"gdbxbtime", "9:00:00", [](gateway::GatewaySettings&) {}},
      {"zhbbqptime", "25:00:00", [](gateway::GatewaySettings&) {}},
      {"fdate", "2026-02-30", [](gateway::GatewaySettings&) {}},
      {"fdatelong", "7天", [](gateway::GatewaySettings&) {}},
      {"autocj", "yes", [](gateway::GatewaySettings&) {}},
      {"fcz1", "on", [](gateway::GatewaySettings& s) { s.remindBeforeEnd = false; }},
      {"fjz", "是", [](gateway::GatewaySettings& s) { s.addClockInRoom = true; }},
      // Clock-out refuses to guess a margin: it fails until the file is corrected.
      {"ftqxd", "5分", [](gateway::GatewaySettings& s) { s.earlyClockOutMinutes.reset(); }},
      {"ftqxd", "", [](gateway::GatewaySettings& s) { s.earlyClockOutMinutes.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    Installation i;
    gateway::GatewaySettings expected = gateway::loadSettings(i.ini, *i.p.db);
    c.expect(expected);
    // Read as UTF-8, unlike in the test above, because some of these values are Chinese.
    i.ini.write(QLatin1String(c.key), QString::fromUtf8(c.text));
    RoomlinkLog log;
    EXPECT_EQ(described(gateway::loadSettings(i.ini, *i.p.db)), described(expected));
    // One line for each bad value. It is fatal because the next check reads the first line.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains(QLatin1String(c.key) + QLatin1Char('='))) << log.lines()[0].toStdString();
  }
  // Neither rule word in zy_dm: no board.
  Installation i;
  // A rule word that names neither board is not an error; it simply leaves the parlour without
  // one.
  i.p.db->exec(QStringLiteral("update zy_dm set flzgz = ?"), {QStringLiteral("轮牌")});
  EXPECT_EQ(gateway::loadSettings(i.ini, *i.p.db).board, gateway::Board::None);
}

TEST(UpdateCheck, OffersTheUpdaterOnlyForANewerRegisteredBuild) {
  // What zy_patchwell holds for the program: no row, the file's own two times, or the right
  // creation time with a different change time.
  enum Row { None, Matching, Other };
  struct Case {
    const char* name;
    Row row;
    bool updaterPresent;
    // The operator's replies in order. An empty list belongs to the cases where no question may be
    // asked.
    QList<bool> answers;
    gateway::UpdateCheck expected;
    int questions;
  } cases[] = {
      {"nothing registered", None, true, {}, gateway::UpdateCheck::NotRegistered, 0},
      {"times match the program file", Matching, true, {}, gateway::UpdateCheck::UpToDate, 0},
      {"newer build, no updater", Other, false, {}, gateway::UpdateCheck::NoUpdater, 0},
      {"newer build, Cancel", Other, true, {false}, gateway::UpdateCheck::Declined, 1},
      {"newer build, OK", Other, true, {true}, gateway::UpdateCheck::UpdaterStarted, 1},
  };
  // The build makes "roomlink"; an installer may rename it. The running file's own times count.
  for (const char* programName : {"roomlink", "Roomlink-2.1"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(programName), QLatin1String(c.name)).toStdString());
      TempParlour p;
      const QDir dir(p.dir.path());
      const QString program = dir.filePath(QLatin1String(programName));
      touch(program);
      // The updater is looked for beside the program, so its presence is just a file in the same
      // folder.
      if (c.updaterPresent) touch(dir.filePath(QStringLiteral("Patchwell")));
      // The times are read back from the file through the function under test, so "Matching" holds
      // whatever the file system recorded.
      const QString created = store::dateTimeText(gateway::fileTime(program, gateway::FileTimeKind::Creation));
      const QString written = store::dateTimeText(gateway::fileTime(program, gateway::FileTimeKind::LastWrite));
      // If the time could not be read, the row and the program would agree on the zero time and
      // the matching case would prove nothing.
      ASSERT_NE(written, store::dateTimeText(gateway::zeroDateTime()));
      // The row keeps the name Roomlink.exe under both program names, so the lookup does not
      // depend on what the running file is called.
      const QString insert =
          QStringLiteral("insert into zy_patchwell (fappname, fcreatetime, fchangetime) values ('Roomlink.exe', ?, ?)");
      if (c.row == Matching) p.db->exec(insert, {created, written});
      // The registered change time lies years before that of the file just made, and the update is
      // still offered: what counts is that the times differ, not which is later.
      if (c.row == Other) p.db->exec(insert, {created, QStringLiteral("2020-01-01 00:00:00")});
      ScriptedOperator op;
      op.answers = c.answers;
      QStringList launched;
      // The launcher is handed in and only notes the path, so no program is started. Returning
      // true reports a successful start.
      const gateway::UpdateCheck r = gateway::checkForUpdate(*p.db, program, op, [&](const QString& path) {
        launched << path;
        return true;
      });
      EXPECT_EQ(r, c.expected);
      EXPECT_EQ(op.asked.size(), c.questions);
      if (c.questions) {
        EXPECT_EQ(op.asked[0], QStringLiteral("系统提示|检测到系统有更新，是否启动系统更新？"));
      }
      // The updater may be launched only after an OK, and with its full path.
      EXPECT_EQ(launched, c.expected == gateway::UpdateCheck::UpdaterStarted
                              ? QStringList{dir.filePath(QStringLiteral("Patchwell"))}
                              : QStringList{});
    }
  }
}

// The reminder timer goes with collection; the scheduler and the shift check run either way.
TEST(Startup, CollectionOffUnlessAutocjAndTheSchedulerAlwaysRuns) {
  ensureTestApplication();
  for (const bool autocj : {false, true}) {
    SCOPED_TRACE(autocj);
    Installation i;
    i.ini.write(QStringLiteral("gatewayport"), QString::number(freeUdpPort()));
    if (autocj) {
      i.ini.write(QStringLiteral("autocj"), QStringLiteral("1"));
      i.ini.write(QStringLiteral("autolp"), QStringLiteral("1"));
    }
    gateway::MemoryConsole console;
    ScriptedOperator op;
    gateway::GatewayService service(i.p.programClock, console, op, gateway::commandTable());
    service.setListenAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))));
    EXPECT_EQ(service.collecting(), autocj);
    EXPECT_EQ(service.reminderTimer().isActive(), autocj);
    EXPECT_TRUE(service.schedulerTimer().isActive());
    EXPECT_TRUE(service.shiftCheckTimer().isActive());
    const QStringList expected =
        autocj ? QStringList{QStringLiteral("数据采集已开启"), QStringLiteral("开启技师自动下班以及自动圈牌"),
                             QStringLiteral("开启缺技师时系统自动安排技师")}
               : QStringList{QStringLiteral("开启技师自动下班以及自动圈牌")};
    // The whole list is compared, so the order counts as well: collection is announced before the
    // scheduler, and the automatic assignment after it.
    EXPECT_EQ(console.lines(), expected);
    EXPECT_TRUE(op.asked.isEmpty());
  }
}

TEST(Startup, CollectionServesTerminalsUntilStopped) {
  ensureTestApplication();
  Installation i;
  i.ini.write(QStringLiteral("gatewayport"), QString::number(freeUdpPort()));
  QUdpSocket terminal;
  ASSERT_TRUE(terminal.bind(QHostAddress::LocalHost, 0));
  i.ini.write(QStringLiteral("terminalport"), QString::number(terminal.localPort()));
  gateway::MemoryConsole console;
  ScriptedOperator op;
  gateway::GatewayService service(i.p.programClock, console, op, gateway::commandTable());
  service.setListenAddress(QHostAddress::LocalHost);
  ASSERT_TRUE(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))));
  // Leaves the download socket bound, so that the next step has something to release.
  ASSERT_TRUE(service.downloadEndpoint().bind(QHostAddress::LocalHost, 0));  // as a menu download leaves it

  service.startCollection();
  // Starting collection has to close the download socket.
  EXPECT_EQ(service.downloadEndpoint().state(), QAbstractSocket::UnconnectedState);
  // Read while collection runs and kept, so the request after the stop goes to the port that was
  // served before.
  const quint16 port = service.udp().localPort();
  terminal.writeDatagram("101#0#12#0#", QHostAddress::LocalHost, port);
  EXPECT_TRUE(awaitDatagram(terminal).startsWith("101#0#12#0#f0#"));

  service.stopCollection();
  EXPECT_EQ(console.lines().last(), QStringLiteral("数据采集关闭"));
  EXPECT_FALSE(service.reminderTimer().isActive());
  // Another room's request, so it can't be taken for a repeat of the one already answered.
  terminal.writeDatagram("102#0#12#0#", QHostAddress::LocalHost, port);
  // An empty result means that 300 ms passed without a reply.
  EXPECT_EQ(awaitDatagram(terminal, 300), QByteArray());
}

TEST(Startup, HeadOfficeStringOnlyWhenTheParlourSaysSoAndNeverOnTheConsole) {
  ensureTestApplication();
  for (const bool headOffice : {false, true}) {
    SCOPED_TRACE(headOffice);
    Installation i;
    // The head-office row is there either way; only the parlour's word makes it used.
    if (headOffice) i.p.db->exec(QStringLiteral("update zy_dm set fzd = ?"), {QStringLiteral("是")});
    // The four columns turn up in the connect string below: fip as Data Source, fdatabase as
    // Initial Catalog, fuser as User ID and fpwd as Password.
    i.p.db->exec(QStringLiteral("insert into zy_dtsset (fip, fdatabase, fuser, fpwd) values (?, ?, ?, ?)"),
                 {QStringLiteral("10.1.1.1"), QStringLiteral("hq"), QStringLiteral("sa"), QStringLiteral("s3cret")});
    gateway::MemoryConsole console;
    ScriptedOperator op;
    gateway::GatewayService service(i.p.programClock, console, op, gateway::commandTable());
    ASSERT_TRUE(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))));
    EXPECT_EQ(service.settings().headOfficeConnectString,
              headOffice
                  ? QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=hq;"
                                   "Data Source=10.1.1.1;Password=s3cret")
                  : QString());
    // The password belongs in the settings but must not be in any line the operator can see.
    for (const QString& line : console.lines()) EXPECT_FALSE(line.contains(QStringLiteral("s3cret")));
  }
}

TEST(Startup, FailsWithTheReasonWhenTheDatabaseIsMissingOrBroken) {
  ensureTestApplication();
  gateway::MemoryConsole console;
  ScriptedOperator op;
  // There is no parlour yet to lend its clock, so the first service gets a fixed one.
  store::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(14, 0)));
  {
    gateway::GatewayService service(clock, console, op, gateway::commandTable());
    // The folder does not exist, so no connect string can be read; that too has to surface as a
    // DbError.
    EXPECT_THROW(service.startUp(store::IniFile(QDir::temp().filePath(QStringLiteral("no-such-folder/connect.ini"))),
                                 QDir::temp().filePath(QStringLiteral("roomlink"))),
                 store::DbError);
  }
  Installation i;
  // The connect string is good and the file opens, but the table with the parlour's settings is
  // gone. The failure comes from a later step than the one above.
  i.p.db->exec(QStringLiteral("drop table zy_dm"));
  gateway::GatewayService service(i.p.programClock, console, op, gateway::commandTable());
  EXPECT_THROW(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))), store::DbError);
  EXPECT_FALSE(service.collecting());
}

// A database one release behind (a table added since) would fail that table's tick every time:
// the start is refused, naming the table and the step that brings the file up to date, and that
// step (parlour-db init, as postinst runs it) keeps the rows and lets the next start through.
TEST(Startup, DatabaseWithoutANewerTableIsRefusedUntilBroughtUpToDate) {
  ensureTestApplication();
  gateway::MemoryConsole console;
  ScriptedOperator op;
  for (const char* table : {"zy_shiftswap", "zy_yzcw"}) {
    SCOPED_TRACE(table);
    Installation i;
    // Counted before the repair, to show afterwards that bringing the file up to date kept the
    // rooms.
    const QString rooms = i.p.db->value(QStringLiteral("select count(*) from zy_room"));
    i.p.db->exec(QStringLiteral("drop table ") + QLatin1String(table));
    {
      // The inner block ends the refused service before the schema is changed below.
      gateway::GatewayService service(i.p.clock, console, op, gateway::commandTable());
      try {
        service.startUp(i.ini, i.p.path(QStringLiteral("roomlink")));
        ADD_FAILURE() << "started on a database without " << table;
      } catch (const store::DbError& e) {
        // The message must name the missing table and also the command that adds it.
        EXPECT_TRUE(e.text().contains(QLatin1String(table))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("parlour-db init"))) << e.text().toStdString();
      }
      EXPECT_FALSE(service.collecting());
    }
    // Run on a database that already has its other tables: it has to add the missing one and leave
    // the rest alone.
    store::schema::create(*i.p.db);
    EXPECT_EQ(i.p.db->value(QStringLiteral("select count(*) from zy_room")), rooms);
    gateway::GatewayService service(i.p.clock, console, op, gateway::commandTable());
    EXPECT_TRUE(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))));
  }
}

// What can only fail later is refused at the start with its reason; what can be read past is.
TEST(Startup, BadConnectIniIsRefusedOrReadPastAtTheStart) {
  ensureTestApplication();
  // One free port serves all the cases, since each service is gone before the next one is made.
  const QString port = QString::number(freeUdpPort());
  const struct {
    const char* name;
    QList<std::pair<const char*, QString>> keys;
    bool utf8Mark;
    bool readOnlyDatabase;
    // Chooses the branch: with a refusal the start must throw and line is not read; with nullptr
    // the start must succeed and line must be on the console.
    const char* refusal;  // nullptr: starts
    const char* line;     // a console line it must write
  } cases[] = {
      {"gateway port 0", {{"gatewayport", "0"}}, false, false, "gatewayport: 0 is not a port number", nullptr},
      {"gateway port out of range", {{"gatewayport", "70000"}}, false, false, "gatewayport: 70000", nullptr},
      {"terminal port 0", {{"gatewayport", port}, {"terminalport", "0"}}, false, false, "terminalport: 0", nullptr},
      {"database file read-only", {{"gatewayport", port}}, false, true, "can be read but not written", nullptr},
      {"blockphone not 11 digits",
       {{"gatewayport", port}, {"blockphone", "#"}},
       false,
       false,
       nullptr,
       "connect.ini blockphone=\"#\" is not an 11-digit number; ignored"},
      {"UTF-8 byte-order mark", {{"gatewayport", port}, {"autocj", "1"}}, true, false, nullptr, "数据采集已开启"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation i;
    for (const auto& [k, v] : c.keys) i.ini.write(QString::fromLatin1(k), v);
    // The mark is put in front only after the keys are written. The content is read in full first,
    // because opening for writing empties the file.
    if (c.utf8Mark) {
      QFile f(i.ini.path());
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray content = f.readAll();
      f.close();
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("\xEF\xBB\xBF" + content);
    }
    // Declared after the installation, so it is destroyed first, while the folder still exists.
    std::optional<ReadOnlyPath> readOnly;
    if (c.readOnlyDatabase) {
      readOnly.emplace(i.p.path(QStringLiteral("parlour.db")));
      // Where the file can't be made read-only the case proves nothing. The skip leaves the whole
      // test, so the cases after this one are not run either.
      if (!readOnly->ok()) GTEST_SKIP() << readOnly->why().toStdString();
    }
    gateway::MemoryConsole console;
    ScriptedOperator op;
    gateway::GatewayService service(i.p.programClock, console, op, gateway::commandTable());
    service.setListenAddress(QHostAddress::LocalHost);
    // Bad ports and database trouble need not throw the same type, so the base class is caught and
    // only the text is compared.
    if (c.refusal) {
      try {
        service.startUp(i.ini, i.p.path(QStringLiteral("roomlink")));
        ADD_FAILURE() << "started";
      } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.refusal))) << e.what();
      }
      EXPECT_FALSE(service.collecting());
      continue;
    }
    ASSERT_TRUE(service.startUp(i.ini, i.p.path(QStringLiteral("roomlink"))));
    EXPECT_TRUE(console.lines().contains(QString::fromUtf8(c.line)))
        << console.lines().join(QLatin1Char('\n')).toStdString();
    // A byte-order mark taken as part of the first line would hide the section header, and the
    // keys would be missed.
    for (const QString& line : console.lines()) EXPECT_FALSE(line.contains(QLatin1String("no [connect] section")));
    // The bad number is dropped and not just reported; the other case that starts has no such key.
    EXPECT_TRUE(service.settings().blockPhone.isEmpty());
  }
}

TEST(TickTimer, AnErrorEndsOnlyThatTick) {
  ensureTestApplication();
  common::TickTimer timer(5, lcRoomlink);
  int runs = 0;
  timer.setBody([&] {
    // Counted before the throw, so a failed run counts too.
    ++runs;
    throw std::runtime_error("tick failed");
  });
  QSignalSpy ticks(&timer, &common::TickTimer::ticked);
  timer.start();
  // Each wait returns at the next tick, or false after a second without one, so a timer stopped by
  // the error ends the loop instead of hanging it.
  while (ticks.size() < 3 && ticks.wait(1000)) {
  }
  EXPECT_GE(runs, 3);
  EXPECT_TRUE(timer.isActive());
  timer.stop();
  // 50 ms is ten intervals, enough for a tick to show if stop() had not worked.
  EXPECT_FALSE(ticks.wait(50));
}

TEST(FileInfo, TimesAndVersionStamps) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("f"));
  touch(file);
  {
    // The block closes the file again before its times are read.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 7)), QFileDevice::FileModificationTime));
  }
  // Times are cut to even seconds: 9:30:07 is read as 9:30:06.
  EXPECT_EQ(gateway::fileTime(file, gateway::FileTimeKind::LastWrite), QDateTime(QDate(2026, 3, 1), QTime(9, 30, 6)))
      << "odd second dropped";
  // A missing file does not throw; it gives this fixed date at midnight.
  EXPECT_EQ(gateway::fileTime(dir.filePath(QStringLiteral("missing")), gateway::FileTimeKind::Creation),
            QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

  struct Case {
    QByteArray content;
    QString version;
  } cases[] = {
      {QByteArray("\x7f"
                  "ELF...") +
           gateway::kVersionStampPrefix + QByteArray("2.1.0.15") + '\0' + "tail",
       "2.1.0.15"},
      {QByteArray(gateway::kVersionStampPrefix) + "02.01.00.15", "2.1.0.15"},
      {QByteArray("no stamp here"), ""},
      {QByteArray(gateway::kVersionStampPrefix) + QByteArray(1, '\0') + gateway::kVersionStampPrefix + "1.2.3", ""},
  };
  for (const Case& c : cases) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.content);
    f.close();
    EXPECT_EQ(gateway::versionText(file), c.version) << c.content.toStdString();
  }
  // A missing file gives "-1", which keeps it apart from a file without a stamp.
  EXPECT_EQ(gateway::versionText(dir.filePath(QStringLiteral("missing"))), QStringLiteral("-1"));
}

// A scheduled step that fails with its transaction still open does not carry it into the next
// step: the timer idiom rolls it back after the tick.
TEST(Startup, ScheduledStepLeftOpenIsRolledBackAfterItsTick) {
  ensureTestApplication();
  Installation i;
  gateway::MemoryConsole console;
  ScriptedOperator op;
  gateway::GatewayService service(i.p.programClock, console, op, gateway::commandTable());
  ASSERT_TRUE(service.startUp(i.ini, i.p.dir.path()));
  // With the timer stopped, the one tick of this test is the direct call below.
  service.schedulerTimer().stop();
  store::Db& db = service.db();
  service.schedulerTimer().setBody([&] {
    // The transaction is begun in plain SQL and nothing in the body ends it, so the throw leaves
    // it open with a row in it.
    db.exec(QStringLiteral("begin"));
    db.exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values ('足疗101', '9')"));
    throw std::runtime_error("a step failed halfway");
  });
  // Runs the body at once, without the event loop. The error must stay inside the tick, or it
  // would end the test here.
  service.schedulerTimer().tick();
  EXPECT_FALSE(db.inTransaction());
  // The row must be gone as well: a commit would also have closed the transaction and passed the
  // check above.
  EXPECT_EQ(i.p.db->value(QStringLiteral("select count(*) from zy_hjs")), QStringLiteral("0"));
}
