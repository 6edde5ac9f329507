#include "store/clock.h"

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

OffsetClock::OffsetClock(const QDateTime& startAt)
    : offsetMs_(QDateTime::currentDateTime().msecsTo(startAt)) {}

QDateTime OffsetClock::now() const { return QDateTime::currentDateTime().addMSecs(offsetMs_); }

QString dateTimeText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QDateTime parseDateTimeText(const QString& text) {
  QString s = text.trimmed();
  s.replace(QLatin1Char('T'), QLatin1Char(' '));
  const qsizetype dot = s.indexOf(QLatin1Char('.'));
  if (dot > 0) s.truncate(dot);
  static const char* const forms[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy/M/d H:mm:ss",
                                      "HH:mm:ss"};
  for (const char* f : forms) {
    QDateTime t = QDateTime::fromString(s, QLatin1String(f));
    if (t.isValid()) return t;
  }
  return {};
}
