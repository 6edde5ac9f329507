// The parlour's whole day across the programs, as they run at a parlour: one SQLite database made
// by parlour-db, Roomlink and Textpost as headless processes with a set clock, the SMS gateway
// stand-in, and a room terminal on loopback. Each step checks the reply bytes and the rows; the
// rules every step must keep are checked after each one. The second run puts a front-desk writer
// holding the database's write lock for a moment in front of every step.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <cstdio>
#include <memory>

#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/vocabulary/technicians.h"

namespace {

const QString kPhone = QStringLiteral("13810007919");  // member H001, card M0001, balance 650
const QString kSignature = QStringLiteral("【朔岚】");
const QByteArray kFixedBlock = "10101010101010101010#";

// A whole reply: echo prefix, code head, fixed block, text padded with full-width spaces to 200
// bytes, "#".
QByteArray reply(const QByteArray& request, const QByteArray& head, const QString& text) {
  QByteArray body = store::gbk::encode(text);
  while (body.size() < 200) body += "\xA1\xA1";
  return request.left(11) + head + kFixedBlock + body + "#";
}

QString spaces(int n) { return QString(n, QLatin1Char(' ')); }

// `at` is the database's time; under a run with PARLOUR_TEST_GETDATE_SHIFT the program's own clock
// is that far from it, and the programs must find the database's time themselves.
QString programClockAt(const QString& at) {
  const qint64 shift = qEnvironmentVariable("PARLOUR_TEST_GETDATE_SHIFT").toLongLong();
  const QDateTime t = QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return shift == 0 || !t.isValid() ? at : t.addSecs(-shift).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QProcessEnvironment environmentIn(const QString& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PARLOUR_LOCK_DIR"), dir);
  env.insert(QStringLiteral("PARLOUR_KEY_FILE"), dir + QStringLiteral("/machine.key"));
  return env;
}

void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(10000)) p.kill();
  p.waitForFinished(5000);
}

// Reads a process's standard output until a line holds `text`.
bool waitForOutput(QProcess& p, QByteArray& seen, const QString& text, int ms) {
  const QByteArray wanted = text.toUtf8();
  QDeadlineTimer deadline(ms);
  while (!seen.contains(wanted)) {
    if (deadline.hasExpired() || p.state() == QProcess::NotRunning) return false;
    p.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(200))));
    seen += p.readAllStandardOutput();
  }
  return true;
}

