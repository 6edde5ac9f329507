#include "store/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <stdexcept>

#include "store/file_write.h"
#include "store/gbk.h"

namespace store {

namespace {

struct Line {
  QString text;       // decoded, without the line ending
  QByteArray ending;  // "\r\n", "\n" or "" (last line without one)
  QByteArray raw;     // the bytes as read; written back as they were unless the line is changed
};

// A file saved as UTF-8 by a Windows editor starts with this mark; it is then UTF-8 throughout.
const QByteArray kUtf8Mark = "\xEF\xBB\xBF";

QString decodeLine(const QByteArray& raw, bool utf8) { return utf8 ? QString::fromUtf8(raw) : gbk::decode(raw); }
QByteArray encodeLine(const QString& text, bool utf8) { return utf8 ? text.toUtf8() : gbk::encode(text); }

// A file that cannot be opened gives an empty list, the same as an empty file, so read then
// returns its default.
QList<Line> loadLines(const QString& path, bool* utf8 = nullptr) {
  QFile f(path);
  QList<Line> lines;
  if (utf8) *utf8 = false;
  if (!f.open(QIODevice::ReadOnly)) return lines;
  QByteArray all = f.readAll();
  const bool marked = all.startsWith(kUtf8Mark);
  if (marked) all.remove(0, kUtf8Mark.size());
  if (utf8) *utf8 = marked;
  qsizetype start = 0;
  while (start < all.size()) {
    qsizetype nl = all.indexOf('\n', start);
    Line l;
    QByteArray raw;
    if (nl < 0) {
      raw = all.mid(start);
      start = all.size();
    } else {
      raw = all.mid(start, nl - start);
      l.ending = "\n";
      if (raw.endsWith('\r')) {
        raw.chop(1);
        l.ending = "\r\n";
      }
      start = nl + 1;
    }
    l.text = decodeLine(raw, marked);
    l.raw = raw;
    lines.append(l);
  }
  return lines;
}

bool isComment(const QString& t) { return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')); }

// Section name when the line is a header, else a null string.
QString headerName(const QString& trimmed) {
  if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
  return {};
}

bool keyOf(const QString& text, QString* key, QString* value) {
  const qsizetype eq = text.indexOf(QLatin1Char('='));
  // Only the first "=" separates, so "a=b=c" is key "a" with value "b=c". A line starting with "="
  // has no key and is rejected.
  if (eq <= 0) return false;
  *key = text.left(eq).trimmed();
  if (value) *value = text.mid(eq + 1).trimmed();
  return !key->isEmpty();
}

}  // namespace

IniFile::IniFile(QString path, QString section) : path_(std::move(path)), section_(std::move(section)) {}

QString IniFile::read(const QString& key, const QString& def) const {
  bool inSection = false;
  for (const Line& l : loadLines(path_)) {
    const QString t = l.text.trimmed();
    const QString h = headerName(t);
    if (!h.isNull()) {
      inSection = h.compare(section_, Qt::CaseInsensitive) == 0;
      continue;
    }
    QString k, v;
    // The first match wins, and a key that is present but empty returns its empty value, not def.
    if (inSection && !isComment(t) && keyOf(t, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) return v;
  }
  return def;
}

namespace {

// Replaces the key's line or appends it at the end of the section (made when missing).
void setLine(QList<Line>& lines, const QString& section, const QString& key, const QString& value,
             const QByteArray& eol) {
  const QString newLine = key + QLatin1Char('=') + value;
  bool inSection = false;
  qsizetype sectionEnd = -1;  // index after the last non-blank line of our section
  qsizetype replaceAt = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString t = lines[i].text.trimmed();
    const QString h = headerName(t);
    if (!h.isNull()) {
      inSection = h.compare(section, Qt::CaseInsensitive) == 0;
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (!t.isEmpty()) sectionEnd = i + 1;
    QString k;
    if (!isComment(t) && keyOf(t, &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0) {
      replaceAt = i;
      break;
    }
  }
  if (replaceAt >= 0) {
    lines[replaceAt].text = newLine;
    lines[replaceAt].raw.clear();
    return;
  }
  if (sectionEnd < 0) {
    if (!lines.isEmpty() && lines.last().ending.isEmpty()) lines.last().ending = eol;
    lines.append({QLatin1Char('[') + section + QLatin1Char(']'), eol, {}});
    sectionEnd = lines.size();
  }
  if (sectionEnd > 0 && lines[sectionEnd - 1].ending.isEmpty()) lines[sectionEnd - 1].ending = eol;
  lines.insert(sectionEnd, {newLine, eol, {}});
}

}  // namespace

void IniFile::write(const QString& key, const QString& value) { write(Values{{key, value}}); }

void IniFile::write(const Values& values) {
  bool utf8 = false;
  QList<Line> lines = loadLines(path_, &utf8);
  QByteArray eol = "\r\n";
  for (const Line& l : lines)
    if (!l.ending.isEmpty()) {
      eol = l.ending;
      break;
    }
  QStringList lost;
  for (const auto& [key, value] : values) {
    if (!utf8) lost += gbk::unencodable(key + value);
    setLine(lines, section_, key, value, eol);
  }
  // Written as '?', a signature or password would change silently: the caller said which field.
  if (!lost.isEmpty())
    throw std::runtime_error(QStringLiteral("%1 is GBK and cannot hold %2; nothing written")
                                 .arg(path_, lost.join(QLatin1Char(' ')))
                                 .toStdString());
  QByteArray out = utf8 ? kUtf8Mark : QByteArray();
  for (const Line& l : lines) out += (l.raw.isNull() ? encodeLine(l.text, utf8) : l.raw) + l.ending;
  writeWhole(out);
}

void IniFile::writeWhole(const QByteArray& content) {
  // A folder that takes no new file (only connect.ini itself is writable) gets it in place.
  file_write::Options o;
  o.inPlaceWhenFolderRefuses = true;
  file_write::replace(path_, content, o);
}

QStringList IniFile::problems() const {
  QStringList found;
  if (!QFile::exists(path_)) return found;
  bool sawSection = false;
  const QList<Line> lines = loadLines(path_);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString t = lines[i].text.trimmed();
    if (t.isEmpty() || isComment(t)) continue;
    const QString h = headerName(t);
    if (!h.isNull()) {
      if (h.compare(section_, Qt::CaseInsensitive) == 0) sawSection = true;
      continue;
    }
    QString k;
    // Lines of other sections are checked too, and the number reported counts from 1.
    if (!keyOf(t, &k, nullptr)) found << QStringLiteral("%1 line %2 is not key=value: %3").arg(path_).arg(i + 1).arg(t);
  }
  if (!sawSection)
    found << QStringLiteral("%1 has no [%2] section; every key reads as its default").arg(path_, section_);
  return found;
}

QString configPathFromArgs(const QStringList& args) {
  const qsizetype i = args.indexOf(QStringLiteral("--config"));
  // "--config" as the last argument has no value and is ignored, which leaves the connect.ini
  // beside the program.
  if (i >= 0 && i + 1 < args.size()) return args[i + 1];
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("connect.ini"));
}

}  // namespace store
