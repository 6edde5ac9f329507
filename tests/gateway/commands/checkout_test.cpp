#include <QRegularExpression>

#include "tests/gateway/commands/room_flow_support.h"

namespace {

QString codeIn(const QString& message) {
  const auto m = QRegularExpression(QStringLiteral("\\{(\\d{6})\\}")).match(message);
  return m.hasMatch() ? m.captured(1) : QString();
}

const QString kBill = QStringLiteral("100101");
const QString kRoom = QStringLiteral("足疗101");
// Member H001: card M0001, password 000001, balance 650; H002: card M0002, balance 800.
const QString kPhone1 = QStringLiteral("13810007919");
const QString kPhone2 = QStringLiteral("13810015838");

QString spaces(int n) { return QString(n, QLatin1Char(' ')); }

class Checkout : public RoomFlowTest {
 protected:
  // Room 101's open bill with line items totalling `total`.
  void billOf(int total) {
    openBill(kRoom, kBill);
    exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fspname, ftotal) values (?, ?, '足疗', ?), "
                        "(?, ?, '矿泉水', '0')"),
         {kBill, kRoom, QString::number(total), kBill, kRoom});
  }
  QList<store::Row> requests() {
    return rows(QStringLiteral(
        "select fxfdid, froomname, fhyid, fyzm, fjzstate, fuser, fjztype, fdatetime from zy_zzjz order by fid"));
  }
  QString latestCode() { return codeIn(value(QStringLiteral("select fmess from sms_mess order by fid desc"))); }
  QList<store::Row> all() {
    QList<store::Row> r = snapshot();
    for (const char* t : {"zy_zzjz", "zy_hyjzyz", "sms_mess"})
      r.append(rows(QStringLiteral("select * from %1").arg(QLatin1String(t))));
    return r;
  }
};

}  // namespace

TEST_F(Checkout, CommonChecksAndSilentModes) {
  const struct {
    const char* name;
    bool bill;
    const char* request;
    QString reply;
  } cases[] = {
      {"unknown card", true, "101#0#09#0#X0000#13810007919#",
       gateway::refused(QStringLiteral("用户权限不存在，操作失败"))},
      {"unknown card, other mode", true, "101#0#09#2#X0000#",
       gateway::refused(QStringLiteral("用户权限不存在，操作失败"))},
      {"unknown room", true, "999#0#09#0#J0001#13810007919#", gateway::refused(QStringLiteral("房间不存在，操作失败"))},
      {"no open bill", false, "101#0#09#0#J0001#13810007919#",
       gateway::refused(QStringLiteral("房间无账单，操作失败"))},
      {"mode 2: no reply", true, "101#0#09#2#J0001#13810007919#", QString()},
      {"unknown phone", true, "101#0#09#0#J0001#13900000000#", gateway::refused(QStringLiteral("会员不存在请退出"))},
  };
  expectRefusedWritingNothing(refusals([this] { return all(); }), cases, [&](const auto& c) {
    if (c.bill) billOf(100);
    return Refusal{QString::fromUtf8(c.request), c.reply, c.name, {}};
  });
}

