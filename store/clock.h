#pragma once
#include <QDateTime>

namespace store {

// Local time source; the SQLite getdate() reads it as well, so tests can set any time of day.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
 public:
  QDateTime now() const override;
};

// A clock that stands still until moved.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
  QDateTime now() const override { return at_; }
  void set(const QDateTime& at) { at_ = at; }
  void advanceSeconds(qint64 s) { at_ = at_.addSecs(s); }

 private:
  QDateTime at_;
};

// The system clock moved to a chosen moment at start and running on from there: a whole program
// (and the SQLite getdate() that reads it) can be run at any time of day.
class OffsetClock final : public Clock {
 public:
  explicit OffsetClock(const QDateTime& startAt);
  QDateTime now() const override;

 private:
  qint64 offsetMs_;
};

// Another clock moved by a fixed number of seconds.
class ShiftedClock final : public Clock {
 public:
  ShiftedClock(const Clock& base, qint64 seconds) : base_(base), seconds_(seconds) {}
  QDateTime now() const override { return seconds_ == 0 ? base_.now() : base_.now().addSecs(seconds_); }
  qint64 seconds() const { return seconds_; }
  void setSeconds(qint64 s) { seconds_ = s; }

 private:
  const Clock& base_;
  qint64 seconds_;
};

// "yyyy-MM-dd HH:mm:ss", the form every date-time row value takes.
QString dateTimeText(const QDateTime& t);
// "yyyy-MM-ddTHH:mm:ss": ISO 8601, which SQL Server reads the same under every language.
QString isoDateTimeText(const QDateTime& t);
// The fixed forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss" (a 'T' for the space,
// fractions of a second dropped) read without a format parser; false for anything else.
bool parseRowDateTime(QStringView text, QDate* date, int* secondsOfDay);
// Reads the forms the databases hand back ("yyyy-MM-dd HH:mm:ss", with 'T' or fractions); invalid if none fits.
QDateTime parseDateTimeText(const QString& text);

}  // namespace store
