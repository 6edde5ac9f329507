/*
 * Checks that the connect.ini reader and writer changes only what it is asked to change. Most
 * tests put exact bytes on disk, read or write through IniFile, and compare the whole file
 * afterwards, so a lost comment, a changed line ending or a wrong encoding shows up. The harder
 * cases are a folder that takes no new files, a malformed file, and a batch with a value GBK
 * cannot hold.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/config.h"
#include "store/gbk.h"
#include "tests/support/read_only_path.h"

namespace {

QByteArray slurp(const QString& p) {
  QFile f(p);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

void put(const QString& p, const QByteArray& b) {
  QFile f(p);
  f.open(QIODevice::WriteOnly);
  f.write(b);
}

}  // namespace

TEST(IniFile, MissingFileReadsDefaultsAndWriteCreatesIt) {
  QTemporaryDir dir;
  store::IniFile ini(dir.filePath("connect.ini"));
  // With no file the caller's default comes back, and the missing file is not counted as a
  // problem.
  EXPECT_EQ(ini.read("fcz1", "1"), "1");
  EXPECT_TRUE(ini.problems().isEmpty());
  ini.write("autocj", "1");
  EXPECT_EQ(slurp(ini.path()), QByteArray("[connect]\r\nautocj=1\r\n"));
  EXPECT_EQ(ini.read("AUTOCJ"), "1");  // keys are case-insensitive, as on the platform
}

TEST(IniFile, GbkValuesWithCrlfRoundTrip) {
  QTemporaryDir dir;
  const QString p = dir.filePath("connect.ini");
  put(p, "[connect]\r\nsmsqm=" + store::gbk::encode(QStringLiteral("【朔岚足浴】")) + "\r\n");
  store::IniFile ini(p);
  EXPECT_EQ(ini.read("smsqm"), QStringLiteral("【朔岚足浴】"));
  ini.write("smsqm", QStringLiteral("【新签名】"));
  EXPECT_EQ(slurp(p), "[connect]\r\nsmsqm=" + store::gbk::encode(QStringLiteral("【新签名】")) + "\r\n");
}

TEST(IniFile, WriteKeepsOtherSectionsCommentsOrderAndLineEndings) {
  QTemporaryDir dir;
  const QString p = dir.filePath("connect.ini");
  // The autocj in [other] is a decoy: it must keep its 9 while a new autocj goes into [connect],
  // after the last key and before the blank line. The file uses LF and its last line has no line
  // end; both must survive.
  const QByteArray before =
      "; installed by hand\n[other]\nautocj=9\n\n[connect]\nconnectstring=Provider=SQLite;Data Source=a.db\n"
      "fcz1=0\n\n[tail]\nx=1";
  put(p, before);
  store::IniFile ini(p);
  ini.write("fcz1", "1");
  ini.write("autocj", "1");
  EXPECT_EQ(
      slurp(p),
      QByteArray("; installed by hand\n[other]\nautocj=9\n\n[connect]\nconnectstring=Provider=SQLite;Data Source=a.db\n"
                 "fcz1=1\nautocj=1\n\n[tail]\nx=1"));
  EXPECT_EQ(ini.read("autocj"), "1");
  // The value itself contains '=', so only the first one on the line separates key from value.
  EXPECT_EQ(ini.read("connectstring"), "Provider=SQLite;Data Source=a.db");
}

TEST(IniFile, FolderThatTakesNoNewFileIsWrittenInPlace) {
  QTemporaryDir dir;
  const QString p = dir.filePath("connect.ini");
  // CRLF, a comment, another section, a line that is not GBK: all come back as they were.
  const QByteArray before = "; \xFF\xFE kept\r\n[connect]\r\nsmsalarmday=2026-12-15 17:00:00\r\nsmsqm=" +
                            store::gbk::encode(QStringLiteral("【朔岚】")) + "\r\n\r\n[tail]\r\nx=1";
  put(p, before);
  {
    // The inner block ends this object's life before the results are read and before QTemporaryDir
    // removes the folder.
    ReadOnlyPath folder(dir.path());
    if (!folder.ok()) GTEST_SKIP() << "cannot make the folder read-only here: " << folder.why().toStdString();
    // Proves the folder really refuses new files; otherwise a write through a temporary file would
    // pass here too.
    QFile probe(dir.filePath("probe"));
    ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder still takes new files";
    store::IniFile ini(p);
    ini.write("smsalarmday", "2026-12-16 17:00:00");
    // The new date has the same length as the old one, but this key makes the file longer, so the
    // lines after it must move.
    ini.write("autocj", "1");
  }
  EXPECT_EQ(slurp(p), "; \xFF\xFE kept\r\n[connect]\r\nsmsalarmday=2026-12-16 17:00:00\r\nsmsqm=" +
                          store::gbk::encode(QStringLiteral("【朔岚】")) + "\r\nautocj=1\r\n\r\n[tail]\r\nx=1");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"connect.ini"}) << "no temporary file left behind";
}

TEST(IniFile, BrokenFileIsReportedNotHidden) {
  QTemporaryDir dir;
  const QString p = dir.filePath("connect.ini");
  put(p, "connectstring=Provider=SQLite;Data Source=a.db\ngarbage line\n");
  store::IniFile ini(p);
  EXPECT_EQ(ini.read("connectstring"), "");  // a key outside the section does not count
  const QStringList problems = ini.problems();
  ASSERT_EQ(problems.size(), 2);
  EXPECT_TRUE(problems[0].contains("line 2"));
  EXPECT_TRUE(problems[1].contains("no [connect] section"));
  ini.write("autocj", "1");  // appends the section, keeps the broken lines
  EXPECT_EQ(slurp(p),
            QByteArray("connectstring=Provider=SQLite;Data Source=a.db\ngarbage line\n[connect]\nautocj=1\n"));
}

TEST(IniFile, ManyKeysAreOneWriteAndACharacterGbkCannotHoldWritesNone) {
  QTemporaryDir dir;
  const QString p = dir.filePath("connect.ini");
  put(p, "[connect]\r\nsmsuser=a\r\n");
  store::IniFile ini(p);
  // A key given twice ends as one line with the last value: smsuser goes from a to c, and b never
  // reaches the final file.
  ini.write(store::IniFile::Values{{"smsuser", "b"}, {"smsqm", QStringLiteral("【店】")}, {"smsuser", "c"}});
  EXPECT_EQ(slurp(p), "[connect]\r\nsmsuser=c\r\nsmsqm=" + store::gbk::encode(QStringLiteral("【店】")) + "\r\n");
  const QByteArray before = slurp(p);
  try {
    // The valid smsuser comes first in the batch, so the unchanged file below shows that nothing
    // is written unless every value can be encoded.
    ini.write(store::IniFile::Values{{"smsuser", "d"}, {"smsqm", QStringLiteral("【朔岚😀】")}});
    ADD_FAILURE() << "a character GBK cannot hold was written as '?'";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("😀"))) << e.what();
  }
  EXPECT_EQ(slurp(p), before);
}
