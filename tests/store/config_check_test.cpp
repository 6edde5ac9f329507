/*
 * Checks how a connect.ini is diagnosed and where the programs keep the files they write. The
 * encoding and masking tests call the library directly, while the textpost test runs the real
 * program with --check-config on variants of one good file. The state folder test is pure path
 * mapping, but it depends on an environment variable of the process, which it clears, sets and
 * finally puts back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "common/config_check.h"
#include "store/gbk.h"
#include "store/state_folder.h"
#include "tests/support/temp_parlour.h"

namespace {

// Replaces the same connect.ini on each call, so a test loop has one file at a time. The QFile is
// closed on return, so the content is on disk before the caller hands the path to a reader.
QString write(const TempParlour& p, const QByteArray& content) {
  const QString path = p.path("connect.ini");
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(content);
  return path;
}

}  // namespace

// connect.ini is GBK: a file saved as UTF-8 by an editor is named with the key that reads garbled;
// GBK, ASCII and a file marked UTF-8 are read as they are meant.
TEST(ConfigCheck, UnmarkedUtf8IsNamedWithTheGarbledKey) {
  TempParlour p;
  const QString sig = QStringLiteral("【朔岚足浴】");
  // The same text differs only in its bytes: the six-character signature is 12 bytes in GBK and 18
  // in UTF-8. The two-character case leaves just four GBK bytes to judge by. In the later-key case
  // smsqm is plain ASCII, so the report must name fmess and not simply the signature key.
  const struct {
    const char* name;
    QByteArray content;
    const char* garbledKey;  // null: no problem
  } cases[] = {
      {"GBK signature", "[connect]\r\nsmsqm=" + store::gbk::encode(sig) + "\r\n", nullptr},
      {"GBK two characters", "[connect]\r\nsmsqm=" + store::gbk::encode(QStringLiteral("足浴")) + "\r\n", nullptr},
      {"ASCII only", "[connect]\r\nsmsuser=shuolan\r\n", nullptr},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[connect]\r\nsmsqm=" + sig.toUtf8() + "\r\n", nullptr},
      {"UTF-8 signature", "[connect]\nsmsuser=shuolan\nsmsqm=" + sig.toUtf8() + "\n", "smsqm"},
      {"UTF-8 in a later key", "[connect]\nsmsqm=x\nfmess=" + QStringLiteral("欢迎光临").toUtf8() + "\n", "fmess"},
      {"UTF-8 only in a comment", "[connect]\n; " + sig.toUtf8() + "\nsmsqm=x\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList problems = common::encodingProblems(write(p, c.content));
    if (!c.garbledKey) {
      EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
      continue;
    }
    // Exactly one problem is expected, and the assertion also guards the problems[0] accesses that
    // follow.
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].contains(QLatin1String(c.garbledKey) + QStringLiteral(" looks garbled")))
        << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(p.path("connect.ini")));
  }
}

// Both spellings of the key, Password and PWD, are masked, whether or not another key follows. The
// mask is four asterisks although s3cret has six characters, so it does not give away the length;
// the other keys keep their text and order.
TEST(ConfigCheck, ConnectStringPasswordsAreMasked) {
  EXPECT_EQ(common::maskedConnectString(QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=s3cret;Data Source=x")),
            QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=****;Data Source=x"));
  EXPECT_EQ(common::maskedConnectString(QStringLiteral("Driver={FreeTDS};Server=x;UID=sa;PWD=s3cret")),
            QStringLiteral("Driver={FreeTDS};Server=x;UID=sa;PWD=****"));
}

// textpost --check-config: every key as read, secrets masked, the problems, exit 0 or 1.
TEST(ConfigCheck, TextpostPrintsTheKeysAndItsProblems) {
  TempParlour p;
  // Each failing case below is a copy of this file with one replacement, so its exit code comes
  // from that change alone. Renaming the key to connectstring_off leaves the line in place but the
  // key unset.
  const QByteArray good = "[connect]\r\nconnectstring=" + p.connectString().toUtf8() +
                          "\r\nsmsuser=shuolan\r\nsmspwd=s3cret\r\nsmsid=676766\r\nfautosend=1\r\nsmsqm=" +
                          store::gbk::encode(QStringLiteral("【店】")) + "\r\n";
  const struct {
    const char* name;
    QByteArray content;
    int exitCode;
    const char* shows;
  } cases[] = {
      {"good", good, 0, "no problems found"},
      {"UTF-8 signature",
       QByteArray(good).replace(store::gbk::encode(QStringLiteral("【店】")), QStringLiteral("【店】").toUtf8()), 1,
       "smsqm looks garbled"},
      {"no password", QByteArray(good).replace("smspwd=s3cret\r\n", ""), 1, "短信网关用户密码未设置，不能开启服务"},
      {"no database", QByteArray(good).replace("connectstring=", "connectstring_off="), 1, "database: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString ini = write(p, c.content);
    QProcess textpost;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the key file into the temporary folder, where the last check of the loop can see
    // whether the run created one.
    env.insert("PARLOUR_KEY_FILE", p.path("machine.key"));
    textpost.setProcessEnvironment(env);
    textpost.start(TEXTPOST, {"--check-config", "--config", ini});
    ASSERT_TRUE(textpost.waitForFinished(20000));
    const QString out = QString::fromUtf8(textpost.readAllStandardOutput());
    EXPECT_EQ(textpost.exitCode(), c.exitCode) << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8(c.shows))) << out.toStdString();
    // Holds for the failing cases too: a problem does not stop the keys from being printed.
    EXPECT_TRUE(out.contains(QStringLiteral("smsuser=shuolan"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("s3cret"))) << "the password is masked";
    EXPECT_FALSE(QFile::exists(p.path("machine.key"))) << "a check makes no key";
  }
}

// What the programs write as they run goes to /var/lib/NAME for a connect.ini in /etc/NAME (FHS:
// /etc is static); any other connect.ini keeps its files where they were.
TEST(StateFolder, VarLibForAConnectIniInEtc) {
  const QByteArray before = qgetenv("PARLOUR_STATE_DIR");
  // A value inherited from the shell would override every path in the table, as the check after
  // the loop shows.
  qunsetenv("PARLOUR_STATE_DIR");
  // NAME is the folder between /etc and the file. /etc/connect.ini has no such folder, and
  // /opt/etc is not the top-level /etc, so both give an empty result.
  const struct {
    const char* config;
    const char* folder;
  } cases[] = {
      {"/etc/parlour/connect.ini", "/var/lib/parlour"},
      {"/etc/parlour-test/connect.ini", "/var/lib/parlour-test"},
      {"/etc/connect.ini", ""},
      {"/home/dev/parlour/build/bin/connect.ini", ""},
      {"/opt/etc/parlour/connect.ini", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    EXPECT_EQ(store::stateFolderFor(QString::fromLatin1(c.config)), QString::fromLatin1(c.folder));
  }
  qputenv("PARLOUR_STATE_DIR", "/srv/parlour-state");
  // Without the variable this path would give an empty result, so the answer can only come from
  // the override.
  EXPECT_EQ(store::stateFolderFor(QStringLiteral("/home/dev/connect.ini")), QStringLiteral("/srv/parlour-state"));
  // A null array means the variable was not set before, which differs from set but empty. The
  // checks above are EXPECTs, so a failed one still reaches this restore.
  if (before.isNull())
    qunsetenv("PARLOUR_STATE_DIR");
  else
    qputenv("PARLOUR_STATE_DIR", before);
}
