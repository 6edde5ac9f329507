#include "sms/desk/member_group.h"

#include "sms/desk/desk_words.h"
#include "store/vocabulary/sms.h"
#include "store/tables/sms_queue.h"
#include "store/db.h"

namespace {

QString entryColumn(const Db& db) {
  // A null name or phone would make the whole entry null; they read as empty.
  return db.dialect().concat(db.dialect().concat(QStringLiteral("coalesce(fhyname, '')"), QStringLiteral("':'")),
                             QStringLiteral("coalesce(fphone, '')"));
}

QStringList firstColumn(const QList<Row>& rows) {
  QStringList out;
  out.reserve(rows.size());
  for (const Row& r : rows) out << r.value(0);
  return out;
}

}  // namespace

QStringList memberTypeItems(Db& db) {
  return firstColumn(db.rows(QStringLiteral("select distinct fhytype from zy_hyxx"))) << deskword::kAllMembers;
}

QStringList membersByType(Db& db, const QString& type) {
  const QString sql = QStringLiteral("select %1 from zy_hyxx where fphone <> ''").arg(entryColumn(db));
  if (type == deskword::kAllMembers) return firstColumn(db.rows(sql));
  return firstColumn(db.rows(sql + QStringLiteral(" and fhytype = ?"), {type}));
}

QStringList membersByName(Db& db, const QString& part) {
  if (part.isEmpty()) return {};
  return firstColumn(db.rows(QStringLiteral("select %1 from zy_hyxx where fhyname like ?").arg(entryColumn(db)),
                             {QLatin1Char('%') + part + QLatin1Char('%')}));
}

bool memberMessageMissing(const QString& text) {
  return text.isEmpty() || text == QString::fromUtf8(kMemberMessageHint);
}

int queueGroup(Db& db, const QStringList& entries, const QString& text, const Progress& progress,
               int batchRows) {
  const int total = int(entries.size());
  store::SmsQueue queue(db);
  int i = 0;
  while (i < total) {
    Db::Transaction tx(db);
    for (const int end = std::min(total, i + batchRows); i < end; ++i) {
      const QString& e = entries[i];
      const qsizetype colon = e.indexOf(QLatin1Char(':'));
      const QString name = colon < 0 ? e : e.left(colon);
      const QString phone = colon < 0 ? QString() : e.mid(colon + 1);
      queue.queueMessage({name, phone, text, QString(), sms_product::kMarketing});
    }
    tx.commit();
    if (progress) progress(i, total);
  }
  return total;
}
