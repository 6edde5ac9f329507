#include "gateway/core/datagram_handler.h"

#include <algorithm>
#include <optional>

#include "common/log.h"
#include "gateway/core/reply.h"
#include "store/gbk.h"
#include "store/tables/exchange_records.h"
#include "store/vocabulary/rooms.h"

namespace gateway {

QByteArray answerRequest(Context& ctx, const QByteArray& request, const CommandTable& table, bool* commandFailed) {
  return frameReply(request, dispatch(ctx, Request::parse(request), table, commandFailed));
}

QString replayLookupSql(const store::Dialect& d) { return store::ExchangeRecords::recentReplySql(d); }

bool DatagramHandler::findReplay(const Datagram& d, QString* reply) {
  const std::optional<QString> found =
      store::ExchangeRecords(ctx_.db).recentReply(d.address, d.stored, store::exchange_state::kSent);
  if (!found) return false;
  *reply = *found;
  return true;
}

void DatagramHandler::record(const Datagram& d, const QString& reply, const QString& state) {
  store::ExchangeRecords(ctx_.db).record({d.stored, reply, d.address, ctx_.clock.now(), state});
}

DatagramHandler::DatagramHandler(Context& ctx, const CommandTable& table, TerminalSender& sender)
    : ctx_(ctx), table_(table), sender_(sender) {
  retry_.setSingleShot(true);
  retry_.setInterval(10);
  QObject::connect(&retry_, &QTimer::timeout, [this] { handleWaiting(); });
}

DatagramHandler::~DatagramHandler() = default;

void DatagramHandler::handle(const QByteArray& datagram, const QString& senderAddress) {
  waiting_.append(Datagram::read(datagram, senderAddress, table_));
  handleWaiting();
}

bool DatagramHandler::isParked(const QString& address) const {
  return std::any_of(parked_.begin(), parked_.end(), [&](const Parked& p) { return p.datagram.address == address; });
}

void DatagramHandler::handleWaiting() {
  if (running_) return;  // the running datagram's loop takes it next
  if (ctx_.db.unitOpen()) {
    qCDebug(lcRoomlink) << "datagram put off: a unit of work is still running";
    retry_.start();
    return;
  }
  running_ = true;
  for (;;) {
    // A look-up that came back goes first: its terminal's later datagrams wait behind it.
    const auto back = std::find_if(parked_.begin(), parked_.end(), [](const Parked& p) { return p.back; });
    if (back != parked_.end()) {
      Datagram d = std::move(back->datagram);
      d.request.lookedUp = std::move(back->found);
      parked_.erase(back);
      startLookUps();
      handleOne(d, true);
      if (done_) done_();
      continue;
    }
    const auto next =
        std::find_if(waiting_.begin(), waiting_.end(), [this](const Datagram& d) { return !isParked(d.address); });
    if (next == waiting_.end()) break;
    Datagram d = std::move(*next);
    waiting_.erase(next);
    if (handleOne(d, false) && done_) done_();
  }
  running_ = false;
  // After the commits and the replies: a box may open a nested event loop, and nothing is held.
  ctx_.showNotices();
}

void DatagramHandler::park(const Datagram& d, LookUp lookUp) {
  parked_.push_back({d, std::move(lookUp), nullptr, {}, false});
  startLookUps();
}

void DatagramHandler::startLookUps() {
  int running = 0;
  for (const Parked& p : parked_)
    if (p.call && !p.back) ++running;
  for (Parked& p : parked_) {
    if (running >= kMaxLookUps) return;
    if (p.call) continue;
    p.call = std::make_unique<common::BackgroundCall>();
    Parked* at = &p;  // a std::list element stays where it is until erased
    ++running;
    p.call->start(
        [at] {
          try {
            at->found = at->lookUp();
          } catch (...) {
            qCWarning(lcRoomlink) << "look-up failed:" << common::currentReason();
          }
        },
        [this, at] {
          at->back = true;
          // Not from inside the call's own signal: taking the datagram back destroys the call.
          QMetaObject::invokeMethod(
              &retry_, [this] { handleWaiting(); }, Qt::QueuedConnection);
        });
  }
}

bool DatagramHandler::handleOne(Datagram& d, bool lookedUp, bool firstRun) {
  if (!lookedUp) {
    if (firstRun) ctx_.console.line(QStringLiteral("接收原始数据时间：") + ctx_.nowText());
    if (d.bytes.contains("'#")) return true;
    if (!ctx_.settings.blockPhone.isEmpty() && d.bytes.contains(ctx_.settings.blockPhone.toLatin1())) return true;
    if (!d.unusable.isEmpty()) {
      qCWarning(lcRoomlink) << "datagram from" << d.address << "not handled:" << d.unusable;
      return true;
    }
  }

  QString reply;  // made so far, for the failure line and record
  bool gotDatabase = false;
  std::optional<store::Db::Transaction> work;
  try {
    ctx_.db.endLeftoverTransaction();
    work.emplace(ctx_.db);
    gotDatabase = true;
    if (!lookedUp) {
      QString previous;
      if (findReplay(d, &previous)) {
        work->commit();
        const QByteArray again = store::gbk::encodeFaithful(previous);
        if (!again.isEmpty()) sender_.sendToTerminal(d.address, again);
        ctx_.console.line(QStringLiteral("接收重复数据") + d.shown + QStringLiteral("发送重复命令") +
                          store::gbk::decode(again) + QStringLiteral(":") + ctx_.nowText());
        return true;
      }
      // A look-up on the network: the datagram waits for it outside any unit, off this thread.
      if (LookUp lookUp = lookUpFor(ctx_, d.command, d.request)) {
        work->commit();
        park(d, std::move(lookUp));
        return false;
      }
    }
    bool commandFailed = false;
    const QByteArray framed = frameReply(d.bytes, runCommand(ctx_, d.command, d.request, &commandFailed));
    if (commandFailed) {
      // Nothing of a failed command stays; its error reply is recorded on a clean slate.
      work.reset();
      work.emplace(ctx_.db);
    }
    if (framed.isEmpty()) {
      work->commit();
      return true;
    }
    reply = store::gbk::decodeFaithful(framed);
    record(d, reply, store::exchange_state::kSent);
    work->commit();
    sender_.sendToTerminal(d.address, framed);
    ctx_.console.line(QStringLiteral("接收：") + d.shown + QStringLiteral("-----发送：") + store::gbk::decode(framed) +
                      QStringLiteral("-----发送成功-----") + ctx_.nowText());
    if (ctx_.console.lineCount() >= kConsoleLimit) ctx_.console.clear();
  } catch (...) {
    work.reset();  // whatever was not committed is rolled back
    qCWarning(lcRoomlink) << "datagram from" << d.address << "failed:" << common::currentReason();
    const std::exception_ptr failure = std::current_exception();
    if (firstRun && store::deadlockVictim(failure))
      return handleOne(d, lookedUp, false);  // the server undid the unit: once more from the start
    try {
      ctx_.console.line(QStringLiteral("接收：") + d.shown + QStringLiteral("-----发送：") +
                        store::gbk::decode(store::gbk::encodeFaithful(reply)) + QStringLiteral("-----发送失败-----") +
                        ctx_.nowText());
      // A unit lost to a lock or the wait writes nothing at all: a record would wait out the lock again.
      if (gotDatabase && !store::lostToWait(failure)) {
        store::Db::Transaction failure(ctx_.db);
        record(d, reply, store::exchange_state::kFailed);
        failure.commit();
      }
    } catch (...) {
      // The database is gone: nothing more for this datagram; the next one is handled afresh.
      qCWarning(lcRoomlink) << "exchange record not written:" << common::currentReason();
    }
  }
  return true;
}

}  // namespace gateway
