#include "gateway/commands/shortage.h"

#include "gateway/commands/shared_lookups.h"
#include "gateway/commands/value_rules.h"
#include "store/db.h"
#include "store/tables/codes.h"
#include "store/tables/items.h"
#include "store/tables/line_items.h"
#include "store/tables/skills.h"
#include "store/tables/technicians.h"
#include "store/vocabulary/announcements.h"
#include "store/vocabulary/flags.h"
#include "store/vocabulary/line_items.h"
#include "store/vocabulary/technicians.h"

namespace gateway {

namespace {

// Minutes until the position-th earliest end among services that will free a technician for the item;
// empty when no such service is running.
QString minutesToFree(store::Db& db, const QString& item, const QString& sex, qint64 position) {
  if (position <= 0) return {};
  const int n = int(qMin<qint64>(position, 100000));
  const QStringList ends = store::Technicians(db).minutesToEndsOfFreeingTechnicians(
      n, item, sex, store::service_state::kInService, store::service_state::kWaiting, store::department::kTechnician,
      store::employee_state::kCircled, store::employee_state::kReserved);
  if (ends.isEmpty()) return {};
  return ends.last();
}

QString partFor(store::Db& db, const QString& item, const QString& sex, qint64 position) {
  const bool male = sex == store::sex::kMale;
  if (position < store::Technicians(db).countFreeWithSkill(item, sex)) {
    const QString minutes = minutesToFree(db, item, sex, position);
    if (minutes.isEmpty()) return {};
    return (male ? QStringLiteral("等男技师至少") : QStringLiteral("等女技师至少")) + minutes +
           (male ? QStringLiteral("分钟，") : QStringLiteral("分钟"));
  }
  return male ? QStringLiteral("缺一轮男技师，") : QStringLiteral("缺一轮女技师");
}

}  // namespace

QString shortageNote(store::Db& db, Board board, const QString& maleCount, const QString& femaleCount,
                     const QString& itemCode) {
  return shortageNote(db, board, maleCount, femaleCount, store::Codes(db).autoRotation(),
                      store::Items(db).serviceTypeAndNameOf(itemCode));
}

QString shortageNote(store::Db& db, Board board, const QString& maleCount, const QString& femaleCount,
                     const QString& autoRotation, const store::ItemKind& kind) {
  const QString& type = kind.type;
  const QString& item = kind.name;
  const QList<std::pair<QString, QString>> bySex = {{store::sex::kMale, maleCount}, {store::sex::kFemale, femaleCount}};

  QString note;
  if (autoRotation == store::flag::kYes) {
    for (const auto& [sex, count] : bySex) {
      const qint64 shortBy = wholeNumber(count);
      if (shortBy <= 0) continue;
      // Every unassigned demand of the sex for an item of the same type, this request's own included.
      const qint64 waiting = wholeNumber(store::LineItems(db).unassignedOfType(sex, type));
      note += partFor(db, item, sex, waiting - shortBy + 1);
    }
  } else if (autoRotation == store::flag::kNo) {
    for (const auto& [sex, count] : bySex) {
      if (count.isEmpty()) continue;
      qint64 position = 0;
      if (count == QLatin1String("0")) {
        // Nothing owed: a part only when the board lists nobody of the sex for the item at all.
        if (store::Technicians(db).countOnBoard(boardView(board), item, sex) != 0) continue;
        position = 1;
      } else {
        position = wholeNumber(count) + 1;
      }
      note += partFor(db, item, sex, position);
    }
  }
  return note;
}

}  // namespace gateway
