// The SQL Server path as far as it runs without a server: an OLE DB string from a Windows
// installation goes through QODBC, unixODBC and FreeTDS to the network, and fails cleanly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <functional>
#include <thread>

#include "store/db.h"
#include "tests/support/tds_standin.h"

namespace {

// A loopback TCP port that takes one connection and keeps its first bytes, then hangs up and closes.
class OneShotListener {
 public:
  // silent: keeps the connection open without a word until the client gives up.
  explicit OneShotListener(bool silent = false) {
    // The port is listening before the constructor returns, so a client started right afterwards
    // finds it open. A failed socket() shows up in bind, which refuses the descriptor -1.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, for which the system picks a free one; getsockname
    // then reads the number back into the same struct.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(a.sin_port);
    // Started last, when port_ is set and the members are built. The thread works on this object,
    // so the destructor has to join it before the object goes away.
    thread_ = std::thread([this, silent] {
      // The limit of 30 s lets a join end even if no client connects. In that case the listening
      // socket stays open and the destructor closes it.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 30000) != 1) return;
      const int c = ::accept(fd_, nullptr, nullptr);
      // One connection only: a retry of the driver finds the port closed.
      ::close(fd_);
      // Tells the destructor that the listener is closed already; closing the old number again
      // could hit a descriptor opened since.
      fd_ = -1;
      if (c < 0) return;
      // The accepted connection gets its own 30 s limit, so a client that connects and sends
      // nothing cannot hold the thread for good.
      pollfd q{c, POLLIN, 0};
      char buf[512];
      if (::poll(&q, 1, 30000) == 1) {
        // One read of up to 512 bytes is kept; the tests look at the first byte alone, so a packet
        // arriving in pieces does no harm.
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n > 0) first_.assign(buf, size_t(n));
        // The read in the condition does the work: it drops whatever else the client sends and
        // ends the loop when the client closes, on an error, or after 60 s of quiet.
        while (silent && ::poll(&q, 1, 60000) == 1 && ::read(c, buf, sizeof buf) > 0) {
        }
      }
      ::close(c);
    });
  }
  ~OneShotListener() {
    // The join comes first because the thread may still be using fd_ and closing it itself.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  // Waits for the exchange to end and returns what the client sent first.
  std::string received() {
    // Blocks until the thread is done, so call it once the client has finished; a silent listener
    // ends when the client closes. The result is empty if nobody connected. A second call skips
    // the join and returns the same bytes.
    if (thread_.joinable()) thread_.join();
    return first_;
  }

 private:
  // Handed to the thread once it runs and looked at again after the join, so it needs no lock. -1
  // means there is nothing left to close.
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  // Written by the thread and read after a join, which is what makes the plain string enough.
  std::string first_;
};

// Gives a port number that was free a moment ago: bind with port 0 has the system choose one, and
// without a listen a connection to it is refused. Use it at once, since the number is not reserved
// after the close.
int closedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), len);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);  // nothing listens there now
  return ntohs(a.sin_port);
}

// The password holds a semicolon and therefore stands in quotes; without them it would end at "p".
// Data Source comes last so that the caller's address can simply be appended.
QString windowsConnectString(const QString& dataSource) {
  return QStringLiteral(
             "Provider=SQLOLEDB.1;Password=\"p;w\";Persist Security Info=True;User ID=sa;"
             "Initial Catalog=zydb;Data Source=") +
         dataSource;
}

// Returns the error's text when opening fails and an empty string when it succeeds; a connection
// that did open is dropped at once. An exception other than DbError passes through and fails the
// test.
QString openFailure(const QString& connectString) {
  store::SystemClock clock;
  try {
    store::Db::open(connectString, clock, QStringLiteral("FreeTDS"));
  } catch (const store::DbError& e) {
    return e.text();
  }
  return {};
}

}  // namespace

// Asks Qt alone for its QODBC plugin. Whether unixODBC finds the FreeTDS driver shows when the
// tests below open a connection.
TEST(Odbc, DriverStackIsInstalled) { EXPECT_TRUE(QSqlDatabase::isDriverAvailable("QODBC")); }

