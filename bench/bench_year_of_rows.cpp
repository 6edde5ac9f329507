// Each terminal command's time on the demo database and on a database after a year of business
// (bench/year_of_rows.h): the whole-day scenario's requests, in its order, through the real
// datagram handler (replay check, command, exchange record), plus "12", on a fresh copy of each
// database per round, rounds of the two alternating. The connection keeps SQLite's default cache,
// as the gateway's does; the files are in the operating system's cache. Prints per command the p50
// on the demo database, on the year's, their ratio and the target (at most 1.2x).
//
//   bench_year_of_rows [ROUNDS] [--keep FILE] [--read-first] [--cache-kib N]
//   (default 30 rounds per database, as a command of one request has one sample a round; --keep
//   copies the year's database to FILE, to look at its plans; --read-first has each round's
//   connection read its whole database once before the day, as a connection that has served for
//   hours has; --cache-kib sets that connection's page cache)
//
// Both template files are read once before the rounds, so the operating system's cache holds them
// alike; each round's copy is written just before it is opened, so it is in that cache too.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/day_requests.h"
#include "bench/year_of_rows.h"
#include "common/time_zone.h"
#include "gateway/commands/command_table.h"
#include "gateway/core/datagram_handler.h"
#include "gateway/core/startup.h"
#include "store/config.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/schema.h"
#include "tools/parlour-db/demo_parlour.h"

