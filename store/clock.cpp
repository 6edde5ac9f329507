#include "store/clock.h"

namespace store {

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

// The distance to the system clock is measured once. Started at 10:00 with startAt 08:00 the
// offset is -7200000 ms, so at 10:05 now() gives 08:05.
OffsetClock::OffsetClock(const QDateTime& startAt) : offsetMs_(QDateTime::currentDateTime().msecsTo(startAt)) {}

// From the epoch in one step: addMSecs on a local time converts to the epoch and back again.
QDateTime OffsetClock::now() const {
  return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + offsetMs_);
}

namespace {

// "yyyy-MM-dd?HH:mm:ss" with the given separator, written digit by digit: the database functions
// and every bound date-time go through here, so it stays off QDateTime::toString's format parser.
QString fixedText(const QDateTime& t, char separator) {
  if (!t.isValid()) return {};
  const QDate d = t.date();
  const QTime tm = t.time();
  const int y = d.year();
  // The buffer below has room for exactly four year digits, so other years take Qt's formatter.
  if (y < 0 || y > 9999)
    return t.toString(separator == 'T' ? QStringLiteral("yyyy-MM-ddTHH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  char b[19];
  auto two = [&b](int at, int v) {
    b[at] = char('0' + v / 10);
    b[at + 1] = char('0' + v % 10);
  };
  two(0, y / 100);
  two(2, y % 100);
  b[4] = '-';
  two(5, d.month());
  b[7] = '-';
  two(8, d.day());
  b[10] = separator;
  two(11, tm.hour());
  b[13] = ':';
  two(14, tm.minute());
  b[16] = ':';
  two(17, tm.second());
  return QString::fromLatin1(b, 19);
}

}  // namespace

QString dateTimeText(const QDateTime& t) { return fixedText(t, ' '); }

QString isoDateTimeText(const QDateTime& t) { return fixedText(t, 'T'); }

bool parseRowDateTime(QStringView text, QDate* date, int* secondsOfDay) {
  const qsizetype n = text.size();
  // The length selects the form: 10 is a date, 16 adds hours and minutes, 19 or more adds seconds.
  // This check also keeps the fixed positions read below inside the text.
  if (n != 10 && n != 16 && n < 19) return false;
  auto at = [&text](qsizetype i) { return text[i].unicode(); };
  auto digits = [&at](qsizetype from, int count, int* out) {
    int v = 0;
    for (int i = 0; i < count; ++i) {
      const char16_t c = at(from + i);
      if (c < u'0' || c > u'9') return false;
      v = v * 10 + (c - u'0');
    }
    *out = v;
    return true;
  };
  int y, mo, d, h = 0, mi = 0, s = 0;
  if (!digits(0, 4, &y) || at(4) != u'-' || !digits(5, 2, &mo) || at(7) != u'-' || !digits(8, 2, &d)) return false;
  if (n > 10) {
    if ((at(10) != u' ' && at(10) != u'T') || !digits(11, 2, &h) || at(13) != u':' || !digits(14, 2, &mi)) return false;
    if (n > 16) {
      if (at(16) != u':' || !digits(17, 2, &s)) return false;
      if (n > 19) {  // fractions of a second, dropped
        // A point must be followed by at least one digit, so a text ending in "." is refused.
        if (at(19) != u'.' || n == 20) return false;
        int ignored;
        for (qsizetype i = 20; i < n; ++i)
          if (!digits(i, 1, &ignored)) return false;
      }
    }
  }
  // The outputs are set only after this last check, so a refused text leaves the caller's
  // variables untouched. 08:30:15 gives 28800 + 1800 + 15 = 30615 seconds.
  if (!QDate::isValid(y, mo, d) || h > 23 || mi > 59 || s > 59) return false;
  *date = QDate(y, mo, d);
  *secondsOfDay = h * 3600 + mi * 60 + s;
  return true;
}

QDateTime parseDateTimeText(const QString& text) {
  QDate date;
  int seconds = 0;
  if (parseRowDateTime(text, &date, &seconds)) return QDateTime(date, QTime::fromMSecsSinceStartOfDay(seconds * 1000));
  // Slower path for what the fixed forms refuse, such as surrounding spaces or "2024/3/5 7:08:09".
  // A bare time also fits; Qt then supplies 1900-01-01 as its date.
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

}  // namespace store
