#include "common/print_line.h"

#include <QDebug>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "common/quit_on_signals.h"
#include "store/gbk.h"

namespace common {

namespace {

// A stream whose write failed has been named in the log; it is not named again.
bool firstFailureOf(std::FILE* f) {
  static std::mutex guard;
  static QList<std::FILE*> failed;
  const std::lock_guard<std::mutex> lock(guard);
  if (failed.contains(f)) return false;
  failed.append(f);
  return true;
}

QString streamName(std::FILE* f) {
  if (f == stdout) return QStringLiteral("standard output");
  if (f == stderr) return QStringLiteral("standard error");
  return QStringLiteral("a console stream");
}

}  // namespace

void printLine(std::FILE* f, const QString& text) {
  // Before the first write: a reader that has gone must not end the program.
  static std::once_flag ignore;
  std::call_once(ignore, ignoreBrokenPipes);
  errno = 0;
  const bool written = std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), f) >= 0;
  const bool flushed = std::fflush(f) == 0;
  if (written && flushed) return;
  const int why = errno;
  std::clearerr(f);  // a reader or disk that comes back gets the next lines
  if (!firstFailureOf(f)) return;
  // Not through printLine: standard error may be the stream that failed.
  qWarning().noquote() << "console lines to" << streamName(f)
                       << "are lost, the program goes on:" << QString::fromLocal8Bit(std::strerror(why));
}

QString clipped(const QString& text, qsizetype maxChars) {
  if (text.size() <= maxChars) return text;
  qsizetype cut = maxChars;
  if (text[cut - 1].isHighSurrogate()) --cut;  // never half a character
  // The count is the GBK length of the whole text, not of the part kept.
  return text.left(cut) + QStringLiteral("…(%1 bytes)").arg(store::gbk::byteLength(text));
}

}  // namespace common
