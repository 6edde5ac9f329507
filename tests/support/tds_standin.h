#pragma once
// A SQL Server stand-in on loopback: enough of the TDS 7.x protocol for FreeTDS to log in, send
// batches, RPCs (sp_prepexec, sp_execute, sp_executesql...) and transaction requests, and read the
// answers a script chooses. It records how each request arrived: a plain batch or an RPC, each
// parameter's declared type and value.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace testsupport {

struct TdsParameter {
  QString name;
  QString type;  // as the client declared it on the wire: "nvarchar", "varchar", "int", "datetime2", "date"...
  int declaredLength = 0;  // characters of an nvarchar, bytes of a varchar
  QString value;           // numbers and dates as text, dates "yyyy-MM-dd", date-times "yyyy-MM-dd HH:mm:ss"
  bool isNull = false;
};

struct TdsRequest {
  enum class Kind { Batch, Rpc, Transaction, Attention };
  Kind kind = Kind::Batch;
  QString
      procedure;  // RPC: "sp_prepexec", "sp_execute", "sp_executesql", ...; transaction: "begin", "commit", "rollback"
  QString sql;    // the batch, or the statement the RPC runs (sp_execute: the one its handle names)
  QString declarations;            // RPC: the parameter list it declares ("@P1 nvarchar(4)")
  QList<TdsParameter> parameters;  // the statement's own values
  int connection = 0;              // 1 for the first connection the stand-in took
};

struct TdsAnswer {
  enum class Kind { Count, Rows, Error };
  Kind kind = Kind::Count;
  qint64 count = 0;
  bool withCount = true;  // false: the DONE token carries no count (NOCOUNT on)
  QStringList columns;    // Rows: nvarchar columns
  QList<QStringList> rows;
  int error = 0;
  int severity = 16;
  QString message;
  int holdMs = 0;             // answer held this long; -1: until the client cancels
  bool ignoreCancel = false;  // a held answer goes on past the client's cancel

  static TdsAnswer counted(qint64 n) {
    return TdsAnswer{}.with([n](TdsAnswer& a) { a.count = n; });
  }
  static TdsAnswer withoutCount() {
    return TdsAnswer{}.with([](TdsAnswer& a) { a.withCount = false; });
  }
  static TdsAnswer failure(int number, const QString& message, int severity = 16);
  static TdsAnswer table(const QStringList& columns, const QList<QStringList>& rows);
  static TdsAnswer held(int ms, bool ignoreCancel = false);

 private:
  template <class F>
  TdsAnswer with(F f) {
    f(*this);
    return *this;
  }
};

class TdsStandIn {
 public:
  enum class Collation { Latin1General, ChinesePrc };
  using Script = std::function<TdsAnswer(const TdsRequest&)>;

  // Listens on a free loopback port until destroyed. Without a script every request gets a count
  // of 0. The script runs on the stand-in's threads, one call at a time; it must not call the stand-in.
  explicit TdsStandIn(Collation collation = Collation::Latin1General, Script script = {});
  ~TdsStandIn();
  TdsStandIn(const TdsStandIn&) = delete;
  TdsStandIn& operator=(const TdsStandIn&) = delete;

  int port() const { return port_; }
  // The OLE DB string a Windows installation writes, naming this stand-in.
  QString connectString() const;
  QList<TdsRequest> requests() const;
  // The requests that ran a statement containing text (sp_unprepare left out).
  QList<TdsRequest> requestsFor(const QString& text) const;

 private:
  void acceptLoop();
  void serve(int fd, int number);

  Collation collation_;
  Script script_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable QMutex mutex_;
  std::vector<std::thread> sessions_;
  std::vector<int> sessionFds_;
  QList<TdsRequest> requests_;
  int connections_ = 0;
};

}  // namespace testsupport
