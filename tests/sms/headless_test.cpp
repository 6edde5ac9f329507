/*
 * Runs textpost as a child process in headless mode against a temporary database and a simulated
 * gateway, and judges it from outside: by its console output, its exit code, the messages the
 * gateway accepted, and the rows and settings left behind. Each child gets its lock folder inside
 * the test's own temporary folder, so its lock cannot clash with a copy running elsewhere on the
 * machine. A test first writes the ini file the child will read, then starts it, waits for a sign
 * of progress, stops it, and only then reads the rest of its output. The clipping test differs: it
 * builds the runner in this process and captures its console in a temporary file.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <optional>

#include "common/headless_operator.h"
#include "common/log.h"
#include "sms/app/headless.h"
#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "store/secret.h"
#include "tests/sms/sms_support.h"
#include "tests/support/dead_output.h"
#include "tests/support/read_only_path.h"
#include "tests/support/temp_parlour.h"

namespace {

// Starts from the current environment because setProcessEnvironment replaces the child's whole
// environment. Beginning with an empty one would also lose the PARLOUR_KEY_FILE that main() sets
// for the test run.
QProcessEnvironment lockDir(const QString& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PARLOUR_LOCK_DIR", dir);
  return env;
}

// Collects output in out until line appears anywhere in it, so a partial line matches too. False
// means the time ran out or the process ended first; out then still holds what was read, for the
// failure message.
bool waitForLine(QProcess& p, QByteArray& out, const QByteArray& line, int ms) {
  QDeadlineTimer d(ms);
  while (!out.contains(line)) {
    if (d.hasExpired() || p.state() == QProcess::NotRunning) return false;
    // The time may run out between the check above and this call. The floor of 1 ms also keeps a
    // negative value from reaching Qt, which would take it as a wait without limit.
    p.waitForReadyRead(int(std::max<qint64>(1, d.remainingTime())));
    out += p.readAllStandardOutput();
  }
  return true;
}

// Asks first and kills only after five seconds. A killed process reports CrashExit, so a later
// check for NormalExit also proves that the program ended on request. The last wait collects a
// killed process; output already received can still be read afterwards.
void stop(QProcess& p) {
  p.terminate();
  if (!p.waitForFinished(5000)) p.kill();
  p.waitForFinished(5000);
}

}  // namespace

TEST(TextpostHeadless, SendsTheQueueAndRaisesOneBalanceAlarm) {
  TempParlour p;
  // Phones end in 1 to 3 and times run from 10:00:01 to 10:00:03, so the sending order checked
  // below is fixed by the data.
  for (int i = 1; i <= 3; ++i)
    p.db->exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fdatetime, fadg) "
                              "values ('客人', ?, '您好', '等待发送', ?, '411623')"),
               {QStringLiteral("1380000000%1").arg(i), QStringLiteral("2020-01-01 10:00:0%1").arg(i)});
  // A balance of 50 lies under the alarm count of 100 set below, and the last alarm day in 2000 is
  // long past, so an alarm is due at once.
  SimProcess sim({"--balance", "50"});
  store::IniFile ini(p.path("connect.ini"));
  writeSendingConfig(
      ini, p.connectString(), sim.address().port,
      {{"smsalarmcount", "100"}, {"smsalarmphone", "13800000009"}, {"smsalarmday", "2000-01-01 00:00:00"}});

  QProcess textpost;
  textpost.setProcessEnvironment(lockDir(p.dir.path()));
  textpost.start(TEXTPOST, {"--headless", "--config", ini.path(), "--balance-interval", "1"});
  QByteArray out;
  // Three queued rows, then the alarm row the balance watch queues, all sent.
  QDeadlineTimer deadline(20000);
  // Ends at the fourth accepted message or after 20 seconds. A timeout is not reported here: the
  // size check below fails and prints the log.
  while (sim.accepted().size() < 4 && !deadline.hasExpired()) {
    textpost.waitForReadyRead(200);
    out += textpost.readAllStandardOutput();
  }
  QThread::msleep(1500);  // a second balance tick must not raise a second alarm
  stop(textpost);
  out += textpost.readAllStandardOutput();
  const QString log = QString::fromUtf8(out);

  // Cancel is the answer that keeps the unsent rows. Any answer that deleted them would leave
  // nothing for the gateway.
  EXPECT_TRUE(log.contains(QStringLiteral("系统存在未发送的短信，是否删除所有未发送短信？ -> Cancel")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("发送服务: 服务已启动"))) << log.toStdString();
  const QStringList accepted = sim.accepted();
  // Fatal, because accepted[3] is read below. Exactly four also shows that the extra balance ticks
  // queued no second alarm.
  ASSERT_EQ(accepted.size(), 4) << log.toStdString();
  EXPECT_EQ(accepted.mid(0, 3),
            (QStringList{"13800000001 您好【店】", "13800000002 您好【店】", "13800000003 您好【店】"}));
  EXPECT_EQ(
      accepted[3],
      QStringLiteral("13800000009 尊敬的朔岚软件客户您好：您的剩余短信数量为50条，已低于告警值，请及时充值。【店】"));
  EXPECT_EQ(p.db->value("select count(*) from sms_mess where fstate = '已发送'"), QStringLiteral("4"));
  // After a send, ftype holds the gateway's reply, which begins with "1," when the message was
  // accepted.
  EXPECT_EQ(p.db->value("select count(*) from sms_mess where ftype like '1,%'"), QStringLiteral("4"));
  // Only the time of day is compared, since the date part depends on the day of the run.
  EXPECT_TRUE(ini.read("smsalarmday").endsWith(QStringLiteral(" 17:00:00")));
}

// `textpost --headless | head`: standard output's reader has gone. The queue is still sent, the
// program ends only when told, and the failed write is logged once.
TEST(TextpostHeadless, ClosedStandardOutputEndsNothing) {
  TempParlour p;
  p.db->exec(
      QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fdatetime, fadg) "
                     "values ('客人', '13800000001', '您好', '等待发送', '2020-01-01 10:00:01', '411623')"));
  SimProcess sim;
  store::IniFile ini(p.path("connect.ini"));
  writeSendingConfig(ini, p.connectString(), sim.address().port);

  QProcess textpost;
  textpost.setProcessEnvironment(lockDir(p.dir.path()));
  ASSERT_TRUE(startWithDeadStandardOutput(textpost, TEXTPOST, {"--headless", "--config", ini.path()}));
  QDeadlineTimer deadline(20000);
  // Progress is watched at the gateway because standard output has no reader. The state check ends
  // the wait early if the failed write brings the program down.
  while (sim.accepted().isEmpty() && !deadline.hasExpired() && textpost.state() == QProcess::Running)
    QThread::msleep(50);
  EXPECT_EQ(textpost.state(), QProcess::Running);
  stop(textpost);
  const QString err = QString::fromUtf8(textpost.readAllStandardError());
  EXPECT_EQ(sim.accepted(), QStringList{"13800000001 您好【店】"}) << err.toStdString();
  EXPECT_EQ(textpost.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(textpost.exitCode(), 0);
  EXPECT_EQ(err.count(QStringLiteral("standard output")), 1) << err.toStdString();
}

TEST(TextpostHeadless, SecondCopyEndsWithoutTouchingTheDatabase) {
  TempParlour p;
  store::IniFile first(p.path("first.ini"));
  first.write("connectstring", p.connectString());
  QProcess a;
  a.setProcessEnvironment(lockDir(p.dir.path()));
  a.start(TEXTPOST, {"--headless", "--config", first.path()});
  QByteArray outA;
  // The second copy may start only once the first reports that it is running; otherwise the two
  // would race for the lock and either could win.
  ASSERT_TRUE(waitForLine(a, outA, "Textpost headless: running", 10000)) << outA.constData();

  // The second copy is pointed at a database that does not exist yet: opening it would create the file.
  store::IniFile second(p.path("second.ini"));
  const QString untouched = p.path("second.db");
  second.write("connectstring", QStringLiteral("Provider=SQLite;Data Source=") + untouched);
  QProcess b;
  // Both copies must share one lock folder, or they would not exclude each other.
  b.setProcessEnvironment(lockDir(p.dir.path()));
  b.start(TEXTPOST, {"--headless", "--config", second.path()});
  ASSERT_TRUE(b.waitForFinished(10000));
  EXPECT_EQ(b.exitCode(), 1);
  EXPECT_EQ(QString::fromUtf8(b.readAllStandardOutput()).trimmed(),
            QStringLiteral("[信息] 朔岚足浴短信平台已经运行！请勿重复运行"));
  EXPECT_FALSE(QFile::exists(untouched));
  EXPECT_EQ(a.state(), QProcess::Running);
  stop(a);
  EXPECT_EQ(a.exitStatus(), QProcess::NormalExit);

  // Once the first copy has ended, a new one starts.
  b.start(TEXTPOST, {"--headless", "--config", first.path()});
  QByteArray outB;
  EXPECT_TRUE(waitForLine(b, outB, "Textpost headless: running", 10000)) << outB.constData();
  stop(b);
}

TEST(TextpostHeadless, HugeGatewayAnswerIsClippedOnTheConsole) {
  TempParlour p;
  store::IniFile ini(p.path("connect.ini"));
  ini.write("smsalarmcount", "100");
  ini.write("smsalarmphone", "13800000009");
  ini.write("smsalarmday", "2000-01-01 00:00:00");
  // Five megabytes on one line with no line break, so the length limit has to do the clipping, not
  // the end of a line.
  const QByteArray body(5 * 1024 * 1024, 'x');
  RawListener broken("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
  sms::HttpSmsGateway gw({QStringLiteral("127.0.0.1"), broken.port()});
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  sms::SmsSettings settings;
  settings.user = "shuolan";
  settings.password = "secret";
  {
    common::HeadlessOperator op(
        lcTextpost(), [](const QString&) {}, false, QStringLiteral("Cancel"));
    textpost::HeadlessRunner runner(*p.db, p.clock, ini, settings, gw, op, out);
    EXPECT_EQ(runner.service().balanceTick().kind, sms::BalanceResult::Error);
  }
  // The runner and operator are gone by now. A stream that was written to must be repositioned
  // before it is read.
  std::rewind(out);
  QByteArray printed;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) printed.append(buf, qsizetype(n));
  std::fclose(out);
  const QString text = QString::fromUtf8(printed);
  EXPECT_LT(printed.size(), 600) << printed.left(600).constData();
  EXPECT_TRUE(text.contains(QStringLiteral("balance watch skipped: ")));
  // Only the answer's first line, clipped, ever reaches the program; the megabytes are never read.
  EXPECT_TRUE(text.contains(QString(sms::smsgw::kReplyChars, QLatin1Char('x')))) << text.toStdString();
  // Together with the check above this pins the length exactly: a run of kReplyChars is printed,
  // one character more is not.
  EXPECT_FALSE(text.contains(QString(sms::smsgw::kReplyChars + 1, QLatin1Char('x')))) << text.toStdString();
}

// What Textpost cannot work with is refused at the start, with the reason, before it writes
// connect.ini or makes a key.
TEST(TextpostHeadless, BadStartIsRefusedBeforeAnythingIsWritten) {
  // Each case changes one thing in an otherwise usable setup; reason is a piece of the text
  // expected on standard error.
  const struct {
    const char* name;
    QList<std::pair<const char*, const char*>> keys;
    bool badDatabase;
    bool readOnlyDatabase;
    const char* reason;
  } cases[] = {
      {"smsport not a number", {{"smsport", "x80"}}, false, false, "smsport: x80 is not a port number"},
      {"smsport 0", {{"smsport", "0"}}, false, false, "smsport: 0 is not a port number"},
      {"smsport out of range", {{"smsport", "70000"}}, false, false, "smsport: 70000 is not a port number"},
      {"database that does not open", {}, true, false, "does not exist"},
      {"database file read-only", {}, false, true, "can be read but not written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempParlour p;
    store::IniFile ini(p.path("connect.ini"));
    ini.write("connectstring", c.badDatabase
                                   ? QString(QStringLiteral("Provider=SQLite;Data Source=") + p.path("none.db"))
                                   : p.connectString());
    // A plain password would be sealed at a normal start, which rewrites connect.ini and needs a
    // key. That makes both checks at the end meaningful.
    ini.write("smspwd", "plain-secret");
    for (const auto& [k, v] : c.keys) ini.write(QString::fromLatin1(k), QString::fromLatin1(v));
    // Filled only for the read-only case. Being declared after p, it is destroyed before the
    // temporary folder is.
    std::optional<ReadOnlyPath> readOnly;
    if (c.readOnlyDatabase) {
      readOnly.emplace(p.path("parlour.db"));
      // Skipping leaves the whole test, so this case stands last in the table, after the others
      // have run.
      if (!readOnly->ok()) GTEST_SKIP() << readOnly->why().toStdString();
    }
    QFile before(ini.path());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray content = before.readAll();
    before.close();
    QProcessEnvironment env = lockDir(p.dir.path());
    // A fresh path for each case: the key file shared by the test run may already exist and would
    // hide a newly made one.
    env.insert("PARLOUR_KEY_FILE", p.path("machine.key"));
    QProcess textpost;
    textpost.setProcessEnvironment(env);
    textpost.start(TEXTPOST, {"--headless", "--config", ini.path()});
    ASSERT_TRUE(textpost.waitForFinished(20000));
    EXPECT_EQ(textpost.exitCode(), 1);
    const QString err = QString::fromUtf8(textpost.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.reason))) << err.toStdString();
    // Opened again so that reading starts at the first byte of what is on disk now.
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), content) << "connect.ini untouched";
    EXPECT_FALSE(QFile::exists(p.path("machine.key"))) << "no key made";
  }
}

TEST(TextpostHeadless, PlainPasswordIsSealedAndAnUnopenedOneSaysWhy) {
  TempParlour p;
  store::IniFile ini(p.path("connect.ini"));
  // Port 0 will do here: no message is queued, so no gateway is needed.
  writeSendingConfig(ini, p.connectString(), 0);
  // One full start and stop. The result of the wait is ignored on purpose, so that the caller's
  // checks judge the output.
  auto run = [&](QByteArray* err) {
    QProcess textpost;
    textpost.setProcessEnvironment(lockDir(p.dir.path()));
    textpost.start(TEXTPOST, {"--headless", "--config", ini.path()});
    QByteArray out;
    waitForLine(textpost, out, "Textpost headless: running", 10000);
    stop(textpost);
    out += textpost.readAllStandardOutput();
    *err = textpost.readAllStandardError();
    return QString::fromUtf8(out);
  };
  QByteArray err;
  QString out = run(&err);
  EXPECT_TRUE(out.contains(QStringLiteral("发送服务: 服务已启动"))) << out.toStdString();
  const QString sealed = ini.read("smspwd");
  EXPECT_TRUE(store::secret::isProtected(sealed)) << sealed.toStdString();
  // Opens here because the child inherited the same PARLOUR_KEY_FILE as this process.
  EXPECT_EQ(store::secret::unprotect(sealed), QStringLiteral("secret"));

  // Sealed with a key this machine does not have: the start check refuses and stderr says why.
  QTemporaryDir elsewhere;
  ini.write("smspwd", store::secret::protect(QStringLiteral("secret"), elsewhere.filePath("other.key")));
  out = run(&err);
  EXPECT_TRUE(out.contains(QStringLiteral("短信网关用户密码未设置，不能开启服务"))) << out.toStdString();
  EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("smspwd: protected value does not open")))
      << err.constData();
}
