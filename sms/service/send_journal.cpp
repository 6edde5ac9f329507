/*
 * Tracks submissions whose outcome is not yet in their database row, in memory and mirrored in a
 * text file with one line per message: fid, answer word, text and lease, separated by tabs. The
 * constructor loads what an earlier run left, and each later change writes the whole list out
 * again. For one message the order is sending before the gateway call, answered when the outcome
 * is known, forget once the row is settled.
 */
#include "sms/service/send_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <iterator>
#include <stdexcept>

#include "store/file_write.h"

namespace sms {

namespace {

// The words of the file, by SendJournal::Answer.
const QByteArray kAnswerWords[] = {"sending", "accepted", "refused", "error", "unsent"};

// The enum's number is the index, so the table must keep the order of SendJournal::Answer.
QByteArray wordOf(SendJournal::Answer a) { return kAnswerWords[int(a)]; }

bool answerOf(const QByteArray& word, SendJournal::Answer* a) {
  for (int i = 0; i < int(std::size(kAnswerWords)); ++i)
    if (word == kAnswerWords[i]) {
      *a = SendJournal::Answer(i);
      return true;
    }
  return false;
}

// Tabs and line breaks separate fields and entries in the file, so inside a text they become
// two-character escapes: a, tab, b is stored as a\tb.
QByteArray escaped(const QString& text) {
  QByteArray out;
  for (const char c : text.toUtf8()) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

QString unescaped(const QByteArray& bytes) {
  QByteArray out;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\\' || i + 1 == bytes.size()) {
      out += bytes[i];
      continue;
    }
    const char c = bytes[++i];
    // Any other escaped character stands for itself, which also turns a doubled backslash back
    // into one.
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return QString::fromUtf8(out);
}

}  // namespace

SendJournal::SendJournal(QString path) : path_(std::move(path)) {
  if (path_.isEmpty() || !QFileInfo::exists(path_)) return;
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) {
    problem_ = QStringLiteral("%1: %2").arg(path_, f.errorString());
    return;
  }
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const QList<QByteArray> parts = line.split('\t');
    bool ok = false;
    Entry e;
    e.fid = parts.value(0).toLongLong(&ok);
    // A bad line is skipped and reported through problem_, while the remaining lines still load.
    if (!ok || !answerOf(parts.value(1), &e.answer)) {
      problem_ = QStringLiteral("%1: line not understood: %2").arg(path_, QString::fromUtf8(line));
      continue;
    }
    e.text = unescaped(parts.value(2));
    e.lease = unescaped(parts.value(3));
    // The last line for a fid wins, keeping one entry per message.
    entries_.removeIf([&](const Entry& x) { return x.fid == e.fid; });
    entries_.append(e);
  }
}

QString SendJournal::placeFor(const QString& configPath, const QString& lockPath) {
  // Beside connect.ini it survives a power cut; the lock folder (often in memory) is the fallback.
  const QFileInfo config(configPath);
  if (QFileInfo(config.absolutePath()).isWritable())
    return config.absoluteDir().filePath(QStringLiteral("textpost.journal"));
  QString p = lockPath;
  if (p.endsWith(QLatin1String(".lock"))) p.chop(5);
  return p + QStringLiteral(".journal");
}

void SendJournal::sending(qlonglong fid, const QString& lease) {
  entries_.removeIf([&](const Entry& x) { return x.fid == fid; });
  entries_.append({fid, Answer::None, {}, lease});
  try {
    save();
  } catch (...) {
    // Not sent, so nothing to settle: an entry kept here would fail a message that never went out.
    entries_.removeLast();
    throw;
  }
}

// The lease is carried over from the sending entry, because the row can only be settled under it.
// If saving throws, the answer stays in memory.
void SendJournal::answered(qlonglong fid, Answer answer, const QString& text) {
  QString lease;
  for (const Entry& x : entries_)
    if (x.fid == fid) lease = x.lease;
  entries_.removeIf([&](const Entry& x) { return x.fid == fid; });
  entries_.append({fid, answer, text, lease});
  save();
}

void SendJournal::forget(qlonglong fid) {
  if (entries_.removeIf([&](const Entry& x) { return x.fid == fid; }) == 0) return;
  save();
}

void SendJournal::save() {
  // With an empty path the journal lives in memory only.
  if (path_.isEmpty()) return;
  if (entries_.isEmpty()) {
    // Removing takes no room, so a full disk cannot leave a settled entry behind.
    if (QFile::exists(path_) && !QFile::remove(path_))
      throw std::runtime_error((path_ + QStringLiteral(": cannot remove")).toStdString());
    return;
  }
  QByteArray out;
  for (const Entry& e : entries_) {
    out +=
        QByteArray::number(e.fid) + '\t' + wordOf(e.answer) + '\t' + escaped(e.text) + '\t' + escaped(e.lease) + '\n';
  }
  store::file_write::replace(path_, out);
}

}  // namespace sms