TEST_F(Checkout, PasswordCheckout) {
  const struct {
    const char* name;
    int total;
    const char* request;
    QString reply;
    bool written;
  } cases[] = {
      {"unknown card number", 100, "101#0#09#1#J0001#M9999##000001#",
       gateway::refused(QStringLiteral("会员卡不存在，操作失败")), false},
      {"wrong password", 100, "101#0#09#1#J0001#M0001##123456#",
       gateway::refused(QStringLiteral("会员卡密码不正确，操作失败")), false},
      {"balance one short", 651, "101#0#09#1#J0001#M0001##000001#",
       gateway::refused(QStringLiteral("会员卡：Ｈ００１余额为６５０，消费金额为６５１，余额不足以结账，结账失败")),
       false},
      {"balance equal to the total", 650, "101#0#09#1#J0001#M0001##000001#",
       gateway::accepted(QStringLiteral("结账请求已发送")), true},
      // A login card of a non-technician operates the terminal too.
      {"login card", 98, "101#0#09#1#S0001#M0001##000001#", gateway::accepted(QStringLiteral("结账请求已发送")), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    isolated([&] {
      billOf(c.total);
      const QList<store::Row> before = all();
      EXPECT_EQ(run(QString::fromUtf8(c.request)), c.reply);
      if (!c.written) {
        EXPECT_EQ(all(), before);
        return;
      }
      const QString user =
          QString::fromUtf8(c.request).contains(QLatin1String("S0001")) ? QStringLiteral("S01") : QStringLiteral("1");
      // The front desk sees a password checkout; the password itself is not copied out of the card.
      EXPECT_EQ(
          requests(),
          (QList<store::Row>{{kBill, kRoom, "H001", "******", "等待结账", user, "密码结账", "2026-12-15 14:00:00"}}));
    });
  }
}

TEST_F(Checkout, CodeListAndChoice) {
  billOf(246);
  // A second card on the first member's phone, and an earlier password checkout on the bill.
  exec(QStringLiteral("update zy_hyxx set fphone = ? where fhyid = 'H002'"), {kPhone1});
  exec(QStringLiteral("insert into zy_zzjz (fxfdid, fhyid, fyzm, fjzstate, fjztype) values (?, 'H009', '******', "
                      "'等待结账', '密码结账')"),
       {kBill});

  EXPECT_EQ(run(QStringLiteral("101#0#09#0#J0001#") + kPhone1 + QStringLiteral("#")),
            gateway::accepted(QStringLiteral("验证码已发送")));
  const QString code = latestCode();
  ASSERT_EQ(code.size(), 6);
  EXPECT_EQ(rows(QStringLiteral("select fphone, fmess, fdatetime, fstate, ftype from sms_mess")),
            (QList<store::Row>{{kPhone1,
                                QStringLiteral("尊敬的会员您好：您本次消费共246,结账验证码为：{") + code +
                                    QStringLiteral("}请注意查收！"),
                                "2026-12-15 14:00:00", "等待发送", "会员验证"}}));
  EXPECT_EQ(rows(QStringLiteral("select fxfdid, fhyid, fyzm from zy_hyjzyz")), (QList<store::Row>{{kBill, "", code}}));
  EXPECT_EQ(requests().last(),
            (store::Row{kBill, kRoom, "", code, "等待验证", "1", "验证结账", "2026-12-15 14:00:00"}));

  const QString head = QStringLiteral("101#0#09#1#J0001#");
  const QString list = head + QStringLiteral("#") + kPhone1 + QStringLiteral("#") + code + QStringLiteral("#");
  EXPECT_EQ(run(list), gateway::replyBody(gateway::ReplyCode::Q1,
                                          QStringLiteral("消费额：２４６") + spaces(6) +
                                              QStringLiteral("编号：１会员卡号：Ｈ００１余额：６５０") + spaces(22) +
                                              QStringLiteral("编号：２会员卡号：Ｈ００２余额：８００") + spaces(22)));
  // Another phone with the right code, or a wrong code, is refused.
  EXPECT_EQ(run(head + QStringLiteral("#") + kPhone2 + QStringLiteral("#") + code + QStringLiteral("#")),
            gateway::refused(QStringLiteral("验证码错误")));
  EXPECT_EQ(run(head + QStringLiteral("#") + kPhone1 + QStringLiteral("#") +
                (code == QLatin1String("000000") ? "000001" : "000000") + QStringLiteral("#")),
            gateway::refused(QStringLiteral("验证码错误")));
  // The asterisks of the password checkout are no code.
  EXPECT_EQ(run(head + QStringLiteral("#") + kPhone1 + QStringLiteral("#******#1#")),
            gateway::refused(QStringLiteral("验证码错误")));

  const QList<store::Row> beforeChoice = all();
  EXPECT_EQ(run(list + QStringLiteral("4#")), gateway::refused(QStringLiteral("请从１，２，３中选择卡号")));
  EXPECT_EQ(run(list + QStringLiteral("3#")), gateway::refused(QStringLiteral("请选择正确的卡编号")));
  EXPECT_EQ(all(), beforeChoice);
  EXPECT_EQ(run(list + QStringLiteral("2#")), gateway::accepted(QStringLiteral("自助结账成功")));
  EXPECT_EQ(rows(QStringLiteral("select fhyid, fyzm, fjzstate, fjztype from zy_zzjz order by fid")),
            (QList<store::Row>{{"H009", "******", "等待结账", "密码结账"}, {"H002", code, "等待结账", "验证结账"}}));
  // Chosen again with the same code: the request takes the new card.
  EXPECT_EQ(run(list + QStringLiteral("1#")), gateway::accepted(QStringLiteral("自助结账成功")));
  EXPECT_EQ(value(QStringLiteral("select fhyid from zy_zzjz where fjztype = '验证结账'")), QStringLiteral("H001"));

  // A new code replaces the waiting request, not the requests waiting for the front desk.
  exec(QStringLiteral("update zy_xfclient set ftotal = '700' where fspname = '足疗'"));
  EXPECT_EQ(run(QStringLiteral("101#0#09#0#J0001#") + kPhone1 + QStringLiteral("#")),
            gateway::accepted(QStringLiteral("验证码已发送")));
  const QString second = latestCode();
  EXPECT_EQ(rows(QStringLiteral("select fyzm from zy_hyjzyz")), (QList<store::Row>{{second}}));
  EXPECT_EQ(value(QStringLiteral("select count(*) from zy_zzjz")), QStringLiteral("3"));
  if (second != code) {
    EXPECT_EQ(run(list), gateway::refused(QStringLiteral("验证码错误")));
  }
  const QString list2 = head + QStringLiteral("#") + kPhone1 + QStringLiteral("#") + second + QStringLiteral("#");
  EXPECT_EQ(
      run(list2 + QStringLiteral("1#")),
      gateway::refused(QStringLiteral("会员卡：Ｈ００１余额为６５０，消费金额为７００，余额不足以结账，结账失败")));
  EXPECT_EQ(value(QStringLiteral("select fjzstate from zy_zzjz where fyzm = ?"), {second}), QStringLiteral("等待验证"));

  // The list shows the three lowest card ids of a phone with four.
  exec(QStringLiteral("update zy_hyxx set fphone = ? where fhyid in ('H003', 'H004')"), {kPhone1});
  exec(QStringLiteral("update zy_hyxx set fhyid = 'H000' where fhyid = 'H004'"));
  const QString listed = run(list2);
  EXPECT_TRUE(listed.contains(QStringLiteral("Ｈ０００"))) << listed.toStdString();
  EXPECT_TRUE(listed.contains(QStringLiteral("Ｈ００２")));
  EXPECT_FALSE(listed.contains(QStringLiteral("Ｈ００３")));
}

namespace {
QStringList* checkoutWarnings = nullptr;
void keepCheckoutWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (checkoutWarnings && type >= QtWarningMsg) checkoutWarnings->append(text);
}
}  // namespace