TEST(Odbc, ClosedPortFailsTheStartUpWithTheDriversReason) {
  // The address carries the "tcp:" prefix that OLE DB strings may have; the message checked below
  // starts with the bare host, so the prefix has to be gone by then.
  const QString why = openFailure(windowsConnectString(QStringLiteral("tcp:127.0.0.1,%1").arg(closedLoopbackPort())));
  ASSERT_FALSE(why.isEmpty()) << "opened a connection to a closed port";
  EXPECT_TRUE(why.contains("FreeTDS")) << qPrintable(why);
  EXPECT_TRUE(why.startsWith("SQL Server 127.0.0.1,")) << qPrintable(why);
  // The message may end up on a screen or in a log, so the password from the connect string must
  // not be in it.
  EXPECT_FALSE(why.contains("p;w")) << qPrintable(why);
}

// The driver reaches the host and port named by the OLE DB string and opens the TDS exchange
// (a pre-login packet, type 0x12); the peer hanging up fails the start-up.
TEST(Odbc, TranslatedStringReachesTheServerPort) {
  // Has to exist before the open, which needs its port number.
  OneShotListener listener;
  const QString why = openFailure(windowsConnectString(QStringLiteral("127.0.0.1,%1").arg(listener.port())));
  // Read after the open has failed. If the driver never connected, this waits out the listener's
  // 30 s and gives an empty string, which the next line reports along with the driver's reason.
  const std::string first = listener.received();
  ASSERT_FALSE(first.empty()) << "the driver never connected: " << qPrintable(why);
  EXPECT_EQ(first[0], '\x12');
  EXPECT_FALSE(why.isEmpty());
  EXPECT_TRUE(why.contains("FreeTDS")) << qPrintable(why);
}

// A server that takes the connection and never answers fails the start-up after the login
// timeout instead of holding the program (CTest's timeout bounds this test).
TEST(Odbc, SilentServerFailsTheStartUp) {
  OneShotListener listener(true);
  const QString why = openFailure(windowsConnectString(QStringLiteral("127.0.0.1,%1").arg(listener.port())));
  EXPECT_TRUE(why.contains("Timeout expired")) << qPrintable(why);
  // Must follow the open: the silent listener's thread ends when the client closes, so asking
  // earlier would wait for a client that had not started. If nothing was sent, substr gives an
  // empty string and the compare fails.
  EXPECT_EQ(listener.received().substr(0, 1), "\x12");
}

// The store through Qt's ODBC driver, unixODBC and FreeTDS against a TDS stand-in on a Latin1
// collation: how each statement travels and what becomes of the server's answers.
namespace {

using testsupport::TdsAnswer;
using testsupport::TdsRequest;
using testsupport::TdsStandIn;

struct StackCase {
  const char* name;
  TdsStandIn::Script script;
  // Runs against the opened store; returns what the case checks besides the requests (the error's
  // text, or "" when it ran through).
  std::function<QString(store::Db&)> act;
  // The text is what act returned, or failureOf's rendering if act threw. The time covers act
  // alone, not the opening of the store.
  std::function<void(const QList<TdsRequest>&, const QString& failure, qint64 elapsedMs)> check;
  TdsStandIn::Collation collation = TdsStandIn::Collation::Latin1General;
};

// Puts the error and its two flags in one string, such as "...|busy=1|deadlock=0", so that a check
// can look for each with contains. Empty means that nothing was thrown; exceptions other than
// DbError pass through.
QString failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const store::DbError& e) {
    return QStringLiteral("%1|busy=%2|deadlock=%3").arg(e.text()).arg(e.busy()).arg(e.deadlockVictim());
  }
  return {};
}

// The requests that ran a statement holding text (a handle's release left out).
QList<TdsRequest> carrying(const QList<TdsRequest>& all, const QString& text) {
  // Keeps the order of arrival and matches the text anywhere in the statement. A statement that
  // was sent twice gives two entries, which is how the deadlock cases below count the second run.
  QList<TdsRequest> out;
  for (const TdsRequest& r : all)
    if (r.sql.contains(text, Qt::CaseInsensitive) && r.procedure != QLatin1String("sp_unprepare")) out << r;
  return out;
}

