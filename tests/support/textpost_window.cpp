/*
 * Builds a Textpost window for tests from a temporary database, fixed account settings and a
 * chosen operator.
 */
#include "tests/support/textpost_window.h"

#include "tests/sms/sms_support.h"

sms::GatewayAddress TextpostWindow::nowhere() { return {QStringLiteral("127.0.0.1"), closedPort()}; }

TextpostWindow::TextpostWindow(sms::GatewayAddress at, Boxes boxes, sms::GatewayTimeouts timeouts) : gw(at, timeouts) {
  sms::SmsSettings s;
  s.user = "shuolan";
  s.password = "secret";
  s.productId = "676766";
  s.signature = "【店】";
  // The cast gives both branches one common type, which ?: needs.
  common::Operator& chosen = boxes == Boxes::Real ? static_cast<common::Operator&>(boxOp) : op;
  w = std::make_unique<textpost::Tfmmain>(*p.db, p.clock, ini, s, gw, chosen);
}