// Guessing the code: the fifth wrong code voids the pending one (the right code then hears the same
// refusal), the count is kept in the database, and only a new code opens the self-checkout again.
TEST_F(Checkout, FiveWrongCodesVoidThePendingCode) {
  billOf(98);
  const QString head = QStringLiteral("101#0#09#1#J0001##") + kPhone1 + QStringLiteral("#");
  EXPECT_EQ(run(QStringLiteral("101#0#09#0#J0001#") + kPhone1 + QStringLiteral("#")),
            gateway::accepted(QStringLiteral("验证码已发送")));
  const QString code = latestCode();
  const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  QStringList seen;
  checkoutWarnings = &seen;
  const QtMessageHandler previous = qInstallMessageHandler(keepCheckoutWarnings);
  // Wrong codes at the list step and at the choice step (and with the wrong phone) all count.
  const QString attempts[] = {
      head + wrong + QStringLiteral("#"), head + wrong + QStringLiteral("#1#"),
      QStringLiteral("101#0#09#1#J0001##") + kPhone2 + QStringLiteral("#") + code + QStringLiteral("#"),
      head + wrong + QStringLiteral("#"), head + wrong + QStringLiteral("#2#")};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run(attempts[i]), gateway::refused(QStringLiteral("验证码错误")));
    EXPECT_EQ(value(QStringLiteral("select fcount from zy_yzcw where fxfdid = ?"), {kBill}), QString::number(i + 1));
    if (i < 4) {
      EXPECT_EQ(value(QStringLiteral("select count(*) from zy_zzjz where fjzstate = '等待验证'")), QStringLiteral("1"));
    }
  }
  qInstallMessageHandler(previous);
  checkoutWarnings = nullptr;
  EXPECT_EQ(seen.filter(QStringLiteral("void after 5 wrong codes")).size(), 1)
      << seen.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(seen.join(QLatin1Char('\n')).contains(code)) << "the code never reaches the log";

  // Void: the right code is refused at both steps, nothing waits for verification any more.
  EXPECT_EQ(run(head + code + QStringLiteral("#")), gateway::refused(QStringLiteral("验证码错误")));
  EXPECT_EQ(run(head + code + QStringLiteral("#1#")), gateway::refused(QStringLiteral("验证码错误")));
  EXPECT_EQ(value(QStringLiteral("select count(*) from zy_zzjz")), QStringLiteral("0"));
  EXPECT_EQ(value(QStringLiteral("select count(*) from zy_hyjzyz")), QStringLiteral("0"));

  // A new request sends a new code, which works.
  EXPECT_EQ(run(QStringLiteral("101#0#09#0#J0001#") + kPhone1 + QStringLiteral("#")),
            gateway::accepted(QStringLiteral("验证码已发送")));
  EXPECT_EQ(value(QStringLiteral("select count(*) from sms_mess")), QStringLiteral("2"));
  EXPECT_EQ(value(QStringLiteral("select count(*) from zy_yzcw")), QStringLiteral("0"));
  EXPECT_EQ(run(head + latestCode() + QStringLiteral("#1#")), gateway::accepted(QStringLiteral("自助结账成功")));
}