// Needed for requests such as a cancel, which are told by their kind and not by a statement's
// text.
int countOf(const QList<TdsRequest>& all, TdsRequest::Kind kind) {
  return int(std::count_if(all.begin(), all.end(), [kind](const TdsRequest& r) { return r.kind == kind; }));
}

}  // namespace

TEST(OdbcStack, StatementsAsTheServerReceivesThem) {
  // This character lies beyond U+FFFF and takes two UTF-16 units, so it also shows that a
  // surrogate pair is not split or replaced on the way.
  const QString outsideGbk = QString::fromUcs4(U"\U0002000B");
  const QString name = QStringLiteral("张三丰") + outsideGbk;
  // 5000 characters of one UTF-16 unit each, which is over the 4000 that a sized NVARCHAR can
  // hold.
  const QString longText(5000, QChar(0x4E2D));
  // A Chinese name (one character outside GBK) written, and how it must arrive: NVARCHAR, intact.
  const auto updateName = [name](store::Db& db) {
    db.exec("update zy_member set fname = ? where fcode = ?", {name, QStringLiteral("A1")});
    return QString();
  };
  // Shared by two cases, because the server's collation must make no difference to how the name
  // arrives.
  const auto nameArrivesIntact = [name](const QList<TdsRequest>& all, const QString& failure, qint64) {
    EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
    const QList<TdsRequest> update = carrying(all, "update zy_member");
    // A failed ASSERT leaves this lambda and not the whole test, so the other cases still run. It
    // also guards the first() calls below against an empty list.
    ASSERT_EQ(update.size(), 1);
    EXPECT_EQ(update.first().kind, TdsRequest::Kind::Rpc);
    ASSERT_EQ(update.first().parameters.size(), 2);
    for (const auto& p : update.first().parameters) EXPECT_EQ(p.type, "nvarchar") << qPrintable(p.value);
    EXPECT_EQ(update.first().parameters[0].value, name);
    EXPECT_EQ(update.first().parameters[1].value, "A1");
  };
  const StackCase cases[] = {
      {"session settings arrive as plain batches, the lock wait too",
       {},
       [](store::Db& db) {
         db.setLockWait(1500);
         return QString();
       },
       [](const QList<TdsRequest>& all, const QString& failure, qint64) {
         EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
         const QList<TdsRequest> sets = carrying(all, "set lock_timeout");
         ASSERT_EQ(sets.size(), 2);  // at open, then the program's own wait
         for (const TdsRequest& r : sets) EXPECT_EQ(r.kind, TdsRequest::Kind::Batch) << qPrintable(r.sql);
         EXPECT_TRUE(sets.last().sql.contains("1500"));
         const QList<TdsRequest> nocount = carrying(all, "set nocount off");
         // Once, although the lock wait was set again after the open: changing the wait must not
         // send the other settings a second time.
         ASSERT_EQ(nocount.size(), 1);
         EXPECT_EQ(nocount.first().kind, TdsRequest::Kind::Batch);
       }},
      {"Chinese text, GBK or not, arrives as NVARCHAR intact on a Latin1 collation",
       [](const TdsRequest&) { return TdsAnswer::counted(1); }, updateName, nameArrivesIntact},
      {"Chinese text, GBK or not, arrives as NVARCHAR intact on a Chinese collation too",
       [](const TdsRequest&) { return TdsAnswer::counted(1); }, updateName, nameArrivesIntact,
       TdsStandIn::Collation::ChinesePrc},
      {"a text longer than NVARCHAR(4000) arrives whole, declared (max)",
       [](const TdsRequest&) { return TdsAnswer::counted(1); },
       [longText](store::Db& db) {
         db.exec("insert into zy_cmdata (fjscode) values (?)", {longText});
         return QString();
       },
       [longText](const QList<TdsRequest>& all, const QString& failure, qint64) {
         EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
         const QList<TdsRequest> insert = carrying(all, "insert into zy_cmdata");
         ASSERT_EQ(insert.size(), 1);
         ASSERT_EQ(insert.first().parameters.size(), 1);
         EXPECT_EQ(insert.first().parameters[0].type, "nvarchar");
         EXPECT_EQ(insert.first().parameters[0].declaredLength, -1);
         EXPECT_EQ(insert.first().parameters[0].value, longText);
       }},
      {"a value the column cannot hold is refused with the server's reason, nothing cut",
       [](const TdsRequest& r) {
         // The failure is limited to the insert, so the session settings sent at open still
         // succeed and the store gets as far as the statement under test.
         return r.sql.contains("insert") ? TdsAnswer::failure(8152, "String or binary data would be truncated.")
                                         : TdsAnswer::counted(0);
       },
       [](store::Db& db) {
         db.exec("insert into zy_member (fphone) values (?)", {QString(40, QLatin1Char('1'))});
         return QString();
       },
       [](const QList<TdsRequest>& all, const QString& failure, qint64) {
         // The text has to hold both the store's own explanation and the server's words, and
         // busy=0 because waiting would not make the value fit.
         EXPECT_TRUE(failure.contains("a value is longer than its column and was refused")) << qPrintable(failure);
         EXPECT_TRUE(failure.contains("would be truncated")) << qPrintable(failure);
         EXPECT_TRUE(failure.contains("busy=0")) << qPrintable(failure);
         const QList<TdsRequest> insert = carrying(all, "insert into zy_member");
         ASSERT_EQ(insert.size(), 1);
         // The parameter is declared as long as the value, 40, so the server sees all of it and
         // can refuse it. A shorter declaration would cut the value before the column is checked.
         EXPECT_EQ(insert.first().parameters.value(0).declaredLength, 40);
         EXPECT_EQ(insert.first().parameters.value(0).value.size(), 40);
         // ansi_warnings on: the server refuses a value too long rather than cutting it
         EXPECT_EQ(carrying(all, "set ansi_warnings on").size(), 1);
       }},
      {"dates travel as dates and date-times as date-times", [](const TdsRequest&) { return TdsAnswer::counted(1); },
       [](store::Db& db) {
         db.exec("update zy_jspb set fdate = ?, fstamp = ?",
                 {QDate(2026, 12, 5), QDateTime(QDate(2026, 12, 5), QTime(21, 7, 9))});
         return QString();
       },
       [](const QList<TdsRequest>& all, const QString& failure, qint64) {
         EXPECT_TRUE(failure.isEmpty()) << qPrintable(failure);
         const QList<TdsRequest> update = carrying(all, "update zy_jspb");
         ASSERT_EQ(update.size(), 1);
         ASSERT_EQ(update.first().parameters.size(), 2);
         EXPECT_EQ(update.first().parameters[0].type, "date");
         EXPECT_EQ(update.first().parameters[0].value, "2026-12-05");
         // The exact name is left open, so datetime and datetime2 both pass; what matters is that
         // the value does not travel as text.
         EXPECT_TRUE(update.first().parameters[1].type.startsWith("datetime"))
             << qPrintable(update.first().parameters[1].type);
         EXPECT_EQ(update.first().parameters[1].value, "2026-12-05 21:07:09");
       }},
      {"an update without a row count (NOCOUNT on) is an error, never \"no row\"",
       [](const TdsRequest&) { return TdsAnswer::withoutCount(); },
       [](store::Db& db) {
         // The old state in the where clause makes the row count the answer to whether the row was
         // still in that state. A missing count taken for 0 would say "no" after an update that
         // may well have happened.
         db.exec("update zy_js set fstate = ? where fcode = ? and fstate = ?",
                 {QStringLiteral("1"), QStringLiteral("8"), QStringLiteral("0")});
         return QString();
       },
       [](const QList<TdsRequest>&, const QString& failure, qint64) {
         EXPECT_TRUE(failure.contains("no row count")) << qPrintable(failure);
       }},
      {"a counted update gives its count, 0 included",
       [](const TdsRequest& r) { return TdsAnswer::counted(r.parameters.value(0).value == "x" ? 0 : 3); },
       [](store::Db& db) {
         // The script answers by the first parameter: "x" counts 0 rows and "y" counts 3, so the
         // outcome is "0,3" and a true 0 is told apart from a missing count.
         const int none = db.exec("update zy_js set fstate = ?", {QStringLiteral("x")});
         const int three = db.exec("update zy_js set fstate = ?", {QStringLiteral("y")});
         return QStringLiteral("%1,%2").arg(none).arg(three);
       },
       [](const QList<TdsRequest>&, const QString& outcome, qint64) { EXPECT_EQ(outcome, "0,3"); }},
      {"rows come back as text",
       [](const TdsRequest& r) {
         // The second row's fcode is a null string, and it has to come back as empty text: its row
         // joins to "李四/" with nothing after the slash.
         return r.sql.startsWith("select") ? TdsAnswer::table({"fname", "fcode"}, {{"张三", "1"}, {"李四", QString()}})
                                           : TdsAnswer::counted(0);
       },
       [](store::Db& db) {
         const QList<store::Row> rows =
             db.rows("select fname, fcode from zy_js where fname like ?", {QStringLiteral("%")});
         QStringList flat;
         for (const store::Row& r : rows) flat << r.join('/');
         return flat.join(';');
       },
       [](const QList<TdsRequest>&, const QString& outcome, qint64) { EXPECT_EQ(outcome, "张三/1;李四/"); }},
      {"a deadlock victim's unit is run once more and gets through",
       [seen = std::make_shared<int>(0)](const TdsRequest& r) {
         if (!r.sql.contains("update zy_jsld")) return TdsAnswer::counted(0);
         // Counts the updates alone, so the first one is the victim and the second succeeds. The
         // counter sits behind a shared pointer because copies of the script must go on with the
         // same count.
         return ++*seen == 1 ? TdsAnswer::failure(1205,
                                                  "Transaction (Process ID 53) was deadlocked on lock resources "
                                                  "with another process and has been chosen as the deadlock victim.",
                                                  13)
                             : TdsAnswer::counted(1);
       },
       [](store::Db& db) {
         int runs = 0;
         // The transaction is made inside the repeated function, so each run has its own. The
         // first run leaves at the throwing exec and never reaches its commit; one made outside
         // would already be rolled back when the second run began.
         store::onceMoreIfDeadlockVictim([&] {
           ++runs;
           store::Db::Transaction unit(db);
           db.exec("update zy_jsld set fstate = ?", {QStringLiteral("1")});
           unit.commit();
         });
         return QString::number(runs);
       },
       [](const QList<TdsRequest>& all, const QString& outcome, qint64) {
         EXPECT_EQ(outcome, "2");
         EXPECT_EQ(carrying(all, "update zy_jsld").size(), 2);
         int rollbacks = 0, commits = 0;
         for (const TdsRequest& r : all) {
           if (r.kind != TdsRequest::Kind::Transaction) continue;
           // A comparison adds 1 or 0. One commit is demanded exactly, since a second would mean
           // that the failed run had been committed too.
           rollbacks += r.procedure == "rollback";
           commits += r.procedure == "commit";
         }
         EXPECT_GE(rollbacks, 1);  // the first run rolled back
         EXPECT_EQ(commits, 1);
       }},
      {"a statement on its own that was a deadlock victim runs once more",
       [seen = std::make_shared<int>(0)](const TdsRequest& r) {
         if (!r.sql.contains("update sms_mess")) return TdsAnswer::counted(0);
         return ++*seen == 1 ? TdsAnswer::failure(1205, "chosen as the deadlock victim.", 13) : TdsAnswer::counted(1);
       },
       [](store::Db& db) {
         // No onceMoreIfDeadlockVictim here: outside a transaction exec repeats the statement
         // itself, and the count it returns, 1, is that of the second answer.
         return QString::number(db.exec("update sms_mess set fstate = ? where fid = ?", {QStringLiteral("已发送"), 7}));
       },
       [](const QList<TdsRequest>& all, const QString& outcome, qint64) {
         EXPECT_EQ(outcome, "1");
         EXPECT_EQ(carrying(all, "update sms_mess").size(), 2);
       }},
      {"a lock time-out in the middle of a unit fails it as busy, run once",
       [](const TdsRequest& r) {
         return r.sql.contains("update zy_room") ? TdsAnswer::failure(1222, "Lock request time out period exceeded.")
                                                 : TdsAnswer::counted(0);
       },
       [](store::Db& db) {
         // Declared outside both lambdas so that the count outlives the exception. failureOf sits
         // inside act for the same reason: the text and the number of runs can then be returned
         // together.
         int runs = 0;
         const QString f = failureOf([&] {
           store::onceMoreIfDeadlockVictim([&] {
             ++runs;
             store::Db::Transaction unit(db);
             db.exec("update zy_room set fstate = ?", {QStringLiteral("1")});
             unit.commit();
           });
         });
         return QStringLiteral("%1 runs=%2").arg(f).arg(runs);
       },
       [](const QList<TdsRequest>& all, const QString& outcome, qint64) {
         // A lock time-out sets busy but not the deadlock flag, and the wrapper repeats for the
         // latter alone, hence one run and one update.
         EXPECT_TRUE(outcome.contains("busy=1|deadlock=0 runs=1")) << qPrintable(outcome);
         EXPECT_EQ(carrying(all, "update zy_room").size(), 1);
       }},
      {"an answer held for 20 s ends within the statement wait: cancelled, failed as busy",
       [](const TdsRequest& r) { return r.sql.contains("zy_slow") ? TdsAnswer::held(20000) : TdsAnswer::counted(0); },
       [](store::Db& db) { return failureOf([&] { db.value("select fname from zy_slow where fcode = ?", {1}); }); },
       [](const QList<TdsRequest>& all, const QString& failure, qint64 ms) {
         EXPECT_TRUE(failure.contains("busy=1")) << qPrintable(failure);
         EXPECT_LT(ms, (store::Db::kDefaultStatementWaitSeconds + 1) * 1000);
         // The lower bound, with 100 ms allowed for timer differences, shows that the wait ended
         // the statement and not some earlier failure. The upper bound gives the cancel one
         // second.
         EXPECT_GE(ms, store::Db::kDefaultStatementWaitSeconds * 1000 - 100);
         EXPECT_EQ(countOf(all, TdsRequest::Kind::Attention), 1);
       }},
      {"a commit held by the server ends within the wait and fails the unit",
       [](const TdsRequest& r) {
         // Holds the commit alone. The update before it is answered, so the failure checked below
         // comes from unit.commit().
         return r.kind == TdsRequest::Kind::Transaction && r.procedure == "commit" ? TdsAnswer::held(20000)
                                                                                   : TdsAnswer::counted(1);
       },
       [](store::Db& db) {
         return failureOf([&] {
           store::Db::Transaction unit(db);
           db.exec("update zy_room set fstate = ?", {QStringLiteral("1")});
           unit.commit();
         });
       },
       [](const QList<TdsRequest>&, const QString& failure, qint64 ms) {
         EXPECT_TRUE(failure.contains("busy=1")) << qPrintable(failure);
         EXPECT_LT(ms, (store::Db::kDefaultStatementWaitSeconds + 1) * 1000);
       }},
      {"a server that ignores the cancel too loses the connection within two waits",
       [](const TdsRequest& r) {
         return r.sql.contains("zy_stuck") ? TdsAnswer::held(-1, true) : TdsAnswer::counted(0);
       },
       [](store::Db& db) { return failureOf([&] { db.value("select fname from zy_stuck where fcode = ?", {1}); }); },
       [](const QList<TdsRequest>&, const QString& failure, qint64 ms) {
         EXPECT_FALSE(failure.isEmpty());
         // Allows one wait for the statement and another for the cancel that goes unanswered too,
         // plus a second to spare.
         EXPECT_LT(ms, (2 * store::Db::kDefaultStatementWaitSeconds + 1) * 1000);
       }},
      {"after the driver gave the connection up, the next statement opens it again, settings and lock wait too",
       [](const TdsRequest& r) {
         // zy_stuck is tested first and never answered, which costs the store its connection; the
         // later select on zy_js must then arrive over a new one.
         if (r.sql.contains("zy_stuck")) return TdsAnswer::held(-1, true);
         if (r.sql.contains("from zy_js")) return TdsAnswer::table({"fname"}, {{"张三"}});
         return TdsAnswer::counted(0);
       },
       [](store::Db& db) {
         // Set before the connection is lost, so finding 1800 on the second connection shows that
         // the store remembers the wait and not just its opening value.
         db.setLockWait(1800);
         // The failure text is dropped on purpose: this call serves to make the driver give up the
         // connection.
         failureOf([&] { db.value("select fname from zy_stuck where fcode = ?", {1}); });
         return db.value("select fname from zy_js where fcode = ?", {2});
       },
       [](const QList<TdsRequest>& all, const QString& outcome, qint64) {
         EXPECT_EQ(outcome, "张三");
         bool settingsAgain = false;
         // Both settings must be in one plain batch on connection 2. A lock wait sent there
         // separately would not satisfy this.
         for (const TdsRequest& r : all)
           settingsAgain |= r.connection == 2 && r.kind == TdsRequest::Kind::Batch &&
                            r.sql.contains("set nocount off") && r.sql.contains("set lock_timeout 1800");
         EXPECT_TRUE(settingsAgain);
       }},
  };
  for (const StackCase& c : cases) {
    SCOPED_TRACE(c.name);
    TdsStandIn server(c.collation, c.script);
    store::SystemClock clock;
    // Declared after the server and the clock and therefore destroyed before them, so the
    // connection closes while both still exist.
    std::unique_ptr<store::Db> db;
    // Unlike an ASSERT inside a check, a failure here leaves the whole test, and the cases after
    // it do not run.
    ASSERT_TRUE(failureOf([&] { db = store::Db::open(server.connectString(), clock); }).isEmpty());
    // Started after the open, so that logging in does not count towards the time limits.
    QElapsedTimer timer;
    timer.start();
    QString outcome;
    // If act throws, outcome stays empty and the failure's text is passed on instead. Cases that
    // call failureOf themselves return that text as their outcome, so check sees both alike.
    const QString thrown = failureOf([&] { outcome = c.act(*db); });
    const qint64 ms = timer.elapsed();
    c.check(server.requests(), thrown.isEmpty() ? outcome : thrown, ms);
  }
}

