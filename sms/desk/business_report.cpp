#include "sms/desk/business_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "common/error_text.h"
#include "sms/desk/desk_words.h"
#include "sms/desk/message_import.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/db.h"
#include "store/file_write.h"
#include "store/gbk.h"
#include "store/tables/business_summary.h"
#include "store/tables/codes.h"
#include "store/tables/line_items.h"
#include "store/tables/sms_queue.h"
#include "store/vocabulary/sms.h"

namespace sms {

namespace report {

QString templatePath(const store::IniFile& ini) {
  return QFileInfo(ini.path()).absoluteDir().filePath(QStringLiteral("message.txt"));
}

QStringList readTemplate(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw common::FileError(common::FileError::Read, path, f.errorString());
  return splitLines(store::gbk::decode(f.readAll()));
}

void writeTemplate(const QString& path, const QStringList& lines) {
  QByteArray out;
  // The whole content is encoded before replace() is called, so an exception while encoding leaves
  // the file untouched.
  for (const QString& l : lines) out += store::gbk::encode(l) + "\r\n";
  try {
    store::file_write::replace(path, out);
  } catch (const std::exception& e) {
    // Rethrown as FileError so that a failed write carries the path and has the same type as a
    // failed read.
    throw common::FileError(common::FileError::Write, path, QString::fromUtf8(e.what()));
  }
}

QStringList recipientsFromSetting(const QString& smsphone) {
  QStringList parts = smsphone.split(QLatin1Char(','));
  // split() returns at least one part, so last() is valid even for an empty setting, which ends as
  // an empty list. "A,,B," gives "A", "" and "B": only the final empty part is dropped.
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
  // Skips the ten characters of the date and the blank after it. A value holding only a date has
  // nothing there and takes the default time.
  const QString t = dateTime.mid(11);
  return t.isEmpty() ? QStringLiteral("08:00:00") : t;
}

}  // namespace

Window businessWindow(store::Db& db, const store::Clock& clock) {
  const store::DayBounds bounds = store::Codes(db).dayBounds();
  const QString start = timePart(bounds.start);
  const QString end = timePart(bounds.end);
  const int serverHour =
      db.value(QStringLiteral("select %1 as hh").arg(db.dialect().hourOf(db.dialect().now()))).toInt();
  const QDate today = clock.now().date();
  // With server hour 3 on the 10th the window runs from the 9th to the 10th; with hour 8 it runs
  // from the 10th to the 11th. The hour comes from the database, the date from the clock passed
  // in.
  if (serverHour >= 0 && serverHour <= 7)
    return {dayText(today.addDays(-1)) + QLatin1Char(' ') + start, dayText(today) + QLatin1Char(' ') + end};
  return {dayText(today) + QLatin1Char(' ') + start, dayText(today.addDays(1)) + QLatin1Char(' ') + end};
}

QString reportDate(const store::Clock& clock) {
  const QDateTime now = clock.now();
  return dayText(now.time().hour() <= 6 ? now.date().addDays(-1) : now.date());
}

QString customerCount(store::Db& db, const Window& w) {
  const QString n = store::LineItems(db).customersOfHistory(QStringLiteral("否"), store::parseDateTimeText(w.start),
                                                            store::parseDateTimeText(w.end));
  return n.isEmpty() ? QStringLiteral("0") : n;
}

QString generate(store::Db& db, const store::Clock& clock, const QStringList& templateLines) {
  const Window window = businessWindow(db, clock);
  store::BusinessSummary summary(db);
  summary.rebuildItemSummary();
  const QString date = reportDate(clock);
  QString out;
  for (const QString& line : templateLines) {
    if (line == QStringLiteral("营业日期"))
      out += QStringLiteral("营业日期:") + date;
    else if (line == QStringLiteral(","))
      out += QStringLiteral(",");
    else if (line == QStringLiteral("总客数"))
      out += QStringLiteral("总客数:") + customerCount(db, window);
    else if (line == QStringLiteral("其中"))
      out += QStringLiteral("其中：");
    // Not part of the else chain above: every line is also looked up as a payment and as an item,
    // and one matching both adds both pieces. A line that matches nothing adds nothing, and no
    // separator is put between pieces, so the template needs its own "," lines.
    if (const auto payment = summary.paymentOf(line))
      out += payment->type + QStringLiteral(":金额(") + payment->amount.left(10) + QLatin1Char(')');
    // left(10) cuts the amount and does not round it: "12345678.9012" becomes "12345678.9".
    if (const auto item = summary.itemOf(line))
      out += item->name + QStringLiteral(":数量(") + item->count + QStringLiteral(")金额(") + item->amount.left(10) +
             QLatin1Char(')');
  }
  // Leading blanks go, as the field shows the text from its first visible character.
  qsizetype lead = 0;
  while (lead < out.size() && out[lead] == QLatin1Char(' ')) ++lead;
  return out.mid(lead);
}

int queue(store::Db& db, const QStringList& recipients, const QString& content) {
  store::SmsQueue smsQueue(db);
  // All or none; a run the server undid as a deadlock victim runs once more.
  store::onceMoreIfDeadlockVictim([&] {
    store::Db::Transaction tx(db);
    for (const QString& phone : recipients)
      smsQueue.queueMessage({phone, phone, content, store::sms_type::kBusiness, store::sms_product::kNotification});
    tx.commit();
  });
  return int(recipients.size());
}

}  // namespace report

}  // namespace sms
