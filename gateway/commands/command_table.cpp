/*
 * Binds the two-digit command codes of the terminals to the handlers that answer them. A row cuts
 * its fields out of the request with a FieldReader, in the order they were sent, and passes them
 * on; the room code and the mode come from the request itself and use up no field. The reader
 * moves forward with every read, so adding, dropping or reordering a read shifts whatever follows
 * it. The "09" row has a second function, a head office look-up whose result reaches the handler
 * through the request.
 */
#include "gateway/commands/command_table.h"

#include "gateway/commands/add_clock.h"
#include "gateway/commands/change_commands.h"
#include "gateway/commands/checkout.h"
#include "gateway/commands/clock_in.h"
#include "gateway/commands/clock_out.h"
#include "gateway/commands/dispatch.h"
#include "gateway/commands/information_queries.h"
#include "gateway/commands/open_room.h"
#include "gateway/commands/order_goods.h"
#include "gateway/commands/room_cleaning.h"
#include "gateway/commands/rotation_request.h"
#include "gateway/commands/seat_call.h"
#include "gateway/commands/service_requests.h"
#include "gateway/commands/technician_status.h"
#include "gateway/commands/tip.h"
#include "gateway/core/reply.h"

namespace gateway {

// Each row cuts the fields its handler takes, left to right, as the terminals send them. The
// gateway's own rows ("12", "30", "31", the "09" secret) are in gatewayRows().
const CommandTable& commandTable() {
  // Built on the first call, which C++ guards against concurrent callers, and then shared by
  // reference for the rest of the program. The functions capture nothing, so no request leaves
  // state behind for the next.
  static const CommandTable table = {
      {QStringLiteral("00"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         return clockIn(ctx, card, r.roomCode);
       }},
      {QStringLiteral("01"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         return clockOut(ctx, card, r.roomCode);
       }},
      {QStringLiteral("02"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         // The reads go into named locals because C++ does not fix the order in which call
         // arguments are evaluated: two next() calls inside one argument list could swap the
         // cards. A row with a single read, such as "20", can read within the call.
         const QString permissionCard = f.next();
         const QString roomCard = f.next();
         const QString persons = f.nextFirst(1);
         return openRoom(ctx, permissionCard, roomCard, persons, r.roomCode);
       }},
      {QStringLiteral("08"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         return roomCleaning(ctx, card, r.mode, r.roomCode);
       }},
      {QStringLiteral("03"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         const QString technician = f.next();
         // Field 3 is passed over unread; without this the item would be cut from field 3 and the
         // confirmation from the item's field.
         f.skip();
         const QString item = f.nextFirst(3);
         const QString confirmation = f.nextFirst(1);
         return dispatchTechnician(ctx, card, technician, item, confirmation, r.mode, r.roomCode);
       }},
      {QStringLiteral("04"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         const QString female = f.next();
         const QString male = f.next();
         const QString item = f.nextFirst(3);
         return rotationRequest(ctx, card, female, male, item, r.roomCode);
       }},
      {QStringLiteral("05"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         const QString f2 = f.next();
         const QString f3 = f.next();
         const QString f4 = f.next();
         return serviceRequest(ctx, card, f2, f3, f4, r.mode, r.roomCode);
       }},
      {QStringLiteral("06"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         const QString orderer = f.next();
         const QString count = f.next();
         const QString item = f.nextFirst(3);
         return orderGoods(ctx, card, orderer, count, item, r.roomCode);
       }},
      {QStringLiteral("07"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         f.skip();  // field 1 is not used by any query
         // A technician number for mode "0", a phone for "8" and a card number for "9"; the other
         // modes ignore it.
         const QString value = f.next();
         return informationQuery(ctx, value, r.mode, r.roomCode);
       }},
      {QStringLiteral("09"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         const QString f2 = f.next();
         const QString phone = f.next();
         const QString secret = f.next();
         const QString choice = f.next();
         // The pointer form of any_cast gives null instead of throwing when no HeadOfficeMember
         // was stored, so checkout has to accept a null member.
         return checkout(ctx, card, f2, phone, secret, choice, r.mode, r.roomCode,
                         std::any_cast<HeadOfficeMember>(&r.lookedUp));
       },
       Command::Answer::ByHandler, 0,
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         // Passes over the card, so the look-up gets field 2, the same one the handler above reads
         // as f2. The two functions must agree on that position.
         f.skip();
         return lookUpHeadOffice(ctx, r.mode, f.next());
       }},
      {QStringLiteral("10"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         const QString value = f.next();
         return changeCommand(ctx, card, value, r.mode, r.roomCode);
       }},
      {QStringLiteral("11"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         const QString count = f.next();
         QString item = f.next();
         QString confirmation = f.next();
         // A terminal confirms the question by sending "q" in the item's place.
         if (item == QLatin1String("q")) {
           // Without clearing, "q" would go on as an item. Fields card, "2", "q" thus reach
           // addClock as count "2", no item and confirmation "q", whatever field 4 held.
           item.clear();
           confirmation = QStringLiteral("q");
         }
         return addClock(ctx, card, count, item, confirmation, r.roomCode);
       }},
      {QStringLiteral("13"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         const QString amount = f.next();
         return tip(ctx, card, amount, r.roomCode);
       }},
      {QStringLiteral("20"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         return seatCall(ctx, f.next(), r.roomCode);
       }},
      {QStringLiteral("21"),
       [](Context& ctx, const Request& r) {
         FieldReader f(r);
         const QString card = f.next();
         const QString techNo = f.next();
         // The one row that hands on no room code.
         return technicianStatus(ctx, card, techNo);
       }},
  };
  return table;
}

}  // namespace gateway