#include <QProcess>
#include <QTemporaryDir>

#include "store/config.h"
#include "store/schema.h"

// Both programs started headless as an installer leaves them, with a SQL Server connectstring
// naming the stand-in: they log in, send their session settings as a plain batch before anything
// else, send their start-up statements with Chinese values intact, and either run (every start-up
// query answered, empty) or end cleanly with the server's reason (a database without the tables).
// The server's table list (what the start-up check asks information_schema for) naming the
// schema's tables, all but one when a name is given.
bool asksForTheTables(const TdsRequest& r) { return r.sql.contains(QLatin1String("information_schema.tables")); }
TdsAnswer catalogue(const QString& without = {}) {
  QList<QStringList> rows;
  // The names come from the schema itself, so a table added there is listed here without a change
  // to the test.
  for (const store::schema::Table& t : store::schema::tables())
    if (QLatin1String(t.name) != without) rows << QStringList{t.name};
  return TdsAnswer::table({"table_name"}, rows);
}

TEST(OdbcPrograms, StartHeadlessAgainstTheStandIn) {
  const TdsStandIn::Script empty = [](const TdsRequest& r) {
    return asksForTheTables(r) ? catalogue() : TdsAnswer::counted(0);
  };
  // The table list is complete, so the start-up check passes and the failure comes from the first
  // prepared select. Plain batches still succeed; otherwise the session settings would fail before
  // any statement was sent.
  const TdsStandIn::Script noTables = [](const TdsRequest& r) {
    if (asksForTheTables(r)) return catalogue();
    return r.kind == TdsRequest::Kind::Rpc && r.sql.startsWith("select")
               ? TdsAnswer::failure(208, "Invalid object name 'zy_patchwell'.")
               : TdsAnswer::counted(0);
  };
  // Here the start-up check itself has to stop the program: one table is absent from the list, and
  // no query is made to fail.
  const TdsStandIn::Script olderSchema = [](const TdsRequest& r) {
    return asksForTheTables(r) ? catalogue("zy_shiftswap") : TdsAnswer::counted(0);
  };
  const struct {
    const char* name;
    const char* program;
    TdsStandIn::Script script;
    // Also decides which branch a case takes below: with text the program must print it and then
    // end when asked, without text it must end by itself with an error.
    const char* running;       // the line it prints once started; "" when it must fail
    const char* chineseValue;  // a start-up statement's value that must arrive whole, "" for none
    const char* reason;        // what a failed start says on stderr
  } cases[] = {
      {"roomlink runs", ROOMLINK, empty, "running headless", "", ""},
      {"textpost runs", TEXTPOST, empty, "Textpost headless: running", "等待发送", ""},
      {"roomlink on a database without its tables fails with the reason", ROOMLINK, noTables, "", "",
       "Invalid object name 'zy_patchwell'"},
      {"textpost on a database without its tables fails with the reason", TEXTPOST, noTables, "", "",
       "Invalid object name 'zy_patchwell'"},
      {"roomlink on a database one release behind names the missing table", ROOMLINK, olderSchema, "", "",
       "the database has no table zy_shiftswap on the SQL Server"},
      {"textpost on a database one release behind names the missing table", TEXTPOST, olderSchema, "", "",
       "the database has no table zy_shiftswap on the SQL Server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TdsStandIn server(TdsStandIn::Collation::Latin1General, c.script);
    // Each case has its own directory for connect.ini and for the lock directory passed below, so
    // nothing is carried over from the case before.
    QTemporaryDir dir;
    store::IniFile ini(dir.filePath("connect.ini"));
    ini.write("connectstring", server.connectString());
    // Begins with the test's own environment because setProcessEnvironment replaces all of it; the
    // program would otherwise lose settings such as its library path.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PARLOUR_LOCK_DIR", dir.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(c.program, {"--headless", "--config", ini.path()});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    const bool mustRun = *c.running != 0;
    // Ends when the expected line has appeared, when the program has ended, or after 15 s. No
    // event loop runs here, so the wait in steps of 200 ms is also what lets QProcess fetch output
    // and notice the end.
    while (waited.elapsed() < 15000 && program.state() == QProcess::Running && !(mustRun && out.contains(c.running))) {
      program.waitForReadyRead(200);
      out += program.readAllStandardOutput();
    }
    if (mustRun) {
      EXPECT_TRUE(out.contains(c.running)) << out.toStdString() << program.readAllStandardError().toStdString();
      // A request to end, not a kill: the program has to shut down within 10 s and return 0.
      program.terminate();
      EXPECT_TRUE(program.waitForFinished(10000));
      EXPECT_EQ(program.exitCode(), 0);
    } else {
      // The loop may have stopped at its time limit, so a slow failure gets another 15 s before it
      // counts as hanging.
      EXPECT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(15000));
      EXPECT_NE(program.exitCode(), 0);
      const QString err = QString::fromUtf8(program.readAllStandardError());
      EXPECT_TRUE(err.contains(QString::fromUtf8(c.reason))) << err.toStdString();
    }
    // Reached when a check above has failed. The program must not go on running while its server
    // is torn down and the next case starts.
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished();
    }

    // Taken after the program has ended, so the list holds all that it sent.
    const QList<TdsRequest> all = server.requests();
    // Positions of the first settings batch and of the first parameterised statement, -1 while not
    // found. An RPC that opens a cursor is not counted as a statement.
    qsizetype settings = -1, firstStatement = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
      if (all[i].sql.contains("set nocount off") && settings < 0) settings = i;
      if (all[i].kind == TdsRequest::Kind::Rpc && all[i].procedure != "sp_cursoropen" && firstStatement < 0)
        firstStatement = i;
    }
    // Has to be an ASSERT, since -1 must not be used as an index on the next line.
    ASSERT_GE(settings, 0) << "no session settings arrived";
    EXPECT_EQ(all[settings].kind, TdsRequest::Kind::Batch);
    EXPECT_TRUE(all[settings].sql.contains("set lock_timeout 1500"));
    ASSERT_GE(firstStatement, 0) << "no start-up statement arrived";
    // Settings at position 0 and a statement at 3 pass; the other way round, a statement would
    // have run without the lock wait.
    EXPECT_LT(settings, firstStatement);
    if (*c.chineseValue) {
      bool whole = false;
      // One matching parameter in any request is enough, but type and value must both fit: a text
      // squeezed through the Latin1 collation would arrive altered and not compare equal.
      for (const TdsRequest& r : all)
        for (const auto& p : r.parameters)
          whole |= p.type == "nvarchar" && p.value == QString::fromUtf8(c.chineseValue);
      EXPECT_TRUE(whole) << "no start-up statement carried " << c.chineseValue << " as NVARCHAR";
    }
  }
}
