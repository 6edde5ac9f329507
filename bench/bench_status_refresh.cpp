// Textpost's ten-second status refresh as the window runs it, on the real clock, with 1,000,000 rows
// in sms_mess of which 100,000 are of today: the time the window's thread spends on one refresh
// (counters, live list, the visible rows painted), beside a bare indexed count of today's rows on
// the same table in the same run. Target: at most 20 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlError>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include <functional>
#include "common/headless_operator.h"
#include "common/log.h"
#include "sms/app/frmmain.h"
#include "sms/app/message_table_model.h"
#include "sms/service/gateway_client.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/db.h"
#include "store/schema.h"
#include "store/tables/sms_queue.h"

namespace {

constexpr int kTotal = 1000000;
constexpr int kToday = 100000;
constexpr int kRounds = 15;

// kToday rows spread over today up to now, the rest over the 30 days before; a fifth waiting, a
// fifth failed, the rest sent.
void fill(store::Db& db, const QDateTime& now) {
  const QDateTime midnight(now.date(), QTime(0, 0));
  const qint64 todaySpan = std::max<qint64>(1, midnight.secsTo(now));
  QSqlQuery q(db.connection());
  const auto run = [&](const QString& sql) {
    if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
  };
  run(QStringLiteral("begin"));
  run(QStringLiteral("with recursive seq(i) as (select 0 union all select i + 1 from seq where i < %1) "
                     "insert into sms_mess (fname, fphone, fmess, fstate, fcount, fdatetime, ftype, fadg) "
                     "select '客人' || i, '138' || substr('0000000' || i, -8), "
                     "'尊敬的会员您好，您的验证码为' || (i % 10000) || '。', "
                     "case i % 5 when 0 then '等待发送' when 1 then '发送失败' else '已发送' end, i % 4, "
                     "case when i < %2 then datetime('%3', (i * %4 / %2) || ' seconds') "
                     "else datetime('%3', '-' || (1 + (i - %2) * 2592000 / %5) || ' seconds') end, "
                     "'1,' || i, '411623' from seq")
          .arg(kTotal - 1)
          .arg(kToday)
          .arg(midnight.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
          .arg(todaySpan)
          .arg(kTotal - kToday));
  run(QStringLiteral("commit"));
  run(QStringLiteral("analyze"));
}

double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  store::SystemClock clock;
  auto db = store::schema::createSqlite(dir.filePath(QStringLiteral("bench.db")), clock);
  fill(*db, clock.now());
  const QDate today = clock.now().date();
  std::printf("sms_mess: %d rows, %s of today (%d); SQLite file, real clock\n",
              db->value(QStringLiteral("select count(*) from sms_mess")).toInt(),
              qPrintable(today.toString(Qt::ISODate)), kToday);

  store::IniFile ini(dir.filePath(QStringLiteral("connect.ini")));
  sms::HttpSmsGateway gateway({QStringLiteral("127.0.0.1"), 9});
  common::HeadlessOperator op(
      lcTextpost(), [](const QString&) {}, false, QStringLiteral("Cancel"));
  textpost::Tfmmain w(*db, clock, ini, sms::SmsSettings{}, gateway, op);
  w.resize(1024, 768);
  w.show();
  app.processEvents();
  QTableView* live = w.liveList();

  // The window's refresh, its paint included, once to warm up and then kRounds times; a row in the
  // middle of the day is current, as when staff look at one.
  const auto refresh = [&] {
    w.service().refreshStatus();
    QCoreApplication::sendPostedEvents();
    live->viewport()->repaint();
  };
  refresh();
  live->setCurrentIndex(live->model()->index(kToday / 2, 0));
  live->scrollTo(live->currentIndex());
  refresh();
  QList<double> refreshMs, countMs;
  QElapsedTimer t;
  for (int i = 0; i < kRounds; ++i) {
    t.start();
    refresh();
    refreshMs << t.nsecsElapsed() / 1e6;
  }
  const QVariantList range{QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))};
  for (int i = 0; i < kRounds; ++i) {
    t.start();
    db->value(QStringLiteral("select count(*) from sms_mess where fdatetime >= ? and fdatetime <= ?"), range);
    countMs << t.nsecsElapsed() / 1e6;
  }
  const double refreshMedian = median(refreshMs), countMedian = median(countMs);
  std::printf("live list rows: %d, current row %d\n", live->model()->rowCount(), live->currentIndex().row());
  std::printf("status refresh on the window's thread: median %8.2f ms, worst %8.2f ms (%d rounds)   target <= 20 ms\n",
              refreshMedian, *std::max_element(refreshMs.begin(), refreshMs.end()), kRounds);
  std::printf("reference, indexed count of today's rows: median %8.2f ms                 refresh / reference = %.1f\n",
              countMedian, countMedian > 0 ? refreshMedian / countMedian : 0.0);
  // The search with every field empty lists the whole day too, on the query page.
  {
    w.pages()->setCurrentIndex(2);
    QList<double> ms;
    for (int i = 0; i < kRounds; ++i) {
      t.start();
      w.button(QStringLiteral("查找"))->click();
      QCoreApplication::sendPostedEvents();
      w.queryList()->viewport()->repaint();
      ms << t.nsecsElapsed() / 1e6;
    }
    std::printf("search with every field empty (%d rows), painted: median %8.2f ms\n",
                w.queryList()->model()->rowCount(), median(ms));
    w.pages()->setCurrentIndex(0);
  }
  // Where a refresh's time goes: each of its statements alone, then the window's own part.
  {
    store::SmsQueue queue(*db);
    const store::SmsSearch day{today, today, {}, {}, {}, {}, {}};
    const QString fid =
        live->model()->index(kToday / 2, 0).isValid() ? w.liveModel()->rowAt(kToday / 2).fid : QString();
    const struct {
      const char* what;
      std::function<void()> run;
    } pieces[] = {
        {"counters (three states)", [&] { queue.countByState(today, today); }},
        {"live list count", [&] { queue.listCount(day); }},
        {"current row's place", [&] { queue.listPosition(fid.toLongLong(), day); }},
        {"page of 256 rows in the middle", [&] { queue.listPage(day, kToday / 2, 256); }},
        {"window: list reset and painted, rows counted before",
         [&, rows = sms::liveRows(*db, {today, today, QString()})] {
           w.liveModel()->setPaged(rows);
           live->viewport()->repaint();
         }},
    };
    for (const auto& p : pieces) {
      QList<double> ms;
      for (int i = 0; i < kRounds; ++i) {
        t.start();
        p.run();
        ms << t.nsecsElapsed() / 1e6;
      }
      std::printf("  %-40s median %8.2f ms\n", p.what, median(ms));
    }
  }
  return 0;
}
