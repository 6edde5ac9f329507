/*
 * Reads a file's time and the version stamp embedded in its bytes. Failures come back as marker
 * values, not exceptions, so callers must compare against them.
 */
#include "gateway/core/file_info.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cctype>

namespace gateway {

QDateTime zeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0)); }

QDateTime fileTime(const QString& path, FileTimeKind kind) {
  const QFileInfo fi(path);
  if (path.isEmpty() || !fi.exists()) return zeroDateTime();
  QDateTime t;
  switch (kind) {
    case FileTimeKind::Creation:
      t = fi.birthTime();
      if (!t.isValid()) t = fi.metadataChangeTime();
      break;
    case FileTimeKind::LastWrite: t = fi.lastModified(); break;
    case FileTimeKind::LastAccess: t = fi.lastRead(); break;
  }
  if (!t.isValid()) return zeroDateTime();
  t = t.toLocalTime();
  const QTime time = t.time();
  // Rounds down to an even second: 12:30:47 becomes 12:30:46. Milliseconds are dropped too.
  return QDateTime(t.date(), QTime(time.hour(), time.minute(), time.second() - time.second() % 2));
}

QString versionText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("-1");
  const QByteArray data = f.readAll();
  // readAll() returns whatever it got before an error, so only this check tells a partial read
  // from a whole file.
  if (f.error() != QFileDevice::NoError) return QStringLiteral("-1");
  const QByteArray prefix(kVersionStampPrefix);
  for (qsizetype at = data.indexOf(prefix); at >= 0; at = data.indexOf(prefix, at + 1)) {
    qsizetype end = at + prefix.size();
    while (end < data.size() && (std::isdigit(uchar(data[end])) || data[end] == '.')) ++end;
    const QList<QByteArray> parts = data.mid(at + prefix.size(), end - at - prefix.size()).split('.');
    if (parts.size() != 4) continue;  // the reader's own copy of the prefix, or a damaged stamp
    QStringList numbers;
    for (const QByteArray& p : parts) {
      bool ok = false;
      const uint n = p.toUInt(&ok);
      // A part that is empty or above 65535 leaves fewer than four numbers, and the search moves
      // on to the next prefix.
      if (!ok || n > 0xFFFF) break;
      numbers << QString::number(n);
    }
    if (numbers.size() == 4) return numbers.join(QLatin1Char('.'));
  }
  return {};
}

}  // namespace gateway
