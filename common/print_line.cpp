/*
 * Writes flushed lines to a stream and shortens long texts.
 */
#include "common/print_line.h"

#include "store/gbk.h"

namespace common {

void printLine(std::FILE* f, const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), f);
  std::fflush(f);
}

QString clipped(const QString& text, qsizetype maxChars) {
  if (text.size() <= maxChars) return text;
  qsizetype cut = maxChars;
  if (text[cut - 1].isHighSurrogate()) --cut;  // never half a character
  // The count is the GBK length of the whole text, not of the part kept.
  return text.left(cut) + QStringLiteral("…(%1 bytes)").arg(store::gbk::byteLength(text));
}

}  // namespace common
