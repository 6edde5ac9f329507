#include "sms/desk/business_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "common/error_text.h"
#include "sms/desk/desk_words.h"
#include "store/vocabulary/sms.h"
#include "sms/desk/message_import.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/db.h"
#include "store/file_write.h"
#include "store/gbk.h"
#include "store/tables/codes.h"
#include "store/tables/line_items.h"
#include "store/tables/sms_queue.h"

namespace report {

QString templatePath(const IniFile& ini) {
  return QFileInfo(ini.path()).absoluteDir().filePath(QStringLiteral("message.txt"));
}

QStringList readTemplate(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw common::FileError(common::FileError::Read, path, f.errorString());
  return splitLines(gbk::decode(f.readAll()));
}

void writeTemplate(const QString& path, const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) out += gbk::encode(l) + "\r\n";
  try {
    file_write::replace(path, out);
  } catch (const std::exception& e) {
    throw common::FileError(common::FileError::Write, path, QString::fromUtf8(e.what()));
  }
}

QStringList recipientsFromSetting(const QString& smsphone) {
  QStringList parts = smsphone.split(QLatin1Char(','));
  if (parts.last().isEmpty()) parts.removeLast();
  return parts;
}

QString recipientsSetting(const QStringList& lines) {
  QString s;
  for (const QString& l : lines) s += l + QLatin1Char(',');
  return s;
}

namespace {

QString dayText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The time part of a "yyyy-MM-dd HH:mm:ss" value, "08:00:00" when empty.
QString timePart(const QString& dateTime) {
  const QString t = dateTime.mid(11);
  return t.isEmpty() ? QStringLiteral("08:00:00") : t;
}

// The first row whose keyColumn equals key, or an empty row when there is none.
Row firstMatch(Db& db, const QString& columns, const QString& table, const QString& keyColumn, const QString& key) {
  const QList<Row> rows = db.rows(db.dialect().selectFirst(1, QStringLiteral("%1 from %2 where %3 = ?").arg(columns, table, keyColumn)),
                                  {key});
  return rows.isEmpty() ? Row() : rows[0];
}

}  // namespace

Window businessWindow(Db& db, const Clock& clock) {
  const store::DayBounds bounds = store::Codes(db).dayBounds();
  const QString start = timePart(bounds.start);
  const QString end = timePart(bounds.end);
  const int serverHour = db.value(QStringLiteral("select %1 as hh").arg(db.dialect().hourOf(db.dialect().now()))).toInt();
  const QDate today = clock.now().date();
  if (serverHour >= 0 && serverHour <= 7)
    return {dayText(today.addDays(-1)) + QLatin1Char(' ') + start, dayText(today) + QLatin1Char(' ') + end};
  return {dayText(today) + QLatin1Char(' ') + start, dayText(today.addDays(1)) + QLatin1Char(' ') + end};
}

QString reportDate(const Clock& clock) {
  const QDateTime now = clock.now();
  return dayText(now.time().hour() <= 6 ? now.date().addDays(-1) : now.date());
}

void rebuildItemSummary(Db& db) {
  Db::Transaction tx(db);
  db.exec(db.dialect().truncateTable(QStringLiteral("zy_yymessage")));
  db.exec(QStringLiteral(
      "insert into zy_yymessage (fspname, fcount, fssje) "
      "select fspname, fcount, fssje from zy_yehzfwhz "
      "union all "
      "select fsptype as fspname, fcount, fhj as fssje from ("
      "select fsptype, sum(fcount) as fcount, sum(fssje) as fhj from ("
      "select b.fspname, e.fsptype, fssje, fcount from zy_yehzfwhz b inner join zy_sp e on b.fspname = e.fspname"
      ") a group by fsptype "
      "union all "
      "select fsptype, sum(fcount) as fcount, sum(fssje) as fhj from ("
      "select c.fspname, d.fsptype, fssje, fcount from zy_yehzfwhz c inner join zy_spxf d on c.fspname = d.fspname"
      ") a group by fsptype) a"));
  tx.commit();
}

QString customerCount(Db& db, const Window& w) {
  const QString n = store::LineItems(db).customersOfHistory(QStringLiteral("否"), parseDateTimeText(w.start),
                                                           parseDateTimeText(w.end));
  return n.isEmpty() ? QStringLiteral("0") : n;
}

QString generate(Db& db, const Clock& clock, const QStringList& templateLines) {
  const Window window = businessWindow(db, clock);
  rebuildItemSummary(db);
  const QString date = reportDate(clock);
  QString out;
  for (const QString& line : templateLines) {
    if (line == QStringLiteral("营业日期")) out += QStringLiteral("营业日期:") + date;
    else if (line == QStringLiteral(",")) out += QStringLiteral(",");
    else if (line == QStringLiteral("总客数")) out += QStringLiteral("总客数:") + customerCount(db, window);
    else if (line == QStringLiteral("其中")) out += QStringLiteral("其中：");
    const Row payment = firstMatch(db, QStringLiteral("ftype, fje"), QStringLiteral("zy_yehz"), QStringLiteral("ftype"), line);
    if (!payment.isEmpty()) out += payment[0] + QStringLiteral(":金额(") + payment[1].left(10) + QLatin1Char(')');
    const Row item = firstMatch(db, QStringLiteral("fspname, fcount, fssje"), QStringLiteral("zy_yymessage"),
                                QStringLiteral("fspname"), line);
    if (!item.isEmpty())
      out += item[0] + QStringLiteral(":数量(") + item[1] + QStringLiteral(")金额(") + item[2].left(10) + QLatin1Char(')');
  }
  // Leading blanks go, as the field shows the text from its first visible character.
  qsizetype lead = 0;
  while (lead < out.size() && out[lead] == QLatin1Char(' ')) ++lead;
  return out.mid(lead);
}

int queue(Db& db, const QStringList& recipients, const QString& content) {
  store::SmsQueue smsQueue(db);
  Db::Transaction tx(db);
  for (const QString& phone : recipients)
    smsQueue.queueMessage({phone, phone, content, sms_type::kBusiness, sms_product::kNotification});
  tx.commit();
  return int(recipients.size());
}

}  // namespace report
