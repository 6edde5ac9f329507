#pragma once
#include "tests/gateway/commands/room_service_fixture.h"
#include "tests/support/refusal_table.h"

// Helpers for the room life-cycle commands (open, clock in, cleaning) over the demo parlour.
class RoomFlowTest : public RoomServiceTest {
 protected:
  RoomFlowTest() { settings.announceOpenings = true; }

  void exec(const QString& sql, const QVariantList& params = {}) { p.db->exec(sql, params); }
  QString value(const QString& sql, const QVariantList& params = {}) { return p.db->value(sql, params); }

  // A technician sent to the room and not yet started, as rotation or dispatch leaves the line.
  void waitingLine(const QString& bill, const QString& room, const QString& tech, const QString& item,
                   const QString& dispatched = QStringLiteral("2026-12-15 13:50:00"),
                   const QString& state = QStringLiteral("等待上点")) {
    exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fygid, fspid, fspname, fsdstate, fddtime, fld, "
                        "fstate) select ?, ?, ?, fspid, fspname, ?, ?, ?, ? from zy_sp where fspid = ?"),
         {bill, room, tech, state, dispatched, QStringLiteral("轮单"), QStringLiteral("正常消费"), item});
  }

  // Every row these commands may write, to show that a refusal wrote nothing.
  QList<store::Row> snapshot() {
    QList<store::Row> all;
    for (const char* table : {"zy_maxxfd", "zy_xfmain", "zy_xfmainhis", "zy_room", "zy_xfdroombed", "zy_hjs",
                              "zy_jshuiyy", "zy_xfclient", "zy_jsyy", "zy_cleanyy"}) {
      all.append(store::Row{QString::fromLatin1(table)});
      all.append(rows(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(table))));
    }
    return all;
  }

  // Runs one case of a table on the shared parlour and rolls everything it did back afterwards.
  template <class Case>
  void isolated(Case&& body) {
    exec(QStringLiteral("savepoint one_case"));
    body();
    exec(QStringLiteral("rollback to one_case"));
    exec(QStringLiteral("release one_case"));
  }

  // A table of refused requests on this parlour, each case isolated; `snapshot` reads what they
  // must leave alone (the rows of these commands unless told).
  RefusalRun refusals(std::function<QList<store::Row>()> rowsLeftAlone = {}) {
    if (!rowsLeftAlone) rowsLeftAlone = [this] { return snapshot(); };
    return {[this](const std::function<void()>& body) { isolated(body); }, std::move(rowsLeftAlone),
            [this](const QString& request) { return run(request); }};
  }
};
