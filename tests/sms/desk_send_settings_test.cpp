#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "sms/desk/send_settings_dialog.h"
#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "store/secret.h"
#include "tests/sms/desk_support.h"
#include "tests/sms/sms_support.h"
#include "tests/support/file_replacements.h"
#include "tests/support/temp_parlour.h"

namespace {

// Member order matters: p comes first because ini and keyFile take paths from it, and dialog comes
// last so that it is destroyed before the objects it was built with.
struct Settings {
  // By default the address is a closed local port, so a balance query fails unless the test
  // supplies a listener.
  explicit Settings(sms::GatewayAddress at = {QStringLiteral("127.0.0.1"), closedPort()},
                    sms::GatewayTimeouts timeouts = {})
      : gw(at, timeouts) {}
  // Can be called again to reopen the window from the saved settings. The earlier dialog is
  // destroyed by the assignment, so control pointers taken from it must not be kept.
  void open() {
    dialog = std::make_unique<sms::Tfmsendset>(ini, gw, op, keyFile);
    dialog->show();
  }
  QLineEdit* edit(int n) { return dialog->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n)); }
  QCheckBox* box(int n) { return dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(n)); }
  QPushButton* button(int n) { return dialog->findChild<QPushButton*>(QStringLiteral("Button%1").arg(n)); }
  void click(int n) { QTest::mouseClick(button(n), Qt::LeftButton); }
  // The balance query answers on its own thread; its box comes once the answer is back.
  void waitForBalance() {
    // qWaitFor keeps handling events while it waits, which lets the answer reach the window. 15000
    // ms is the limit, not a fixed delay.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog->balanceInFlight(); }, 15000));
  }
  TempParlour p;
  store::IniFile ini{p.path("connect.ini")};
  QString keyFile = p.path("machine.key");
  sms::HttpSmsGateway gw;
  ScriptedOperator op{true};
  std::unique_ptr<sms::Tfmsendset> dialog;
};

}  // namespace

