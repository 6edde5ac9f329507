// textpost --status on a queue: a Textpost that holds its lock and may send, but whose oldest
// waiting message has waited long while nothing left the queue, is stuck and says so.
#include <gtest/gtest.h>

#include "sms/app/textpost_status.h"
#include "sms/service/settings.h"
#include "store/vocabulary/sms.h"
#include "tests/support/temp_parlour.h"

namespace {

struct Row {
  const char* state;
  int minutesAgo;  // fdatetime: queued (or last tried) for a waiting row, sent or failed for the others
  const char* product = "411623";
};

}  // namespace

TEST(TextpostStatus, AQueueThatHasNotMovedForTenMinutesIsStuck) {
  const struct {
    const char* name;
    QList<Row> rows;
    bool onlyMarketing;
    bool healthy;
    const char* line;  // how the line begins
  } cases[] = {
      {"nothing waiting", {{"已发送", 60}}, false, true, "sending, 0 waiting"},
      {"waiting a few minutes", {{"等待发送", 5}, {"已发送", 30}}, false, true, "sending, 1 waiting"},
      {"waiting 11 minutes, nothing ever sent", {{"等待发送", 11}}, false, false, "stuck: the oldest waiting message"},
      {"waiting 11 minutes, the last sent 11 minutes ago",
       {{"等待发送", 11}, {"等待发送", 2}, {"已发送", 11}},
       false,
       false,
       "stuck: the oldest waiting message"},
      {"a long group send still going out",
       {{"等待发送", 40}, {"等待发送", 40}, {"已发送", 0}},
       false,
       true,
       "sending, 2 waiting"},
      {"a message failing its attempts counts as moving",
       {{"等待发送", 40}, {"发送失败", 1}},
       false,
       true,
       "sending, 1 waiting"},
      {"only marketing: the notifications it leaves waiting are not stuck",
       {{"等待发送", 40, "676766"}, {"等待发送", 40, ""}, {"已发送", 30}},
       true,
       true,
       "sending, 2 waiting"},
      {"only marketing: a marketing message that does not go is",
       {{"等待发送", 40, "676766"}, {"等待发送", 12, "411623"}, {"已发送", 30}},
       true,
       false,
       "stuck: the oldest waiting message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempParlour p;
    for (const Row& r : c.rows)
      p.db->exec(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fstate, fdatetime, fadg, fcount) "
                                "values ('客人', '13800000001', '您好', ?, ?, ?, 0)"),
                 {QString::fromUtf8(r.state), p.clock.now().addSecs(-60 * r.minutesAgo),
                  *r.product ? QVariant(QString::fromUtf8(r.product)) : QVariant()});
    sms::SmsSettings settings;
    settings.user = "shuolan";
    settings.password = "secret";
    settings.productId = "676766";
    settings.signature = "【店】";
    settings.autoSend = true;
    settings.onlyMarketing = c.onlyMarketing;
    const textpost::Health h = textpost::textpostHealth(*p.db, settings, true, p.path("textpost.lock"));
    EXPECT_EQ(h.healthy, c.healthy) << h.line.toStdString();
    EXPECT_TRUE(h.line.startsWith(QString::fromUtf8(c.line))) << h.line.toStdString();
  }
}