quint16 freeUdpPort() {
  QUdpSocket s;
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

class ParlourDay {
 public:
  explicit ParlourDay(bool deskWriter) : deskWriter_(deskWriter) {
    dbPath_ = dir_.filePath(QStringLiteral("parlour.db"));
    QProcess init;
    init.start(QStringLiteral(PARLOUR_DB_PATH), {QStringLiteral("init"), dbPath_, QStringLiteral("--demo"),
                                                 QStringLiteral("--terminal"), QStringLiteral("127.0.0.1")});
    EXPECT_TRUE(init.waitForFinished(30000));
    EXPECT_EQ(init.exitCode(), 0) << init.readAllStandardError().constData();
    db_ = store::Db::open(connectString(), clock_);
    db_->setLockWait(5000);

    EXPECT_TRUE(terminal_.bind(QHostAddress::LocalHost, 0));
    gatewayPort_ = freeUdpPort();
    smsLog_ = dir_.filePath(QStringLiteral("sms.log"));
    sim_.start(QStringLiteral(SMSGATE_SIM_PATH),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log"), smsLog_});
    QByteArray simOut;
    EXPECT_TRUE(waitForOutput(sim_, simOut, QStringLiteral("listening on 127.0.0.1:"), 10000));
    const QString simPort = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"))
                                .match(QString::fromUtf8(simOut))
                                .captured(1);

    ini_ = std::make_unique<store::IniFile>(dir_.filePath(QStringLiteral("connect.ini")));
    const std::pair<const char*, QString> keys[] = {
        {"connectstring", connectString()},
        {"gatewayport", QString::number(gatewayPort_)},
        {"terminalport", QString::number(terminal_.localPort())},
        {"autocj", QStringLiteral("1")},          // collection at start-up
        {"autolp", QStringLiteral("1")},          // the scheduler fills waiting demands
        {"autohb", QStringLiteral("1")},          // the daily shift swap at 02:00
        {"fdate", QStringLiteral("2026-12-15")},  // today's swap is done
        {"fjz", QStringLiteral("1")},             // add clock from the room
        {"smshost", QStringLiteral("127.0.0.1")},
        {"smsport", simPort},
        {"smsuser", QStringLiteral("shuolan")},
        {"smspwd", QStringLiteral("secret")},
        {"smsid", QStringLiteral("676766")},
        {"smsqm", kSignature},
        {"fautosend", QStringLiteral("1")},
        {"smsphone", QStringLiteral("13800000001,")},
    };
    for (const auto& [k, v] : keys) ini_->write(QString::fromUtf8(k), v);
  }

  ~ParlourDay() {
    stop(roomlink_);
    stop(textpost_);
    stop(sim_);
    // What the programs logged, to tell why a step went wrong.
    if (::testing::Test::HasFailure())
      for (const char* name : {"roomlink.log", "textpost.log"}) {
        QFile f(dir_.filePath(QLatin1String(name)));
        if (f.open(QIODevice::ReadOnly)) std::fprintf(stderr, "--- %s\n%s\n", name, f.readAll().constData());
      }
  }

  QString connectString() const { return QStringLiteral("Provider=SQLite;Data Source=") + dbPath_; }
  store::Db& db() { return *db_; }
  store::IniFile& ini() { return *ini_; }
  QString path(const QString& name) const { return dir_.filePath(name); }

  // Roomlink headless with its clock starting at `at`; returns once collection is on.
  void startRoomlink(const QString& at) {
    stop(roomlink_);
    roomlinkOut_.clear();
    roomlink_.setProcessEnvironment(environmentIn(dir_.path()));
    roomlink_.setStandardErrorFile(dir_.filePath(QStringLiteral("roomlink.log")), QIODevice::Append);
    roomlink_.start(QStringLiteral(ROOMLINK_PATH), {QStringLiteral("--headless"), QStringLiteral("--config"),
                                                    ini_->path(), QStringLiteral("--clock"), programClockAt(at)});
    ASSERT_TRUE(waitForOutput(roomlink_, roomlinkOut_, QStringLiteral("数据采集已开启"), 20000))
        << roomlinkOut_.constData();
  }
  // Polls a query until it gives `expected` (another program writes it), at most ms.
  QString awaitValue(const QString& sql, const QString& expected, int ms) {
    QDeadlineTimer deadline(ms);
    QString v = db_->value(sql);
    while (v != expected && !deadline.hasExpired()) {
      QThread::msleep(100);
      v = db_->value(sql);
    }
    return v;
  }
  // Waits for a console line of Roomlink.
  bool roomlinkSays(const QString& text, int ms) { return waitForOutput(roomlink_, roomlinkOut_, text, ms); }
  QString roomlinkConsole() const { return QString::fromUtf8(roomlinkOut_); }

  void startTextpost(const QString& at) {
    textpost_.setProcessEnvironment(environmentIn(dir_.path()));
    textpost_.setStandardErrorFile(dir_.filePath(QStringLiteral("textpost.log")), QIODevice::Append);
    textpost_.start(QStringLiteral(TEXTPOST_PATH), {QStringLiteral("--headless"), QStringLiteral("--config"),
                                                    ini_->path(), QStringLiteral("--clock"), programClockAt(at)});
    QByteArray out;
    ASSERT_TRUE(waitForOutput(textpost_, out, QStringLiteral("Textpost headless: running"), 20000)) << out.constData();
  }

  // The front desk writing at the moment the step comes: it holds the write lock a while, well
  // under the gateway's lock wait, and lets go by itself.
  void deskHoldsTheLock() {
    if (!deskWriter_) return;
    auto writer = std::make_shared<QProcess>();
    writer->start(QStringLiteral(DB_WRITER_PATH), {dbPath_, QStringLiteral("hold"), QStringLiteral("400")});
    QByteArray out;
    ASSERT_TRUE(waitForOutput(*writer, out, QStringLiteral("locked"), 10000));
    writers_.push_back(writer);
  }

  // One request from the room terminal and its reply; device commands the gateway sends meanwhile
  // (reminders) are kept apart. Every reply must have its one exchange record (a room may get the
  // same reply to another request later in the day).
  QByteArray send(const QString& requestText) {
    const QByteArray request = store::gbk::encode(requestText);
    drain();
    const QString lastRecord = db_->value(QStringLiteral("select coalesce(max(fid), 0) from zy_cmdata"));
    deskHoldsTheLock();
    terminal_.writeDatagram(request, QHostAddress::LocalHost, gatewayPort_);
    const QByteArray answer = nextDatagram([&](const QByteArray& d) { return d.startsWith(request.left(11)); }, 10000);
    if (!answer.isEmpty()) {
      EXPECT_EQ(db_->value(QStringLiteral("select count(*) from zy_cmdata where fid > ? and ffscode = ? and fip = ? "
                                          "and fstate = ?"),
                           {lastRecord.toLongLong(), store::gbk::decodeFaithful(answer), QStringLiteral("127.0.0.1"),
                            QStringLiteral("发送成功")}),
                QStringLiteral("1"))
          << "exchange record of " << requestText.toStdString();
    }
    return answer;
  }

  // A datagram the gateway sent to the terminal on its own, such as a reminder.
  QByteArray deviceCommand(const QByteArray& command, int ms) {
    return nextDatagram([&](const QByteArray& d) { return d == command; }, ms);
  }

  // The lines the SMS gateway stand-in accepted, "PHONE TEXT".
  QStringList smsSent() const {
    QFile f(smsLog_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  bool awaitSms(qsizetype count, int ms) {
    QDeadlineTimer deadline(ms);
    while (smsSent().size() < count && !deadline.hasExpired()) QThread::msleep(100);
    return smsSent().size() >= count;
  }

  // The rules every step keeps.
  void checkRules(const char* step) {
    SCOPED_TRACE(step);
    drain();
    // No technician both serving (or sent to a room) and idle.
    EXPECT_EQ(db_->value(QStringLiteral(
                  "select count(*) from zy_yg y where y.fstate = '空闲' and exists "
                  "(select 1 from zy_xfclient c where c.fygid = y.fygid and c.fsdstate in ('上点', '等待上点'))")),
              QStringLiteral("0"));
    // Every line with its bill.
    EXPECT_EQ(db_->value(QStringLiteral("select count(*) from zy_xfclient c where not exists "
                                        "(select 1 from zy_xfmain m where m.fxfdid = c.fxfdid)")),
              QStringLiteral("0"));
    // Every exchange answered and recorded once: no failed record, no request recorded twice
    // within its replay minute.
    EXPECT_EQ(db_->value(QStringLiteral("select count(*) from zy_cmdata where fstate <> '发送成功'")),
              QStringLiteral("0"));
    // Each text message sent once.
    const QStringList sent = smsSent();
    EXPECT_EQ(QSet<QString>(sent.begin(), sent.end()).size(), sent.size())
        << sent.join(QLatin1Char('\n')).toStdString();
  }

 private:
  // Keeps the programs' output pipes from filling up.
  void drain() {
    roomlinkOut_ += roomlink_.readAllStandardOutput();
    textpost_.readAllStandardOutput();
  }

  template <class Match>
  QByteArray nextDatagram(Match&& match, int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
      while (terminal_.hasPendingDatagrams()) {
        const QByteArray d = terminal_.receiveDatagram().data();
        if (match(d)) return d;
        others_ << d;
      }
      terminal_.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(200))));
    }
    // One seen earlier, while waiting for something else.
    for (qsizetype i = 0; i < others_.size(); ++i)
      if (match(others_[i])) return others_.takeAt(i);
    return {};
  }

  bool deskWriter_;
  QTemporaryDir dir_;
  QString dbPath_;
  store::SystemClock clock_;
  std::unique_ptr<store::Db> db_;
  std::unique_ptr<store::IniFile> ini_;
  QUdpSocket terminal_;
  quint16 gatewayPort_ = 0;
  QString smsLog_;
  QProcess sim_, roomlink_, textpost_;
  QByteArray roomlinkOut_;
  QList<QByteArray> others_;
  std::vector<std::shared_ptr<QProcess>> writers_;
};

