#include "sms/desk/message_import.h"

#include <QRegularExpression>

#include "sms/desk/desk_words.h"
#include "store/vocabulary/sms.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/gbk.h"

QStringList splitLines(const QString& text) {
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  QStringList lines = text.split(lineBreak);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

ImportResult importNumbers(Db& db, const Clock& clock, const QString& numbers, const QString& text,
                           const Progress& progress, int batchRows) {
  ImportResult r;
  if (numbers.isEmpty() || text.isEmpty()) return r;
  const QStringList lines = splitLines(numbers);
  const int total = int(lines.size());
  int i = 0;
  while (i < total) {
    Db::Transaction tx(db);
    for (const int end = std::min(total, i + batchRows); i < end; ++i) {
      const QString& line = lines[i];
      ++r.lines;
      if (gbk::byteLength(line) != 11) {
        ++r.wrongLength;
        continue;
      }
      // Against the database, inside the batch too: a number pasted twice is queued once.
      if (db.exists(QStringLiteral("select fid from sms_mess where fphone = ? and fmess = ?"), {line, text})) {
        ++r.duplicates;
        continue;
      }
      db.exec(QStringLiteral("insert into sms_mess (fname, fphone, fstate, fmess, fdatetime, fadg) "
                             "values (?, ?, ?, ?, ?, ?)"),
              {deskword::kImportName, line, sms_state::kWaiting, text, clock.now(),
               sms_product::kMarketing});
      ++r.queued;
    }
    tx.commit();
    if (progress) progress(i, total);
  }
  return r;
}