// The count is the database's, not the gateway's: a gateway started afresh over the same rows (with
// the member's phone still pending) keeps refusing a code voided before the restart.
TEST_F(Checkout, VoidedCodeStaysVoidAcrossARestart) {
  billOf(98);
  EXPECT_EQ(run(QStringLiteral("101#0#09#0#J0001#") + kPhone1 + QStringLiteral("#")),
            gateway::accepted(QStringLiteral("验证码已发送")));
  const QString code = latestCode();
  exec(QStringLiteral("insert into zy_yzcw (fxfdid, fcount) values (?, 5)"),
       {kBill});  // five wrong codes before the restart
  gateway::Context fresh{*p.db, p.clock, settings, console, &op};
  fresh.pendingVerification.insert(kBill, kPhone1);
  const QString list =
      QStringLiteral("101#0#09#1#J0001##") + kPhone1 + QStringLiteral("#") + code + QStringLiteral("#");
  EXPECT_EQ(gateway::dispatch(fresh, gateway::Request::parse(store::gbk::encode(list)), gateway::commandTable()),
            gateway::refused(QStringLiteral("验证码错误")));
}

// A bill with half a clock added (count 0.5) totals 247.5: amounts compare as decimals.
TEST_F(Checkout, HalfClockBillComparesAsDecimals) {
  const QString shortText =
      QStringLiteral("会员卡：Ｈ００１余额为２４７，消费金额为２４７。５，余额不足以结账，结账失败");
  const struct {
    const char* what;
    const char* balance;
    bool password;  // else by verification code, card 1
    QString reply;
    const char* state;  // of the bill's request afterwards; "" when none
  } cases[] = {
      {"password, balance equal", "247.5", true, gateway::accepted(QStringLiteral("结账请求已发送")), "等待结账"},
      {"password, balance short", "247", true, gateway::refused(shortText), ""},
      {"code, balance equal", "247.5", false, gateway::accepted(QStringLiteral("自助结账成功")), "等待结账"},
      {"code, balance short", "247", false, gateway::refused(shortText), "等待验证"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    isolated([&] {
      openBill(kRoom, kBill);
      exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, fspname, fcount, ftotal) values "
                          "(?, ?, '足疗', '1', '198'), (?, ?, '足疗', '0.5', '49.5')"),
           {kBill, kRoom, kBill, kRoom});
      exec(QStringLiteral("update zy_hyxx set fye = ? where fhyid = 'H001'"), {QString::fromUtf8(c.balance)});
      QString request = QStringLiteral("101#0#09#1#J0001#M0001##000001#");
      if (!c.password) {
        ASSERT_EQ(run(QStringLiteral("101#0#09#0#J0001#") + kPhone1 + QStringLiteral("#")),
                  gateway::accepted(QStringLiteral("验证码已发送")));
        EXPECT_TRUE(value(QStringLiteral("select fmess from sms_mess")).contains(QStringLiteral("消费共247.5,")));
        request =
            QStringLiteral("101#0#09#1#J0001##") + kPhone1 + QStringLiteral("#") + latestCode() + QStringLiteral("#1#");
      }
      EXPECT_EQ(run(request), c.reply);
      EXPECT_EQ(value(QStringLiteral("select fjzstate from zy_zzjz")), QString::fromUtf8(c.state));
    });
  }
}