QString at(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QDateTime dateTime(const QString& text) { return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Seconds from one date-time text to another (a start on the server's clock, an end on the
// gateway's, read a moment apart).
qint64 secondsBetween(const QString& from, const QString& to) { return dateTime(from).secsTo(dateTime(to)); }

// A busy stretch in rooms 104 and 105 on the gateway's clock from `now`: a technician sent twice to
// one bill, a tip and an add-on booked ahead of a service, an add-on ordered during a service and
// then a clock added, goods orders beside calls, and seat calls just after an opening.
void busyStretch(ParlourDay& day, const QDateTime& now) {
  store::Db& db = day.db();
  auto value = [&db](const char* sql, const QVariantList& params = {}) {
    return db.value(QString::fromUtf8(sql), params);
  };
  auto rows = [&db](const char* sql, const QVariantList& params = {}) {
    return db.rows(QString::fromUtf8(sql), params);
  };
  auto cardOf = [&](const QString& tech) { return value("select fgkh from zy_yg where fygid = ?", {tech}); };

  // Two women for the stretch: W serves 泰式按摩 as well; the other idle women are off for a while,
  // so the rotation can only pick ours.
  const QString w = value(
      "select y.fygid from zy_yg y where y.fxb = '女' and y.fstate = '空闲' and y.fdept = '技师' and exists "
      "(select 1 from zy_jssdtype s where s.fygid = y.fygid and s.fksdtype = '泰式按摩') order by y.fid");
  const QString w2 = value(
      "select fygid from zy_yg where fxb = '女' and fstate = '空闲' and fdept = '技师' and fygid <> ? order by fid",
      {w});
  ASSERT_FALSE(w.isEmpty());
  ASSERT_FALSE(w2.isEmpty());
  const QString wCard = cardOf(w), w2Card = cardOf(w2);
  QStringList away;
  for (const store::Row& r :
       rows("select fygid from zy_yg where fxb = '女' and fstate = '空闲' and fygid not in (?, ?)", {w, w2}))
    away << r.value(0);
  db.exec(
      QStringLiteral("update zy_yg set fstate = '休假' where fxb = '女' and fstate = '空闲' and fygid not in (?, ?)"),
      {w, w2});
  db.exec(QStringLiteral("insert into zy_jssdtype (fygid, fksdtype) values (?, '刮痧'), (?, '拔罐')"), {w, w2});

  // Both rooms opened; a seat call right after the opening is a call of its own, a second one
  // within the minute is the same call.
  EXPECT_EQ(day.send(QStringLiteral("104#0#02#0#P0001#R0004#2#")),
            reply("104#0#02#0#", "f1#", QStringLiteral("开房成功")));
  EXPECT_EQ(day.send(QStringLiteral("105#0#02#0#P0001#R0005#1#")),
            reply("105#0#02#0#", "f1#", QStringLiteral("开房成功")));
  const QString bill104 = value("select fxfdid from zy_xfdroombed where froomname = '足疗104'");
  const QString bill105 = value("select fxfdid from zy_xfdroombed where froomname = '足疗105'");
  EXPECT_EQ(day.send(QStringLiteral("104#0#20#0#1#")), reply("104#0#20#0#", "f1#", QStringLiteral("呼叫服务成功")));
  EXPECT_EQ(day.send(QStringLiteral("104#0#20#0#2#")), reply("104#0#20#0#", "f1#", QStringLiteral("呼叫服务成功")));
  EXPECT_EQ(rows("select fshuiname, ftext, fstate from zy_jshuiyy where froomname = '足疗104' order by fid"),
            (QList<store::Row>{{"开房", "足疗104房开房,人数2人", "未确定"},
                               {"呼叫服务", "足疗104号房，第1号座位需要服务", "未确定"}}));
  EXPECT_EQ(value("select ffzstate from zy_room where fh = '104'"), QStringLiteral("服务"));
  day.checkRules("seat calls after an opening");

  // 104: W named for 足疗. 105: a tip and an add-on of W2 booked first, then W2 comes by rotation.
  EXPECT_EQ(day.send(QStringLiteral("104#0#03#0#P0001#") + w + QStringLiteral("##001#")),
            reply("104#0#03#0#", "f1#", QStringLiteral("点钟成功。")));
  EXPECT_EQ(day.send(QStringLiteral("105#0#13#0#") + w2Card + QStringLiteral("#20#")),
            reply("105#0#13#0#", "f0#", QStringLiteral("输入成功")));
  EXPECT_EQ(day.send(QStringLiteral("105#0#06#0#") + w2Card + QStringLiteral("##1#012#")),
            reply("105#0#06#0#", "f1#", QStringLiteral("下单成功")));
  EXPECT_EQ(day.send(QStringLiteral("105#0#04#0#P0001#1#0#001#")),
            reply("105#0#04#0#", "f1#", QStringLiteral("已轮出女１人，男０人")));
  EXPECT_EQ(rows("select fygid, fspid, fsdstate from zy_xfclient where froomname = '足疗105' order by fid"),
            (QList<store::Row>{{w2, "0", ""}, {w2, "012", "已下点"}, {w2, "001", "等待上点"}}));
  // Each starts the line that waits, with its own item and length.
  EXPECT_EQ(day.send(QStringLiteral("104#0#00#0#") + wCard + QStringLiteral("#")),
            reply("104#0#00#0#", "f3#" + w.toLatin1() + "#", QStringLiteral("足疗起钟成功")));
  EXPECT_EQ(day.send(QStringLiteral("105#0#00#0#") + w2Card + QStringLiteral("#")),
            reply("105#0#00#0#", "f3#" + w2.toLatin1() + "#", QStringLiteral("足疗起钟成功")));
  for (const char* room : {"足疗104", "足疗105"}) {
    const QList<store::Row> started =
        rows("select fdatetime, fedatetime from zy_xfclient where froomname = ? and fsdstate = '上点'",
             {QString::fromUtf8(room)});
    ASSERT_EQ(started.size(), 1) << room;
    EXPECT_NEAR(secondsBetween(started[0][0], started[0][1]), 60 * 60, 2) << room;
  }
  day.checkRules("clock-in past a tip and an add-on");

  // 105's goods and calls: a goods order confirms only the room's open order of the same goods.
  EXPECT_EQ(day.send(QStringLiteral("105#0#20#0#1#")), reply("105#0#20#0#", "f1#", QStringLiteral("呼叫服务成功")));
  EXPECT_EQ(day.send(QStringLiteral("105#0#05#0#S0001#1#G01##")),
            reply("105#0#05#0#", "f1#", QStringLiteral("呼叫服务成功")));
  for (const char* order : {"105#0#06#0#S0001##1#G01#", "105#0#06#0#S0001##1#G02#", "105#0#06#0#S0001##2#G01#"})
    EXPECT_EQ(day.send(QString::fromUtf8(order)), reply("105#0#06#0#", "f1#", QStringLiteral("下单成功"))) << order;
  EXPECT_EQ(rows("select ftext, fstate from zy_jshuiyy where froomname = '足疗105' order by fid"),
            (QList<store::Row>{{"足疗105房开房,人数1人", "未确定"},
                               {"足疗105号房，第1号座位需要服务", "未确定"},
                               {"足疗105号房需要矿泉水服务", "未确定"},
                               {"足疗105号房需要矿泉水数量：1", "已确定"},
                               {"足疗105号房需要可乐数量：1", "未确定"},
                               {"足疗105号房需要矿泉水数量：2", "未确定"}}));
  day.checkRules("goods beside calls");

  // An hour on: both clock out of their services; 105's tip and add-on stay as booked.
  day.startRoomlink(at(now.addSecs(62 * 60)));
  const QList<store::Row> booked105 =
      rows("select fid, fsdstate, fedatetime from zy_xfclient where froomname = '足疗105' and fspid <> '001'");
  EXPECT_EQ(day.send(QStringLiteral("104#0#01#0#") + wCard + QStringLiteral("#")),
            reply("104#0#01#0#", "f3#" + w.toLatin1() + "#", QStringLiteral("下钟成功")));
  EXPECT_EQ(day.send(QStringLiteral("105#0#01#0#") + w2Card + QStringLiteral("#")),
            reply("105#0#01#0#", "f3#" + w2.toLatin1() + "#", QStringLiteral("下钟成功")));
  EXPECT_EQ(rows("select fid, fsdstate, fedatetime from zy_xfclient where froomname = '足疗105' and fspid <> '001'"),
            booked105);
  day.checkRules("clock-out past a tip and an add-on");

  // W is sent to 104 a second time, for 泰式按摩 (90 minutes): that is what she starts.
  db.exec(QStringLiteral("update zy_yg set fstate = '休假' where fygid = ?"), {w2});
  away << w2;
  EXPECT_EQ(day.send(QStringLiteral("104#0#04#0#P0001#1#0#004#")),
            reply("104#0#04#0#", "f1#", QStringLiteral("已轮出女１人，男０人")));
  EXPECT_EQ(day.send(QStringLiteral("104#0#00#0#") + wCard + QStringLiteral("#")),
            reply("104#0#00#0#", "f3#" + w.toLatin1() + "#", QStringLiteral("泰式按摩起钟成功")));
  const QList<store::Row> second =
      rows("select fspid, fdatetime, fedatetime from zy_xfclient where fxfdid = ? and fygid = ? and fsdstate = '上点'",
           {bill104, w});
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(second[0][0], QStringLiteral("004"));
  EXPECT_NEAR(secondsBetween(second[0][1], second[0][2]), 90 * 60, 2);
  day.checkRules("second service on one bill");

  // During it she does a 刮痧 add-on, then a clock is added: it follows 泰式按摩, not the add-on.
  EXPECT_EQ(day.send(QStringLiteral("104#0#06#0#") + wCard + QStringLiteral("##1#013#")),
            reply("104#0#06#0#", "f1#", QStringLiteral("下单成功")));
  EXPECT_EQ(day.send(QStringLiteral("104#0#11#0#") + wCard + QStringLiteral("#1###")),
            reply("104#0#11#0#", "f1#", QStringLiteral("加钟成功")));
  const QString serviceEnd = second[0][2];
  EXPECT_EQ(rows("select fspid, fld, fsdstate, fdatetime, fedatetime from zy_xfclient where fxfdid = ? and fygid = ? "
                 "and fspid = '004' order by fid",
                 {bill104, w}),
            (QList<store::Row>{{"004", "轮单", "已下点", second[0][1], serviceEnd},
                               {"004", "加点", "上点", serviceEnd, at(dateTime(serviceEnd).addSecs(30 * 60))}}));
  day.checkRules("add clock after an add-on");

  // After the added clock she clocks out; the women are back.
  day.startRoomlink(at(dateTime(serviceEnd).addSecs(31 * 60)));
  EXPECT_EQ(day.send(QStringLiteral("104#0#01#0#") + wCard + QStringLiteral("#")),
            reply("104#0#01#0#", "f3#" + w.toLatin1() + "#", QStringLiteral("下钟成功")));
  EXPECT_EQ(value("select count(*) from zy_xfclient where fxfdid = ? and fsdstate in ('上点', '等待上点')", {bill104}),
            QStringLiteral("0"));
  for (const QString& id : away)
    db.exec(QStringLiteral("update zy_yg set fstate = '空闲' where fygid = ? and fstate = '休假'"), {id});
  day.checkRules("busy stretch over");
}

void runTheDay(bool deskWriter) {
  ParlourDay day(deskWriter);
  store::Db& db = day.db();
  auto q = [&db](const char* sql) { return db.rows(QString::fromUtf8(sql)); };

  // Morning: Textpost sends all day; Roomlink opens at 14:00.
  day.startTextpost(QStringLiteral("2026-12-15 13:59:00"));
  day.startRoomlink(QStringLiteral("2026-12-15 14:00:00"));

  // Two rooms opened.
  EXPECT_EQ(day.send(QStringLiteral("101#0#02#0#P0001#R0001#2#")),
            reply("101#0#02#0#", "f1#", QStringLiteral("开房成功")));
  EXPECT_EQ(day.send(QStringLiteral("102#0#02#0#P0001#R0002#1#")),
            reply("102#0#02#0#", "f1#", QStringLiteral("开房成功")));
  EXPECT_EQ(q("select fxfdid, froomname, ffkh, frs, fstate from zy_xfmain order by fxfdid"),
            (QList<store::Row>{{"100001", "足疗101", "R0001", "2", "未结账"},
                               {"100002", "足疗102", "R0002", "1", "未结账"}}));
  EXPECT_EQ(q("select froomname, fstate from zy_room where fh in ('101', '102') order by fh"),
            (QList<store::Row>{{"足疗101", "占用"}, {"足疗102", "占用"}}));
  day.checkRules("rooms opened");

  // A man for 足疗 in 101 by rotation: the man who has waited longest, technician 1.
  EXPECT_EQ(day.send(QStringLiteral("101#0#04#0#P0001#0#1#001#")),
            reply("101#0#04#0#", "f1#", QStringLiteral("已轮出女０人，男１人")));
  EXPECT_EQ(q("select fxfdid, fygid, fspid, fld, fsdstate, fsex from zy_xfclient"),
            (QList<store::Row>{{"100001", "1", "001", "轮单", "等待上点", "男"}}));
  EXPECT_EQ(q("select fstate from zy_yg where fygid = '1'"), (QList<store::Row>{{"占用"}}));
  day.checkRules("rotation request");

  // He clocks in; the item is changed to 泰式按摩.
  EXPECT_EQ(day.send(QStringLiteral("101#0#00#0#J0001#")),
            reply("101#0#00#0#", "f3#1#", QStringLiteral("足疗起钟成功")));
  EXPECT_EQ(q("select fsdstate from zy_xfclient where fygid = '1'"), (QList<store::Row>{{"上点"}}));
  EXPECT_EQ(q("select fstate from zy_jsyy where fygid = '1'"), (QList<store::Row>{{"已确定"}}));
  EXPECT_EQ(day.send(QStringLiteral("101#0#10#2#J0001#004#")),
            reply("101#0#10#2#", "f1#", QStringLiteral("换项目成功")));
  EXPECT_EQ(q("select fspid, fspname, fjg, ftotal, fsdstate from zy_xfclient where fygid = '1'"),
            (QList<store::Row>{{"004", "泰式按摩", "198", "198", "上点"}}));
  day.checkRules("clock-in and item change");

  // Room 102: a woman by rotation, who clocks in and is then changed for the next woman on the board.
  EXPECT_EQ(day.send(QStringLiteral("102#0#04#0#P0001#1#0#001#")),
            reply("102#0#04#0#", "f1#", QStringLiteral("已轮出女１人，男０人")));
  const QString first = db.value(QStringLiteral("select fygid from zy_xfclient where froomname = '足疗102'"));
  const QString firstCard = db.value(QStringLiteral("select fgkh from zy_yg where fygid = ?"), {first});
  EXPECT_EQ(day.send(QStringLiteral("102#0#00#0#") + firstCard + QStringLiteral("#")),
            reply("102#0#00#0#", "f3#" + first.toLatin1() + "#", QStringLiteral("足疗起钟成功")));
  EXPECT_EQ(day.send(QStringLiteral("102#0#10#0#") + firstCard + QStringLiteral("#")),
            reply("102#0#10#0#", "f1#", QStringLiteral("换技师成功")));
  const QList<store::Row> changed =
      q("select fygid, fld, fsdstate from zy_xfclient where froomname = '足疗102' order by fid");
  ASSERT_EQ(changed.size(), 1);
  EXPECT_NE(changed[0][0], first);
  EXPECT_EQ(changed[0].mid(1), (store::Row{"轮单", "等待上点"}));
  EXPECT_EQ(db.value(QStringLiteral("select fstate from zy_yg where fygid = ?"), {first}), QStringLiteral("空闲"));
  EXPECT_EQ(db.value(QStringLiteral("select fstate from zy_yg where fygid = ?"), {changed[0][0]}),
            QStringLiteral("占用"));
  day.checkRules("technician change");

  // Goods and a seat call from 101.
  EXPECT_EQ(day.send(QStringLiteral("101#0#06#0#S0001##2#G02#")),
            reply("101#0#06#0#", "f1#", QStringLiteral("下单成功")));
  EXPECT_EQ(q("select fspid, fspname, fcount, ftotal from zy_xfclient where fspid = 'G02'"),
            (QList<store::Row>{{"G02", "可乐", "2", "16"}}));
  EXPECT_EQ(day.send(QStringLiteral("101#0#20#0#2#")), reply("101#0#20#0#", "f1#", QStringLiteral("呼叫服务成功")));
  day.checkRules("goods and seat call");

  // Room 103 asks for a man while every other man is away: the demand waits.
  db.exec(QStringLiteral("update zy_yg set fstate = '休假' where fxb = '男' and fygid <> '1'"));
  EXPECT_EQ(day.send(QStringLiteral("103#0#02#0#P0001#R0003#1#")),
            reply("103#0#02#0#", "f1#", QStringLiteral("开房成功")));
  EXPECT_EQ(day.send(QStringLiteral("103#0#04#0#P0001#0#1#001#")),
            reply("103#0#04#0#", "f1#", QStringLiteral("已轮出女０人，男１人，男缺１人缺一轮男技师，")));
  EXPECT_EQ(q("select fygid, fld, fsdstate, fsex from zy_xfclient where froomname = '足疗103'"),
            (QList<store::Row>{{"", "轮单", "等待上点", "男"}}));
  day.checkRules("waiting demand");

  // Four and a half minutes before his end: the terminal hears the five-minute reminder.
  const QDateTime end =
      dateTime(db.value(QStringLiteral("select fedatetime from zy_xfclient where fygid = '1' and fsdstate = '上点'")));
  ASSERT_TRUE(end.isValid());
  day.startRoomlink(at(end.addSecs(-270)));
  EXPECT_EQ(day.deviceCommand("101#30#0#1#", 45000), QByteArray("101#30#0#1#"));
  // The tick marks the line in the unit that sent the command; its commit follows the send.
  EXPECT_EQ(day.awaitValue(QStringLiteral("select fcz from zy_xfclient where fygid = '1'"), QStringLiteral("是"), 5000),
            QStringLiteral("是"));
  day.checkRules("five-minute reminder");

  // Half a clock added; the room's total asked.
  EXPECT_EQ(day.send(QStringLiteral("101#0#11#0#J0001#0.5###")),
            reply("101#0#11#0#", "f1#", QStringLiteral("加钟成功")));
  EXPECT_EQ(q("select fld, fspid, fcount, ftotal, fsdstate from zy_xfclient where fygid = '1' order by fid"),
            (QList<store::Row>{{"轮单", "004", "1", "198", "已下点"}, {"加点", "004", "0.5", "35", "上点"}}));
  EXPECT_EQ(day.send(QStringLiteral("101#0#07#7##")),
            reply("101#0#07#7#", "f6#00249#", QStringLiteral("该房间共消费：２４９元")));
  day.checkRules("add clock and total");

  // Self-checkout: the code comes by text message through Textpost and the SMS gateway.
  EXPECT_EQ(day.send(QStringLiteral("101#0#09#0#P0001#") + kPhone + QStringLiteral("#")),
            reply("101#0#09#0#", "f1#", QStringLiteral("验证码已发送")));
  ASSERT_TRUE(day.awaitSms(1, 15000));
  const QString sms = day.smsSent().value(0);
  const QString code = QRegularExpression(QStringLiteral("\\{(\\d{6})\\}")).match(sms).captured(1);
  ASSERT_EQ(code.size(), 6) << sms.toStdString();
  EXPECT_EQ(sms, kPhone + QStringLiteral(" 尊敬的会员您好：您本次消费共249,结账验证码为：{") + code +
                     QStringLiteral("}请注意查收！") + kSignature);
  const QString list = QStringLiteral("101#0#09#1#P0001##") + kPhone + QStringLiteral("#") + code + QStringLiteral("#");
  EXPECT_EQ(day.send(list), reply("101#0#09#1#", "q1#",
                                  QStringLiteral("消费额：２４９") + spaces(6) +
                                      QStringLiteral("编号：１会员卡号：Ｈ００１余额：６５０") + spaces(22)));
  EXPECT_EQ(day.send(list + QStringLiteral("1#")), reply("101#0#09#1#", "f1#", QStringLiteral("自助结账成功")));
  EXPECT_EQ(q("select fxfdid, froomname, fhyid, fjzstate, fjztype from zy_zzjz"),
            (QList<store::Row>{{"100001", "足疗101", "H001", "等待结账", "验证结账"}}));
  EXPECT_EQ(day.awaitValue(QStringLiteral("select fstate from sms_mess"), QStringLiteral("已发送"), 5000),
            QStringLiteral("已发送"));
  EXPECT_EQ(q("select fphone, fstate from sms_mess"), (QList<store::Row>{{kPhone, "已发送"}}));
  day.checkRules("self-checkout");

  // After the added clock: he clocks out and the scheduler pass sends him to the waiting room 103.
  const QDateTime added =
      dateTime(db.value(QStringLiteral("select fedatetime from zy_xfclient where fygid = '1' and fsdstate = '上点'")));
  ASSERT_TRUE(added.isValid());
  day.startRoomlink(at(added.addSecs(60)));
  EXPECT_EQ(day.send(QStringLiteral("101#0#01#0#J0001#")),
            reply("101#0#01#0#", "f3#1#", QStringLiteral("下钟成功，足疗１０３房，轮单，足疗")));
  EXPECT_EQ(q("select fsdstate from zy_xfclient where froomname = '足疗101' and fygid = '1'"),
            (QList<store::Row>{{"已下点"}, {"已下点"}}));
  EXPECT_EQ(q("select fygid, fsdstate from zy_xfclient where froomname = '足疗103'"),
            (QList<store::Row>{{"1", "等待上点"}}));
  EXPECT_EQ(q("select fstate from zy_yg where fygid = '1'"), (QList<store::Row>{{"占用"}}));
  day.checkRules("clock-out");

  busyStretch(day, added.addSecs(60));

  // The front desk completes the checkout; the room is cleaned.
  db.exec(QStringLiteral("update zy_xfmain set fstate = '已结账' where fxfdid = '100001'"));
  db.exec(
      QStringLiteral("insert into zy_xfmainhis (fxfdid, froomname, fstate) values ('100001', '足疗101', '已结账')"));
  db.exec(QStringLiteral("update zy_room set fstate = '结账' where fh = '101'"));
  EXPECT_EQ(day.send(QStringLiteral("101#0#08#0#C0001#")),
            reply("101#0#08#0#", "f1#", QStringLiteral("清洁请求发送成功")));
  EXPECT_EQ(q("select fstate from zy_room where fh = '101'"), (QList<store::Row>{{"清洁"}}));
  EXPECT_EQ(day.send(QStringLiteral("101#0#08#1#C0001#")), reply("101#0#08#1#", "f1#", QStringLiteral("清房成功")));
  EXPECT_EQ(q("select froomname, frygid, fstate from zy_cleanyy"), (QList<store::Row>{{"足疗101", "C01", "已确定"}}));
  EXPECT_EQ(q("select fstate from zy_room where fh = '101'"), (QList<store::Row>{{"空闲"}}));
  day.checkRules("cleaning");

  // 02:00: the early and late shifts swap.
  const QList<store::Row> shiftsBefore = q("select fygid, fbc from zy_yg where fdept = '技师' order by fid");
  day.deskHoldsTheLock();
  day.startRoomlink(QStringLiteral("2026-12-16 01:59:50"));
  EXPECT_TRUE(day.roomlinkSays(QStringLiteral("更换技师班次成功！"), 40000)) << day.roomlinkConsole().toStdString();
  QDeadlineTimer written(5000);  // the line comes just before the file is written
  while (day.ini().read(QStringLiteral("fdate")) != QLatin1String("2026-12-16") && !written.hasExpired())
    QThread::msleep(100);
  EXPECT_EQ(day.ini().read(QStringLiteral("fdate")), QStringLiteral("2026-12-16"));
  const QList<store::Row> shiftsAfter = q("select fygid, fbc from zy_yg where fdept = '技师' order by fid");
  ASSERT_EQ(shiftsAfter.size(), shiftsBefore.size());
  for (qsizetype i = 0; i < shiftsBefore.size(); ++i) {
    const QString was = shiftsBefore[i][1];
    const QString now = was == store::shift::kEarly  ? store::shift::kLate
                        : was == store::shift::kLate ? store::shift::kEarly
                                                     : was;
    EXPECT_EQ(shiftsAfter[i][1], now) << shiftsBefore[i][0].toStdString();
  }
  day.checkRules("shift swap");

  // Closing: the business report is queued from the shell and sent by the running Textpost.
  db.exec(QStringLiteral("insert into zy_yehz (ftype, fje) values ('现金', '249')"));
  QFile templateFile(day.path(QStringLiteral("message.txt")));
  ASSERT_TRUE(templateFile.open(QIODevice::WriteOnly));
  templateFile.write(store::gbk::encode(QStringLiteral("其中\r\n现金\r\n")));
  templateFile.close();
  day.deskHoldsTheLock();
  QProcess report;
  report.setProcessEnvironment(environmentIn(day.path(QString())));
  report.start(QStringLiteral(TEXTPOST_PATH), {QStringLiteral("--business-report"), QStringLiteral("--send"),
                                               QStringLiteral("--config"), day.ini().path()});
  ASSERT_TRUE(report.waitForFinished(20000));
  EXPECT_EQ(report.exitCode(), 0) << report.readAllStandardError().constData();
  ASSERT_TRUE(day.awaitSms(2, 15000));
  EXPECT_EQ(day.smsSent().value(1), QStringLiteral("13800000001 其中：现金:金额(249)") + kSignature);
  EXPECT_EQ(day.awaitValue(QStringLiteral("select count(*) from sms_mess where fstate = '已发送'"), QStringLiteral("2"),
                           5000),
            QStringLiteral("2"));
  EXPECT_EQ(q("select fphone, fstate from sms_mess order by fid"),
            (QList<store::Row>{{kPhone, "已发送"}, {"13800000001", "已发送"}}));
  day.checkRules("business report");
  EXPECT_EQ(day.smsSent().size(), 2);
}

}  // namespace

TEST(ParlourDay, TheWholeDay) { runTheDay(false); }

TEST(ParlourDay, TheWholeDayWithTheFrontDeskWritingAtEachStep) { runTheDay(true); }

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
