#include "sms/service/send_journal.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace {

const QByteArray kSending = "sending";
const QByteArray kAccepted = "accepted";

QByteArray escaped(const QString& text) {
  QByteArray out;
  for (const char c : text.toUtf8()) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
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
    if (!ok || (parts.value(1) != kSending && parts.value(1) != kAccepted)) {
      problem_ = QStringLiteral("%1: line not understood: %2").arg(path_, QString::fromUtf8(line));
      continue;
    }
    e.accepted = parts.value(1) == kAccepted;
    e.reply = unescaped(parts.value(2));
    entries_.removeIf([&](const Entry& x) { return x.fid == e.fid; });
    entries_.append(e);
  }
}

QString SendJournal::placeFor(const QString& configPath, const QString& lockPath) {
  // Beside connect.ini it survives a power cut; the lock folder (often in memory) is the fallback.
  const QFileInfo config(configPath);
  if (QFileInfo(config.absolutePath()).isWritable()) return config.absoluteDir().filePath(QStringLiteral("textpost.journal"));
  QString p = lockPath;
  if (p.endsWith(QLatin1String(".lock"))) p.chop(5);
  return p + QStringLiteral(".journal");
}

void SendJournal::sending(qlonglong fid) {
  entries_.removeIf([&](const Entry& x) { return x.fid == fid; });
  entries_.append({fid, false, {}});
  save();
}

void SendJournal::accepted(qlonglong fid, const QString& reply) {
  entries_.removeIf([&](const Entry& x) { return x.fid == fid; });
  entries_.append({fid, true, reply});
  save();
}

void SendJournal::forget(qlonglong fid) {
  if (entries_.removeIf([&](const Entry& x) { return x.fid == fid; }) == 0) return;
  save();
}

void SendJournal::save() {
  if (path_.isEmpty()) return;
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error((path_ + QStringLiteral(": ") + f.errorString()).toStdString());
  for (const Entry& e : entries_) {
    QByteArray line = QByteArray::number(e.fid) + '\t' + (e.accepted ? kAccepted : kSending);
    if (e.accepted) line += '\t' + escaped(e.reply);
    f.write(line + '\n');
  }
  if (!f.commit()) throw std::runtime_error((path_ + QStringLiteral(": ") + f.errorString()).toStdString());
}
