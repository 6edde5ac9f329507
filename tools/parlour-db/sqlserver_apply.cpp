/*
 * Cuts a SQL script into batches at its go lines and sends them one after another through an open
 * store::Db. The caller splits first and then applies; a failed batch ends the run, and the
 * batches before it are not undone here.
 */
#include "tools/parlour-db/sqlserver_apply.h"

#include <QRegularExpression>
#include <stdexcept>

#include "store/db.h"

QStringList scriptBatches(const QString& script) {
  // " GO " splits the script, while "go 5" does not match and stays in the batch as text.
  static const QRegularExpression go(QStringLiteral("^\\s*go\\s*$"), QRegularExpression::CaseInsensitiveOption);
  QStringList batches;
  QStringList current;
  auto flush = [&] {
    const QString batch = current.join(QLatin1Char('\n')).trimmed();
    // A batch of comments only sends nothing.
    bool onlyComments = true;
    for (const QString& line : current)
      if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1String("--"))) onlyComments = false;
    if (!batch.isEmpty() && !onlyComments) batches << batch;
    current.clear();
  };
  QString text = script;
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    QString l = line;
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (go.match(l).hasMatch())
      flush();
    else
      current << l;
  }
  flush();
  return batches;
}

int applyBatches(store::Db& db, const QStringList& batches) {
  int n = 0;
  for (const QString& batch : batches) {
    ++n;
    try {
      db.runScriptBatch(batch);
    } catch (const store::DbError& e) {
      // The last two texts go in with one arg call, so a "%4" inside the server's message is not
      // taken for a place to fill.
      throw std::runtime_error(QStringLiteral("batch %1 of %2 failed: %3\n--- batch %1:\n%4")
                                   .arg(n)
                                   .arg(batches.size())
                                   .arg(e.text(), batch)
                                   .toStdString());
    }
  }
  return n;
}