namespace {

struct Discard : gateway::TerminalSender {
  void sendToTerminal(const QString&, const QByteArray&) override {}
};

const QDateTime kDayStart(QDate(2026, 12, 15), QTime(14, 0, 0));

// The name a request is counted under: its command, "09" split into its steps.
QString measuredAs(const QString& request) {
  const QString code = request.section(QLatin1Char('#'), 2, 2);
  if (code != QLatin1String("09")) return code;
  if (request.section(QLatin1Char('#'), 3, 3) == QLatin1String("0")) return QStringLiteral("09 code");
  return request.count(QLatin1Char('#')) > 8 ? QStringLiteral("09 settle") : QStringLiteral("09 card list");
}

// Microseconds by command (as measuredAs names it) and, under "request " + its text, by request.
using Samples = QMap<QString, std::vector<double>>;

struct Warmth {
  bool readFirst = false;
  int cacheKib = 0;  // 0: SQLite's default, as the gateway's connection has
};

// Reads a file through, so that its pages are in the operating system's cache.
void readThrough(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return;
  while (!f.read(1 << 20).isEmpty()) {
  }
}

// One round: a fresh copy of the template database, lead "12"s and the day's requests timed one by
// one. An exchange record fills a leaf of zy_cmdata every eight or so: with the same number of "12"s
// before the day in every round, the same request of the day paid for the new leaf in every round
// (on one database and not the other), so the rounds start with 20 to 27 of them.
void round(const QString& templateFile, const QString& workFile, const Warmth& warmth, int lead, Samples& out) {
  QFile::remove(workFile);
  QFile::copy(templateFile, workFile);
  store::FixedClock clock(kDayStart);
  auto db = store::schema::createSqlite(workFile, clock);
  store::IniFile ini(workFile + QStringLiteral(".ini"));
  ini.write(QStringLiteral("fjz"), QStringLiteral("1"));
  ini.write(QStringLiteral("autolp"), QStringLiteral("1"));
  const gateway::GatewaySettings settings = gateway::loadSettings(ini, *db);
  gateway::MemoryConsole console;
  gateway::Context ctx{*db, clock, settings, console};
  Discard terminal;
  gateway::DatagramHandler handler(ctx, gateway::commandTable(), terminal);
  if (warmth.cacheKib > 0) db->exec(QStringLiteral("pragma cache_size=-%1").arg(warmth.cacheKib));
  if (warmth.readFirst) db->value(QStringLiteral("pragma quick_check"));  // walks every page of every b-tree
  QElapsedTimer timer;
  auto send = [&](const QString& request) {
    const QByteArray datagram = store::gbk::encode(request);
    timer.start();
    handler.handle(datagram, QStringLiteral("127.0.0.1"));
    const double us = double(timer.nsecsElapsed()) / 1000.0;
    out[measuredAs(request)].push_back(us);
    out[QStringLiteral("request ") + request].push_back(us);
    clock.advanceSeconds(5);
  };
  // The connection's first datagram prepares the replay lookup and the record: not counted.
  handler.handle(store::gbk::encode(QStringLiteral("101#0#12#0#first#")), QStringLiteral("127.0.0.1"));
  for (int i = 0; i < lead; ++i) send(QStringLiteral("101#0#12#0#") + QString::number(i) + QLatin1Char('#'));
  sendDayRequests(*db, clock, send);
}

double p50(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  common::readTimeZoneOnce();  // as the programs do
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int rounds = args.size() > 1 && !args[1].startsWith(QLatin1String("--")) ? std::max(3, args[1].toInt()) : 30;
  const qsizetype keep = args.indexOf(QStringLiteral("--keep"));
  Warmth warmth;
  warmth.readFirst = args.contains(QStringLiteral("--read-first"));
  const qsizetype cacheArg = args.indexOf(QStringLiteral("--cache-kib"));
  if (cacheArg > 0 && cacheArg + 1 < args.size()) warmth.cacheKib = args[cacheArg + 1].toInt();
  QTemporaryDir dir;
  const QString demo = dir.filePath(QStringLiteral("demo.db")), year = dir.filePath(QStringLiteral("year.db"));
  {
    store::FixedClock clock(kDayStart);
    auto db = store::schema::createSqlite(demo, clock);
    addDemoParlour(*db);
  }
  QFile::copy(demo, year);
  {
    QElapsedTimer t;
    t.start();
    store::FixedClock clock(kDayStart);
    auto db = store::schema::createSqlite(year, clock);
    addYearOfRows(*db);
    std::printf("year of rows written in %.1f s\n", double(t.elapsed()) / 1000.0);
  }
  if (keep > 0 && keep + 1 < args.size()) {
    QFile::remove(args[keep + 1]);
    QFile::copy(year, args[keep + 1]);
  }

  readThrough(demo);
  readThrough(year);
  std::printf("connection: %s, page cache %s\n", warmth.readFirst ? "reads its database once first" : "fresh",
              warmth.cacheKib > 0 ? qPrintable(QStringLiteral("%1 KiB").arg(warmth.cacheKib)) : "SQLite's default");
  Samples onDemo, onYear;
  Samples warmUp;
  round(demo, dir.filePath(QStringLiteral("work.db")), warmth, 20, warmUp);
  round(year, dir.filePath(QStringLiteral("work.db")), warmth, 20, warmUp);
  for (int r = 0; r < rounds; ++r) {
    round(demo, dir.filePath(QStringLiteral("work.db")), warmth, 20 + r % 8, onDemo);
    round(year, dir.filePath(QStringLiteral("work.db")), warmth, 20 + r % 8, onYear);
  }

  // The target is on the command's p50. Its requests differ (101's opening charges items, 103's
  // rotation is short of a technician), so the largest ratio of one request's p50s is shown beside
  // it; for the twenty "12"s that one is where an insert splits a full page of the year's index.
  std::printf("\n%-13s %8s %12s %12s %7s %13s  %s\n", "command", "samples", "demo p50 us", "year p50 us", "ratio",
              "worst request", "target: ratio at most 1.2");
  for (const char* command : {"12", "00", "01", "02", "04", "09 code", "09 card list", "09 settle", "11"}) {
    const QString c = QString::fromLatin1(command);
    const double d = p50(onDemo.value(c)), y = p50(onYear.value(c));
    const double ratio = d > 0 ? y / d : 0;
    double worst = 0;
    for (auto it = onYear.cbegin(); it != onYear.cend(); ++it) {
      if (!it.key().startsWith(QStringLiteral("request ")) || measuredAs(it.key().mid(8)) != c) continue;
      const double demoP50 = p50(onDemo.value(it.key()));
      if (demoP50 > 0) worst = std::max(worst, p50(*it) / demoP50);
    }
    // (A card list's request holds the round's verification code: no two rounds share one.)
    const QByteArray worstText = worst > 0 ? QByteArray::number(worst, 'f', 2) : QByteArray("-");
    std::printf("%-13s %8zu %12.0f %12.0f %7.2f %13s  %s\n", command, onYear.value(c).size(), d, y, ratio,
                worstText.constData(), ratio <= 1.2 ? "met" : "NOT met");
  }
  return 0;
}