TEST(DeskSendSettings, OpensWithDefaultsAndSavesEveryKeyPasswordSealed) {
  Settings s;
  s.ini.write("smsid", "676766");
  s.ini.write("smspwd", "old&plain");  // an older plain value
  s.ini.write("fautosend", "yes");     // anything but "1" is off
  s.ini.write("smsonlyyx", "1");
  s.open();
  EXPECT_EQ(s.dialog->windowTitle(), "短信发送设置");
  QStringList labels;
  for (QLabel* l : s.dialog->findChildren<QLabel*>()) labels << l->text();
  for (const char* t : {"账号：", "密码：", "产品ID：", "短信签名：", "签名字符前后用【】标记", "短信余额少于", "告警",
                        "接收电话：", "提醒频率：", "天1次"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(t))) << t;
  // smsuser was not written above, so this is the default.
  EXPECT_EQ(s.edit(1)->text(), "0");
  EXPECT_EQ(s.edit(2)->text(), "old&plain");
  EXPECT_EQ(s.edit(2)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(s.edit(3)->text(), "676766");
  EXPECT_EQ(s.box(1)->text() + s.box(2)->text(), "开机自动启动服务只发营销短信");
  EXPECT_FALSE(s.box(1)->isChecked());
  EXPECT_TRUE(s.box(2)->isChecked());

  // The alarm fields take digits and backspace only.
  for (int n : {5, 6, 7}) {
    s.edit(n)->setFocus();
    // The letter and the dash are dropped, leaving 123, and Backspace then makes it 12.
    QTest::keyClicks(s.edit(n), "1x2-3");
    QTest::keyClick(s.edit(n), Qt::Key_Backspace);
    EXPECT_EQ(s.edit(n)->text(), "12") << n;
  }
  s.edit(4)->setText("【店】");
  s.box(1)->setChecked(true);
  s.box(2)->setChecked(false);
  // Created after the setup writes so that the count covers the save alone.
  FileReplacements replaced(s.ini.path());
  s.click(2);
  EXPECT_EQ(replaced.count(), 1) << "one save, one whole-file write: all keys or none";
  EXPECT_EQ(s.op.seen, QStringList{"系统提示|设置保存成功，请重启系统"});
  EXPECT_TRUE(s.dialog->isVisible());
  const struct {
    const char* key;
    const char* value;
  } saved[] = {{"smsuser", "0"},   {"smsid", "676766"},     {"smsqm", "【店】"},     {"fautosend", "1"},
               {"smsonlyyx", "0"}, {"smsalarmcount", "12"}, {"smsalarmphone", "12"}, {"smsalarmjg", "12"}};
  for (const auto& k : saved) EXPECT_EQ(s.ini.read(k.key), QString::fromUtf8(k.value)) << k.key;
  // The stored value must be marked as protected, must not contain the plain password, and must
  // open again with the key file given to the dialog.
  const QString stored = s.ini.read("smspwd");
  EXPECT_TRUE(store::secret::isProtected(stored));
  EXPECT_FALSE(stored.contains("old&plain"));
  EXPECT_EQ(store::secret::unprotect(stored, s.keyFile), "old&plain");

  // Opened again it shows what was saved.
  s.open();
  // Now the password is read from its sealed form, while the first opening read a plain one.
  EXPECT_EQ(s.edit(2)->text(), "old&plain");
  EXPECT_TRUE(s.box(1)->isChecked());
}

TEST(DeskSendSettings, BalanceQueryUsesTheTypedAccount) {
  RawListener gateway("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n350");
  Settings s({QStringLiteral("127.0.0.1"), gateway.port()});
  // Differs from the typed name, so the request shows which of the two was used.
  s.ini.write("smsuser", "saved");
  s.open();
  s.edit(1)->setText("typed");
  // The & has to go out as %26, or the password would end at p and w would start a new parameter.
  s.edit(2)->setText("p&w");
  s.click(1);
  s.waitForBalance();
  EXPECT_EQ(s.op.seen, QStringList{"信息发送平台|350条"});
  EXPECT_TRUE(
      gateway.request().startsWith("POST /balance.do?username=typed&password=p%26w&productid=676766 HTTP/1.0\r\n"));

  // Nothing listens at this address, so the one box must be an error and not a count ending in 条.
  Settings down;
  down.open();
  down.click(1);
  down.waitForBalance();
  ASSERT_EQ(down.op.seen.size(), 1);
  EXPECT_TRUE(down.op.seen[0].startsWith("系统提示|")) << down.op.seen[0].toStdString();
  EXPECT_FALSE(down.op.seen[0].endsWith("条"));
}

TEST(DeskSendSettings, SlowBalanceQueryLeavesTheWindowLive) {
  RawListener silent("", true);  // takes the request and never answers
  // Explicit timeouts let the unanswered query give up well inside the limit of waitForBalance.
  Settings s({QStringLiteral("127.0.0.1"), silent.port()}, {1000, 1500});
  s.open();
  int beatsInFlight = 0;
  bool buttonOffInFlight = true;
  ThreadBeat beat([&] {
    // Beats before the click and after the answer are skipped, so both results describe only the
    // time in flight.
    if (!s.dialog->balanceInFlight()) return;
    ++beatsInFlight;
    buttonOffInFlight &= !s.button(1)->isEnabled();
  });
  // Has to run before the click, or a stall inside the click itself would go unmeasured.
  beat.start();
  s.click(1);
  // The click has returned with the query still out; a blocking query would already be finished
  // and have shown its box.
  EXPECT_TRUE(s.dialog->balanceInFlight());
  EXPECT_TRUE(s.op.seen.isEmpty());
  s.waitForBalance();
  beat.stop();

  EXPECT_LE(beat.worstGapMs(), 200);
  // Guards the next check: buttonOffInFlight starts as true and would pass without a single beat
  // in flight.
  EXPECT_GT(beatsInFlight, 50);
  EXPECT_TRUE(buttonOffInFlight);
  EXPECT_TRUE(s.button(1)->isEnabled());
  ASSERT_EQ(s.op.seen.size(), 1);
  EXPECT_TRUE(s.op.seen[0].startsWith("系统提示|")) << s.op.seen[0].toStdString();
}

TEST(DeskSendSettings, AlarmFieldsTakeShortcutsAndFilterAPaste) {
  Settings s;
  s.open();
  for (int n : {5, 6, 7}) {
    SCOPED_TRACE(n);
    // 0 and the empty list mean that no box about an overlong paste is expected from these fields.
    checkDigitFieldShortcutsAndPaste(s.edit(n), s.op.seen, 0, {});
  }
}