TEST_F(Checkout, HeadOfficeLookup) {
  TempParlour office;
  office.db->exec(QStringLiteral("insert into zy_hyxx (fhyid, fphone, fmd) values ('Z001', '13700000001', '02')"));
  exec(QStringLiteral("update zy_dm set fzd = '是'"));
  settings.storeCode = QStringLiteral("01");
  settings.headOfficeConnectString = office.connectString();
  billOf(98);

  // A member of this store is found here; one of another store only in the head office.
  EXPECT_EQ(run(QStringLiteral("101#0#09#0#J0001#13810007919#")), gateway::accepted(QStringLiteral("验证码已发送")));
  EXPECT_EQ(run(QStringLiteral("101#0#09#0#J0001#13700000001#")), gateway::accepted(QStringLiteral("验证码已发送")));
  EXPECT_EQ(rows(QStringLiteral("select fphone from sms_mess order by fid")),
            (QList<store::Row>{{"13810007919"}, {"13700000001"}}));
  EXPECT_TRUE(op.told.isEmpty());

  // The head office out of reach: the operator is told, the terminal hears of no member.
  settings.headOfficeConnectString =
      QStringLiteral("Provider=SQLite;Data Source=") + p.path(QStringLiteral("gone/office.db"));
  EXPECT_EQ(run(QStringLiteral("101#0#09#0#J0001#13700000001#")), gateway::refused(QStringLiteral("会员不存在请退出")));
  EXPECT_EQ(op.told, QStringList{QStringLiteral("系统提示|获取会员数据失败！")});
  EXPECT_EQ(value(QStringLiteral("select count(*) from sms_mess")), QStringLiteral("2"));
}

// The three datagrams of a self-checkout on loopback; the code is read from the queued message,
// and neither it nor a password shows on the console or in the exchange records.
TEST(CheckoutOverUdp, SelfCheckoutAndPasswordStayOffTheConsole) {
  TempParlour p(true);
  GatewayHarness h(p);
  store::Db& db = *p.db;
  db.exec(QStringLiteral("insert into zy_xfmain (fxfdid, froomname, fstate) values ('100101', '足疗101', '未结账')"));
  db.exec(QStringLiteral("insert into zy_xfclient (fxfdid, froomname, ftotal) values ('100101', '足疗101', '98')"));

  EXPECT_EQ(h.send(QStringLiteral("101#0#09#0#P0001#13810007919#")),
            replyBytes("101#0#09#0#", "f1#", QStringLiteral("验证码已发送")));
  const QString message = db.value(QStringLiteral("select fmess from sms_mess where fstate = '等待发送'"));
  const QString code = codeIn(message);
  ASSERT_EQ(code.size(), 6) << message.toStdString();

  const QString list = QStringLiteral("101#0#09#1#P0001##13810007919#") + code + QStringLiteral("#");
  EXPECT_EQ(h.send(list), replyBytes("101#0#09#1#", "q1#",
                                     QStringLiteral("消费额：９８") + spaces(8) +
                                         QStringLiteral("编号：１会员卡号：Ｈ００１余额：６５０") + spaces(22)));
  EXPECT_EQ(h.send(list + QStringLiteral("1#")), replyBytes("101#0#09#1#", "f1#", QStringLiteral("自助结账成功")));
  EXPECT_EQ(db.rows(QStringLiteral("select fhyid, fjzstate, fuser from zy_zzjz")),
            (QList<store::Row>{{"H001", "等待结账", "F01"}}));

  EXPECT_EQ(h.send(QStringLiteral("101#0#09#1#P0001#M0002##000002#")),
            replyBytes("101#0#09#1#", "f1#", QStringLiteral("结账请求已发送")));
  const QString console = h.console.lines().join(QLatin1Char('\n'));
  EXPECT_FALSE(console.contains(code));
  EXPECT_FALSE(console.contains(QStringLiteral("000002")));
  EXPECT_TRUE(console.contains(QStringLiteral("13810007919#******#1#")));
  QString records;
  for (const store::Row& r : db.rows(QStringLiteral("select fjscode from zy_cmdata")))
    records += r.join(QLatin1Char('|'));
  EXPECT_FALSE(records.contains(code));
  EXPECT_FALSE(records.contains(QStringLiteral("000002")));
  EXPECT_EQ(db.value(QStringLiteral("select fyzm from zy_zzjz where fjztype = '密码结账'")), QStringLiteral("******"));
}
