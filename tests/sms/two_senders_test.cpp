#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <memory>

#include "store/config.h"
#include "tests/sms/sms_support.h"
#include "tests/support/temp_parlour.h"

namespace {

// One headless Textpost with its own folder (connect.ini, journal, lock), as on a machine of its
// own, sending through the gateway at `port` from the shared database.
class Sender {
 public:
  Sender(TempParlour& p, const QString& name, quint16 port) : dir_(p.path(name)) {
    QDir().mkpath(dir_);
    store::IniFile ini(dir_ + QStringLiteral("/connect.ini"));
    writeSendingConfig(ini, p.connectString(), port);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PARLOUR_LOCK_DIR", dir_);
    env.insert("PARLOUR_KEY_FILE", dir_ + QStringLiteral("/machine.key"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(TEXTPOST, {"--headless", "--config", ini.path()});
  }
  ~Sender() { stop(); }
  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }
  QString output() {
    out_ += process_.readAll();
    return QString::fromUtf8(out_);
  }

 private:
  QString dir_;
  QProcess process_;
  QByteArray out_;
};

}  // namespace

// Two Textposts on two machines against one database (the old one still running on the first
// day, a second desk) with a gateway that takes its time: each message reaches the gateway once.
TEST(TwoSenders, EveryMessageReachesTheGatewayOnce) {
  TempParlour p;
  QStringList expected;
  for (int i = 1; i <= 8; ++i) {
    const QString phone = QStringLiteral("1380000000%1").arg(i);
    p.db->exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, fadg) "
                              "values ('客人', ?, ?, '等待发送', 0, ?, '411623')"),
               {phone, QStringLiteral("第%1条").arg(i), QStringLiteral("2026-12-15 10:00:0%1").arg(i)});
    expected << phone + QStringLiteral(" 第%1条【店】").arg(i);
  }
  SimProcess sim({"--mode", "slow", "--delay-ms", "700"});
  std::unique_ptr<Sender> senders[] = {std::make_unique<Sender>(p, QStringLiteral("desk1"), sim.address().port),
                                       std::make_unique<Sender>(p, QStringLiteral("desk2"), sim.address().port)};

  QDeadlineTimer deadline(60000);
  while (!deadline.hasExpired() &&
         p.db->value(QStringLiteral("select count(*) from sms_mess where fstate = '已发送'")) != QLatin1String("8"))
    QThread::msleep(200);
  QThread::msleep(2500);  // a second submission of the last one would have reached the gateway by now
  QString log;
  for (auto& s : senders) {
    s->stop();
    log += s->output();
  }

  QStringList accepted = sim.accepted();
  std::sort(accepted.begin(), accepted.end());
  EXPECT_EQ(accepted.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString())
      << log.toStdString();
  EXPECT_EQ(p.db->value(QStringLiteral("select count(*) from sms_mess where fstate = '已发送' and ftype like '1,%'")),
            QStringLiteral("8"))
      << log.toStdString();
}
