#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace store {

class Db;
class Dialect;

// One datagram's exchange (zy_cmdata): the request as stored, the reply, the sender, when and how it went.
struct ExchangeRecord {
  QString request;  // fjscode
  QString reply;    // ffscode
  QString address;  // fip
  QDateTime at;     // fdatetime
  QString state;    // fstate (exchange_state::)
};

// The gateway's exchange records (zy_cmdata), which are also its replay store.
class ExchangeRecords {
 public:
  explicit ExchangeRecords(Db& db) : db_(db) {}

  // The reply of an exchange in `state` of the same request from the same address since the start
  // of the server's previous minute; nothing when there is none.
  std::optional<QString> recentReply(const QString& address, const QString& request, const QString& state);
  void record(const ExchangeRecord& r);
  // How many exchanges were recorded at or after from (the status line's "datagrams today").
  qlonglong countSince(const QDateTime& from);

  // The hex SHA-256 of the request as stored (fjsdigest): the replay lookup's index key.
  static QString requestDigest(const QString& request);
  // The statement recentReply runs (the benchmarks and tests ask for its plan): its parameters are
  // the address, the request's digest, the request and the state.
  static QString recentReplySql(const Dialect& d);

 private:
  Db& db_;
};

}  // namespace store
