#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "store/config.h"
#include "store/file_write.h"
#include "store/secret.h"
#include "tests/support/tiny_filesystem.h"

namespace {

QByteArray slurp(const QString& p) {
  QFile f(p);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

const QByteArray kIni =
    "[connect]\r\nconnectstring=Provider=SQLite;Data Source=/x.db\r\nautohb=1\r\n"
    "fdate=2026-12-15\r\nsmspwd=plain-pw\r\n";

}  // namespace

// A full disk, or one without a free inode: every writer of the store leaves the old file whole,
// leaves no temporary file, and says so.
TEST(FileWrite, FullDiskLeavesTheOldFileWholeAndIsReported) {
  QTemporaryDir keys;
  const struct {
    const char* name;
    std::function<void(const QString& file)> write;
  } writers[] = {
      {"connect.ini key",
       [](const QString& f) { store::IniFile(f).write(QStringLiteral("fdate"), QStringLiteral("2026-12-16")); }},
      {"smspwd sealed",
       [&keys](const QString& f) {
         store::IniFile ini(f);
         store::secret::sealInPlace(ini, QStringLiteral("smspwd"), keys.filePath(QStringLiteral("machine.key")));
       }},
      {"whole file", [](const QString& f) { store::file_write::replace(f, QByteArray(300, 'n')); }},
  };
  for (const bool inodes : {false, true}) {
    for (const auto& w : writers) {
      SCOPED_TRACE(std::string(w.name) + (inodes ? ", no inode left" : ", no block left"));
      TinyFilesystem fs;
      if (!fs.ok()) GTEST_SKIP() << fs.why().toStdString();
      ASSERT_TRUE(fs.put(QStringLiteral("connect.ini"), kIni));
      if (inodes)
        fs.fillInodes();
      else
        fs.fillBlocks();
      const QString file = fs.path(QStringLiteral("connect.ini"));
      EXPECT_THROW(w.write(file), std::runtime_error);
      EXPECT_EQ(slurp(file), kIni);
      EXPECT_EQ(fs.leftOver(), QStringList{QStringLiteral("connect.ini")});
      // With room again the same write goes through.
      fs.makeRoom();
      w.write(file);
      EXPECT_NE(slurp(file), kIni);
      EXPECT_EQ(fs.leftOver(), QStringList{QStringLiteral("connect.ini")});
    }
  }
}

// The machine key is made whole or not at all, and never replaces one that is there.
TEST(FileWrite, KeyFileOnAFullDiskIsNotMadeHalf) {
  TinyFilesystem fs;
  if (!fs.ok()) GTEST_SKIP() << fs.why().toStdString();
  const QString key = fs.path(QStringLiteral("machine.key"));
  fs.fillBlocks();
  EXPECT_THROW(store::secret::protect(QStringLiteral("pw"), key), std::runtime_error);
  EXPECT_TRUE(fs.leftOver().isEmpty());
  fs.makeRoom();
  const QString sealed = store::secret::protect(QStringLiteral("pw"), key);
  EXPECT_EQ(QFile(key).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFile::Permissions());
  EXPECT_THROW(store::file_write::replace(key, "x", {.mode = 0600, .keepMode = false, .mustBeNew = true}),
               store::file_write::Exists);
  EXPECT_EQ(store::secret::unprotect(sealed, key), QStringLiteral("pw"));
}

// A file keeps its mode when rewritten; a new one gets the mode asked for.
TEST(FileWrite, ModeIsKeptOrSet) {
  QTemporaryDir dir;
  const QString p = dir.filePath(QStringLiteral("a"));
  store::file_write::replace(p, "1", {.mode = 0600, .keepMode = false});
  EXPECT_EQ(QFile(p).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  store::file_write::replace(p, "2");
  EXPECT_EQ(QFile(p).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::ReadGroup);
  EXPECT_EQ(slurp(p), "2");
}
