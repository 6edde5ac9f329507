#include "sms/desk/message_import.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include "common/error_text.h"

#include "sms/desk/desk_words.h"
#include "store/db.h"
#include "store/gbk.h"
#include "store/tables/sms_queue.h"
#include "store/vocabulary/sms.h"

namespace sms {

QStringList splitLines(const QString& text) {
  // CR LF has to come first in the pattern, or each such pair would split twice and leave an empty
  // line between.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  QStringList lines = text.split(lineBreak);
  // "a\n" splits into "a" and "", and the "" goes. Just one is removed: "a\n\n" keeps an empty
  // second line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

namespace {

// Line number (from 1) of the byte at `pos`; CR LF, LF and CR each end a line.
int lineAt(const QByteArray& bytes, qsizetype pos) {
  int line = 1;
  for (qsizetype i = 0; i < pos; ++i) {
    if (bytes[i] == '\r') {
      ++line;
      // Steps over the LF of a pair so that it counts once: in "1\r\n2" followed by NUL, pos is 4
      // and the line is 2.
      if (i + 1 < pos && bytes[i + 1] == '\n') ++i;
    } else if (bytes[i] == '\n') {
      ++line;
    }
  }
  return line;
}

}  // namespace

QString readNumbersFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw common::FileError(common::FileError::Read, path, f.errorString());
  QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) throw common::FileError(common::FileError::Read, path, f.errorString());
  if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
    throw common::OperatorError(
        QStringLiteral("文件 %1 第 %2 行含有 NUL 字节，没有导入任何号码。").arg(path).arg(lineAt(bytes, nul)));
  static const QByteArray bom("\xEF\xBB\xBF");
  const bool marked = bytes.startsWith(bom);
  if (marked) bytes.remove(0, bom.size());
  bool ascii = true;
  for (const char c : std::as_const(bytes))
    if (uchar(c) >= 0x80) {
      ascii = false;
      break;
    }
  // Pure ASCII reads the same as UTF-8 and as GBK, so there is nothing to decide.
  if (ascii) return QString::fromLatin1(bytes);
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString asUtf8 = utf8.decode(bytes);
  // A marked file stays UTF-8 even with invalid bytes; in an unmarked one a single decoding error
  // sends the whole file to GBK.
  if (marked || !utf8.hasError()) return asUtf8;
  return store::gbk::decode(bytes);
}

ImportResult importNumbers(store::Db& db, const QString& numbers, const QString& text, const Progress& progress,
                           int batchRows) {
  ImportResult r;
  if (numbers.isEmpty() || text.isEmpty()) return r;
  const QStringList lines = splitLines(numbers);
  const int total = int(lines.size());
  store::SmsQueue queue(db);
  for (int i = 0; i < total;) {
    const int end = std::min(total, i + batchRows);
    // The batch's counts join the result once it is committed: a batch the server undid as a
    // deadlock victim runs once more from its first line and counts afresh.
    const ImportResult batch = store::onceMoreIfDeadlockVictim([&] {
      ImportResult b;
      store::Db::Transaction tx(db);
      for (int k = i; k < end; ++k) {
        const QString& line = lines[k];
        ++b.lines;
        if (store::gbk::byteLength(line) != 11) {
          ++b.wrongLength;
          continue;
        }
        // Against the database, inside the batch too: a number pasted twice is queued once.
        if (queue.hasMessage(line, text)) {
          ++b.duplicates;
          continue;
        }
        queue.queueMessage({deskword::kImportName, line, text, QString(), store::sms_product::kMarketing});
        ++b.queued;
      }
      tx.commit();
      return b;
    });
    r.lines += batch.lines;
    r.queued += batch.queued;
    r.wrongLength += batch.wrongLength;
    r.duplicates += batch.duplicates;
    i = end;
    if (progress) progress(i, total);
  }
  return r;
}

}  // namespace sms
