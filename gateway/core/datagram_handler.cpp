#include "gateway/core/datagram_handler.h"

#include <optional>

#include "common/log.h"
#include "gateway/core/reply.h"
#include "store/gbk.h"
#include "store/secret.h"
#include "store/tables/exchange_records.h"
#include "store/vocabulary/rooms.h"

namespace gateway {

namespace {

// [begin, end) of the argument field the request's row marks secret. A last field without its '#'
// runs to the end of the request, so a secret the terminal failed to close is still never written
// in clear.
bool secretField(const QByteArray& request, const CommandTable& table, qsizetype* begin, qsizetype* end) {
  if (request.size() <= 11) return false;
  const int field = secretFieldOf(table, QString::fromLatin1(request.mid(6, 2)));
  if (field <= 0) return false;
  qsizetype pos = 11;
  for (int i = 1; i < field; ++i) {
    const qsizetype hash = request.indexOf('#', pos);
    if (hash < 0) return false;
    pos = hash + 1;
  }
  const qsizetype hash = request.indexOf('#', pos);
  *begin = pos;
  *end = hash < 0 ? request.size() : hash;
  return true;
}

QString shown(const QByteArray& request, const CommandTable& table) {
  return store::gbk::decode(shownForm(request, table));
}

}  // namespace

QByteArray storedForm(const QByteArray& request, const CommandTable& table) {
  qsizetype b = 0, e = 0;
  if (!secretField(request, table, &b, &e)) return request;
  // Keyed: an unkeyed hash of a six-digit code is read back by trying the million codes.
  const QByteArray digest = store::secret::keyedDigest(QByteArrayView(request).sliced(b, e - b));
  return request.left(b) + digest + request.mid(e);
}

QByteArray shownForm(const QByteArray& request, const CommandTable& table) {
  qsizetype b = 0, e = 0;
  if (!secretField(request, table, &b, &e)) return request;
  return request.left(b) + QByteArray(e - b, '*') + request.mid(e);
}

QByteArray answerRequest(Context& ctx, const QByteArray& request, const CommandTable& table, bool* commandFailed) {
  return frameReply(request, dispatch(ctx, Request::parse(request), table, commandFailed));
}

QString replayLookupSql(const store::Dialect& d) { return store::ExchangeRecords::recentReplySql(d); }

bool DatagramHandler::findReplay(const QString& stored, const QString& address, QString* reply) {
  const std::optional<QString> found =
      store::ExchangeRecords(ctx_.db).recentReply(address, stored, store::exchange_state::kSent);
  if (!found) return false;
  *reply = *found;
  return true;
}

void DatagramHandler::record(const QString& stored, const QString& reply, const QString& address,
                             const QString& state) {
  store::ExchangeRecords(ctx_.db).record({stored, reply, address, ctx_.clock.now(), state});
}

DatagramHandler::DatagramHandler(Context& ctx, const CommandTable& table, TerminalSender& sender)
    : ctx_(ctx), table_(table), sender_(sender) {
  retry_.setSingleShot(true);
  retry_.setInterval(10);
  QObject::connect(&retry_, &QTimer::timeout, [this] { handleWaiting(); });
}

void DatagramHandler::handle(const QByteArray& datagram, const QString& senderAddress) {
  waiting_.append({datagram, senderAddress});
  handleWaiting();
}

void DatagramHandler::handleWaiting() {
  if (running_) return;  // the running datagram's loop takes it next
  if (ctx_.db.unitOpen()) {
    qCDebug(lcRoomlink) << "datagram put off: a unit of work is still running";
    retry_.start();
    return;
  }
  running_ = true;
  while (!waiting_.isEmpty()) {
    const Waiting next = waiting_.takeFirst();
    handleOne(next.datagram, next.address);
  }
  running_ = false;
  // After the commits and the replies: a box may open a nested event loop, and nothing is held.
  ctx_.showNotices();
}

void DatagramHandler::handleOne(const QByteArray& datagram, const QString& senderAddress, bool firstRun) {
  if (firstRun) ctx_.console.line(QStringLiteral("接收原始数据时间：") + ctx_.nowText());
  if (datagram.contains("'#")) return;
  if (!ctx_.settings.blockPhone.isEmpty() && datagram.contains(ctx_.settings.blockPhone.toLatin1())) return;

  // What the prepare step fetched belongs to this datagram only.
  struct Forget {
    Context& ctx;
    ~Forget() { ctx.prepared.reset(); }
  } forget{ctx_};
  QString stored;
  QString reply;  // made so far, for the failure line and record
  bool gotDatabase = false;
  std::optional<store::Db::Transaction> work;
  try {
    stored = store::gbk::decodeFaithful(storedForm(datagram, table_));
    ctx_.db.endLeftoverTransaction();
    prepareRequest(ctx_, Request::parse(datagram), table_);
    work.emplace(ctx_.db);
    gotDatabase = true;
    QString previous;
    if (findReplay(stored, senderAddress, &previous)) {
      work->commit();
      const QByteArray again = store::gbk::encodeFaithful(previous);
      if (!again.isEmpty()) sender_.sendToTerminal(senderAddress, again);
      ctx_.console.line(QStringLiteral("接收重复数据") + shown(datagram, table_) + QStringLiteral("发送重复命令") +
                        store::gbk::decode(again) + QStringLiteral(":") + ctx_.nowText());
      return;
    }
    bool commandFailed = false;
    const QByteArray framed = answerRequest(ctx_, datagram, table_, &commandFailed);
    if (commandFailed) {
      // Nothing of a failed command stays; its error reply is recorded on a clean slate.
      work.reset();
      work.emplace(ctx_.db);
    }
    if (framed.isEmpty()) {
      work->commit();
      return;
    }
    reply = store::gbk::decodeFaithful(framed);
    record(stored, reply, senderAddress, store::exchange_state::kSent);
    work->commit();
    sender_.sendToTerminal(senderAddress, framed);
    ctx_.console.line(QStringLiteral("接收：") + shown(datagram, table_) + QStringLiteral("-----发送：") +
                      store::gbk::decode(framed) + QStringLiteral("-----发送成功-----") + ctx_.nowText());
    if (ctx_.console.lineCount() >= kConsoleLimit) ctx_.console.clear();
  } catch (...) {
    work.reset();  // whatever was not committed is rolled back
    qCWarning(lcRoomlink) << "datagram from" << senderAddress << "failed:" << common::currentReason();
    const std::exception_ptr failure = std::current_exception();
    if (firstRun && store::deadlockVictim(failure)) {
      handleOne(datagram, senderAddress, false);  // the server undid the unit: once more from the start
      return;
    }
    try {
      if (stored.isEmpty()) stored = store::gbk::decodeFaithful(storedForm(datagram, table_));
      ctx_.console.line(QStringLiteral("接收：") + shown(datagram, table_) + QStringLiteral("-----发送：") +
                        store::gbk::decode(store::gbk::encodeFaithful(reply)) + QStringLiteral("-----发送失败-----") +
                        ctx_.nowText());
      // Without the database in the lock wait, a failure record would only wait out the lock again.
      // A unit lost to a lock or the wait writes nothing at all: a record would wait out the lock again.
      if (gotDatabase && !store::lostToWait(failure)) {
        store::Db::Transaction failure(ctx_.db);
        record(stored, reply, senderAddress, store::exchange_state::kFailed);
        failure.commit();
      }
    } catch (...) {
      // The database is gone: nothing more for this datagram; the next one is handled afresh.
      qCWarning(lcRoomlink) << "exchange record not written:" << common::currentReason();
    }
  }
}

}  // namespace gateway
