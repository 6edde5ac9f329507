#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "store/config.h"
#include "store/secret.h"

TEST(Secret, ProtectsForThisMachineAndNeverStoresTheClearText) {
  QTemporaryDir dir;
  const QString key = dir.filePath("keys/machine.key");
  const QString sealed = secret::protect(QStringLiteral("pa55密码"), key);
  EXPECT_TRUE(secret::isProtected(sealed));
  EXPECT_FALSE(sealed.contains("pa55"));
  EXPECT_NE(sealed, secret::protect(QStringLiteral("pa55密码"), key));  // fresh nonce each time
  EXPECT_EQ(secret::unprotect(sealed, key), QStringLiteral("pa55密码"));
  EXPECT_EQ(QFile(key).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  // Another machine's key cannot open it.
  EXPECT_THROW(secret::unprotect(sealed, dir.filePath("other.key")), std::runtime_error);
}

TEST(Secret, LegacyPlainValueIsReadAndWrittenBackProtected) {
  QTemporaryDir dir;
  const QString key = dir.filePath("machine.key");
  IniFile ini(dir.filePath("connect.ini"));
  ini.write("smspwd", "oldplain");
  EXPECT_EQ(secret::readKey(ini, "smspwd", key), "oldplain");
  secret::writeKey(ini, "smspwd", secret::readKey(ini, "smspwd", key), key);
  EXPECT_TRUE(secret::isProtected(ini.read("smspwd")));
  EXPECT_EQ(secret::readKey(ini, "smspwd", key), "oldplain");
}
