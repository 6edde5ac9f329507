// One scheduler tick on SQLite with 120 technicians of 8 skills each and 30, 100 and 300 waiting
// rotation line items spread over 30 rooms, 12 service items and both sexes. Prints ms per tick and
// the cost per waiting line item:
//   - nobody idle: every demand is tried against the board and stays waiting (the steady state);
//   - 40 idle: the tick also makes its assignments (rolled back after each run).
//
//   bench_scheduler [TICKS]   (default 20 per measurement)
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "gateway/core/console.h"
#include "gateway/core/settings.h"
#include "gateway/rotation/scheduler.h"
#include "store/db.h"
#include "store/schema.h"

namespace {

using Steady = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// Technician ids run from "1" to "120", and main() frees those divisible by 3, which gives the 40
// of its "40 idle" label. The line item history in fillParlour() repeats 120, 12 and 30 as plain
// numbers inside its SQL, so a change to these constants has to be made there too.
const int kTechnicians = 120;
const int kSkillsEach = 8;
const int kItems = 12;
const int kRooms = 30;

QString itemName(int i) { return QStringLiteral("项目%1").arg(i); }

// Leaves every technician busy ('占用'), so "nobody idle" is the stored state and main() only has to
// free some for the other case.
void fillParlour(store::Db& db) {
  db.exec(QStringLiteral("insert into zy_dm (flzgz, fautolz) values ('大轮牌', '是')"));
  for (int i = 0; i < kItems; ++i)
    db.exec(QStringLiteral("insert into zy_sp (fspid, fspname, fsptype, fjg, ffjfw) values (?, ?, '类', '100', '否')"),
            {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), itemName(i)});
  // Start times are one minute apart, from 08:00 for id 1 to 09:59 for id 120, so no two
  // technicians tie. Sexes alternate, beginning with 男 for id 1.
  for (int t = 0; t < kTechnicians; ++t) {
    const QString id = QString::number(t + 1);
    db.exec(QStringLiteral("insert into zy_yg (fygid, fygname, fdept, fxb, fstate, fsdtime, fbc, fdb) "
                           "values (?, ?, '技师', ?, '占用', ?, '早班', '上班')"),
            {id, QStringLiteral("技师") + id, t % 2 ? QStringLiteral("女") : QStringLiteral("男"),
             QStringLiteral("2026-12-15 %1:%2:00")
                 .arg(8 + t / 60, 2, 10, QLatin1Char('0'))
                 .arg(t % 60, 2, 10, QLatin1Char('0'))});
    // Eight consecutive items, wrapping at 12: t = 10 gets items 10, 11 and 0 to 5. Each item ends
    // up with 80 technicians, 40 of each sex.
    for (int k = 0; k < kSkillsEach; ++k)
      db.exec(QStringLiteral("insert into zy_jssdtype (fygid, fksdtype) values (?, ?)"),
              {id, itemName((t + k) % kItems)});
  }
  // Rooms take ids 1, 5, 9 up to 117; a 31st room would ask for id 121, which has no technician.
  for (int r = 0; r < kRooms; ++r)
    db.exec(QStringLiteral("insert into zy_hjs (froomname, fygid) values (?, ?)"),
            {QStringLiteral("房%1").arg(r), QString::number(r * 4 + 1)});
  // Lines of services already given, so the line item table is not trivially small.
  db.exec(
      QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
                     "insert into zy_xfclient (fxfdid, froomname, fygid, fspname, fld, fsdstate, fsex, fddtime) "
                     "select 'H' || i, '房' || (i % 30), (i % 120) + 1, '项目' || (i % 12), '轮单', '已下点', "
                     "case when i % 2 = 0 then '男' else '女' end, '2026-12-14 12:00:00' from n"));
}

void setWaiting(store::Db& db, int n) {
  db.exec(QStringLiteral("delete from zy_xfclient where fygid = '' or fxfdid like 'W%'"));
  for (int i = 0; i < n; ++i)
    db.exec(QStringLiteral(
                "insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspname, fld, fsdstate, fsex, fddtime) "
                "values (?, ?, '', '', ?, '轮单', '等待上点', ?, ?)"),
            {QStringLiteral("W%1").arg(i), QStringLiteral("房%1").arg(i % kRooms), itemName((i * 7) % kItems),
             (i / 3) % 2 ? QStringLiteral("女") : QStringLiteral("男"),
             QStringLiteral("2026-12-15 13:%1:%2")
                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(i % 60, 2, 10, QLatin1Char('0'))});
}

// Needs at least one value, which main() ensures by raising the tick count to 1 or more. With an
// even count it takes the upper middle one: of 20 values, the eleventh smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int ticks = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
  QTemporaryDir dir;
  store::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(14, 0, 0)));
  auto db = store::schema::createSqlite(dir.filePath(QStringLiteral("bench.db")), clock);
  fillParlour(*db);
  gateway::GatewaySettings settings;
  settings.board = gateway::Board::Big;
  settings.assignWhenShort = true;
  gateway::MemoryConsole console;
  gateway::Scheduler scheduler(*db, clock, settings, console);

  std::printf("scheduler tick, %d technicians x %d skills, SQLite, median of %d ticks\n", kTechnicians, kSkillsEach,
              ticks);
  std::printf("%-8s %-14s %10s %16s %12s\n", "waiting", "case", "ms/tick", "us/waiting item", "assigned");
  for (int waiting : {30, 100, 300}) {
    // Written outside the per-run transaction, so the rollback returns to these rows and both
    // cases start from them.
    setWaiting(*db, waiting);
    for (bool someIdle : {false, true}) {
      std::vector<double> ms;
      int assigned = 0;
      for (int i = 0; i < ticks; ++i) {
        store::Db::Transaction run(*db);  // left without commit: every run starts from the same rows
        // Runs inside the transaction but before the timer starts: the change is undone with the
        // run and its cost is not counted.
        if (someIdle) db->exec(QStringLiteral("update zy_yg set fstate = '空闲' where cast(fygid as integer) % 3 = 0"));
        console.clear();
        const auto t0 = Steady::now();
        scheduler.tick();
        // The time is taken before `run` goes out of scope, so the rollback is not part of the
        // figure.
        ms.push_back(Ms(Steady::now() - t0).count());
        // Counts the console lines left by this tick alone, hence the clear() before it; the table
        // shows the last run's number.
        assigned = console.lineCount();
      }
      const double m = median(ms);
      std::printf("%-8d %-14s %10.2f %16.1f %12d\n", waiting, someIdle ? "40 idle" : "nobody idle", m,
                  m * 1000.0 / waiting, assigned);
    }
  }
  return 0;
}
