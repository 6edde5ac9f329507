#include "sms/desk/member_group.h"

#include "sms/desk/desk_words.h"
#include "store/db.h"
#include "store/tables/members.h"
#include "store/tables/sms_queue.h"
#include "store/vocabulary/sms.h"

namespace sms {

QStringList memberTypeItems(store::Db& db) { return store::Members(db).types() << deskword::kAllMembers; }

QStringList membersByType(store::Db& db, const QString& type) {
  store::Members members(db);
  // The fixed item is compared first, so it is not looked up as a member type.
  if (type == deskword::kAllMembers) return members.entriesWithPhone();
  return members.entriesWithPhoneOfType(type);
}

QStringList membersByName(store::Db& db, const QString& part) {
  if (part.isEmpty()) return {};
  return store::Members(db).entriesByName(part);
}

bool memberMessageMissing(const QString& text) {
  return text.isEmpty() || text == QString::fromUtf8(kMemberMessageHint);
}

int queueGroup(store::Db& db, const QStringList& entries, const QString& text, const Progress& progress,
               int batchRows) {
  const int total = int(entries.size());
  store::SmsQueue queue(db);
  for (int i = 0; i < total;) {
    const int end = std::min(total, i + batchRows);
    // A batch the server undid as a deadlock victim is queued once more, from its first row.
    store::onceMoreIfDeadlockVictim([&] {
      store::Db::Transaction tx(db);
      for (int k = i; k < end; ++k) {
        const QString& e = entries[k];
        const qsizetype colon = e.indexOf(QLatin1Char(':'));
        const QString name = colon < 0 ? e : e.left(colon);
        const QString phone = colon < 0 ? QString() : e.mid(colon + 1);
        queue.queueMessage({name, phone, text, QString(), store::sms_product::kMarketing});
      }
      tx.commit();
    });
    i = end;
    if (progress) progress(i, total);
  }
  return total;
}

}  // namespace sms
