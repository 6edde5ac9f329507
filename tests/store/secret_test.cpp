/*
 * Checks how a password in connect.ini is sealed with a key held in a separate file, and opened
 * again only with that key. Most tests pass the key file explicitly, inside a temporary directory.
 * The default location is process-wide state set by keyBeside and overridden by PARLOUR_KEY_FILE,
 * so the test that changes the variable puts it back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "store/config.h"
#include "store/secret.h"

TEST(Secret, ProtectsForThisMachineAndNeverStoresTheClearText) {
  QTemporaryDir dir;
  // The keys directory does not exist yet, so protect has to create it along with the key.
  const QString key = dir.filePath("keys/machine.key");
  const QString sealed = store::secret::protect(QStringLiteral("pa55密码"), key);
  EXPECT_TRUE(store::secret::isProtected(sealed));
  EXPECT_FALSE(sealed.contains("pa55"));
  EXPECT_NE(sealed, store::secret::protect(QStringLiteral("pa55密码"), key));  // fresh nonce each time
  EXPECT_EQ(store::secret::unprotect(sealed, key), QStringLiteral("pa55密码"));
  EXPECT_EQ(QFile(key).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  // Without this machine's key it does not open, and no new key is made in passing.
  EXPECT_THROW(store::secret::unprotect(sealed, dir.filePath("other.key")), std::runtime_error);
  // A key made during a failed read would not open the value either.
  EXPECT_FALSE(QFile::exists(dir.filePath("other.key")));
}

// The key beside the connect.ini the program reads (/etc/parlour for the package): a copy run from a
// build tree never writes into /etc/parlour.
TEST(Secret, KeyBesideTheConnectIniUnlessNamed) {
  // A null result means the variable was unset, while an empty one means it was set to nothing;
  // the restore at the end depends on that difference.
  const QByteArray before = qgetenv("PARLOUR_KEY_FILE");
  qunsetenv("PARLOUR_KEY_FILE");
  store::secret::keyBeside(QStringLiteral("/etc/parlour/connect.ini"));
  EXPECT_EQ(store::secret::defaultKeyFile(), QStringLiteral("/etc/parlour/machine.key"));
  store::secret::keyBeside(QStringLiteral("/home/dev/parlour/build/bin/connect.ini"));
  EXPECT_EQ(store::secret::defaultKeyFile(), QStringLiteral("/home/dev/parlour/build/bin/machine.key"));
  // The variable wins even though keyBeside was called before it.
  qputenv("PARLOUR_KEY_FILE", "/tmp/elsewhere.key");
  EXPECT_EQ(store::secret::defaultKeyFile(), QStringLiteral("/tmp/elsewhere.key"));
  if (before.isNull())
    qunsetenv("PARLOUR_KEY_FILE");
  else
    qputenv("PARLOUR_KEY_FILE", before);
}

TEST(Secret, KeyFileOpenToOthersIsRefused) {
  QTemporaryDir dir;
  const QString key = dir.filePath("machine.key");
  const QString sealed = store::secret::protect(QStringLiteral("pa55"), key);
  // Reading by the group is accepted; writing by the group, or any access by others, is refused.
  struct Case {
    QFile::Permissions mode;
    bool accepted;
  } cases[] = {
      {QFile::ReadOwner | QFile::WriteOwner, true},
      {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, true},
      {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther, false},
      {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup, false},
      {QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    ASSERT_TRUE(QFile::setPermissions(key, c.mode));
    if (c.accepted) {
      EXPECT_EQ(store::secret::unprotect(sealed, key), QStringLiteral("pa55"));
      continue;
    }
    // Caught by hand because the message is checked too, not just the exception type.
    try {
      store::secret::unprotect(sealed, key);
      ADD_FAILURE() << "opened with a key file open to others";
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("is open to others"))) << e.what();
    }
    // Sealing is refused as well, so no new value gets tied to an exposed key.
    EXPECT_THROW(store::secret::protect(QStringLiteral("x"), key), std::runtime_error);
  }
}

TEST(Secret, LegacyPlainValueIsReadAndWrittenBackProtected) {
  QTemporaryDir dir;
  const QString key = dir.filePath("machine.key");
  store::IniFile ini(dir.filePath("connect.ini"));
  ini.write("smspwd", "oldplain");
  // A value without the protected form is returned as it stands.
  EXPECT_EQ(store::secret::readKey(ini, "smspwd", key), "oldplain");
  store::secret::writeKey(ini, "smspwd", store::secret::readKey(ini, "smspwd", key), key);
  EXPECT_TRUE(store::secret::isProtected(ini.read("smspwd")));
  EXPECT_EQ(store::secret::readKey(ini, "smspwd", key), "oldplain");

  // Sealing in place: a plain value once, a sealed or empty one never.
  ini.write("smspwd", "plain2");
  // The result tells whether the file was changed.
  EXPECT_TRUE(store::secret::sealInPlace(ini, "smspwd", key));
  const QString sealed = ini.read("smspwd");
  EXPECT_TRUE(store::secret::isProtected(sealed));
  EXPECT_EQ(store::secret::readKey(ini, "smspwd", key), "plain2");
  EXPECT_FALSE(store::secret::sealInPlace(ini, "smspwd", key));
  // Each sealing yields a different text, so an equal value proves it was not sealed again.
  EXPECT_EQ(ini.read("smspwd"), sealed);
  ini.write("smspwd", "");
  EXPECT_FALSE(store::secret::sealInPlace(ini, "smspwd", key));
  EXPECT_EQ(ini.read("smspwd"), "");
}
