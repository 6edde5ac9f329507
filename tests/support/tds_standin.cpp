/*
 * Plays the server side of a TDS conversation on 127.0.0.1. The acceptor thread gives each
 * connection a session thread of its own, where serve() answers pre-login and login and then
 * loops: read a message, decode it with In and readParameter(), record it, ask the script, wait if
 * the answer is held, and send tokens built with Out. Connection handles packet framing, so the
 * rest sees whole messages. The session threads share the request list and the script under one
 * mutex, while prepared handles belong to a single connection. Shutdown needs its order: acceptor
 * first, then sessions, then descriptors.
 */
#include "tests/support/tds_standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutexLocker>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testsupport {

TdsAnswer TdsAnswer::failure(int number, const QString& message, int severity) {
  TdsAnswer a;
  a.kind = Kind::Error;
  a.error = number;
  a.message = message;
  a.severity = severity;
  return a;
}

// The count is set to the number of rows, so the closing DONE token reports what a select would:
// two rows give a count of 2.
TdsAnswer TdsAnswer::table(const QStringList& columns, const QList<QStringList>& rows) {
  TdsAnswer a;
  a.kind = Kind::Rows;
  a.columns = columns;
  a.rows = rows;
  a.count = rows.size();
  return a;
}

// The kind stays Count, so once the time is up the client gets a plain count of 0.
TdsAnswer TdsAnswer::held(int ms, bool ignoreCancel) {
  TdsAnswer a;
  a.holdMs = ms;
  a.ignoreCancel = ignoreCancel;
  return a;
}

namespace {

// Packet types.
constexpr quint8 kBatch = 0x01, kRpc = 0x03, kReply = 0x04, kAttention = 0x06, kLogin7 = 0x10,
                 kTransactionManager = 0x0E, kPrelogin = 0x12;
// DONE status bits.
constexpr quint16 kDoneError = 0x0002, kDoneCount = 0x0010, kDoneAttention = 0x0020;

struct Message {
  quint8 type = 0;
  QByteArray payload;
};

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}

  // Waits up to waitMs (-1: for ever) for a whole message; false when the peer closed or time ran out.
  bool read(Message* m, int waitMs = -1) {
    // Callers reuse one Message for many reads, and the packets below append to it.
    m->payload.clear();
    for (;;) {
      char header[8];
      if (!readExactly(header, 8, waitMs)) return false;
      m->type = quint8(header[0]);
      // The packet length is big-endian, unlike the token stream, and includes the 8 header bytes:
      // 0x01 0x2C is 300, which leaves 292 bytes of body.
      const int length = (quint8(header[2]) << 8) | quint8(header[3]);
      if (length < 8) return false;
      QByteArray body(length - 8, '\0');
      if (!readExactly(body.data(), body.size(), -1)) return false;
      m->payload += body;
      // The lowest status bit marks the last packet of a message; without it the next packet's
      // body is joined on.
      if (quint8(header[1]) & 0x01) return true;
      // The caller's time limit covers only the start of a message. Once a packet has arrived, the
      // following ones are waited for without limit.
      waitMs = -1;
    }
  }

  // Splits the payload into packets of at most 4096 bytes, header included. 5000 bytes go out as
  // 4088 and 912 bytes of payload, with header lengths 4096 and 920. The do-while still sends one
  // packet, marked last, for an empty payload.
  void send(quint8 type, const QByteArray& payload) {
    constexpr int kPacket = 4096;
    qsizetype at = 0;
    quint8 id = 1;
    do {
      const qsizetype n = qMin<qsizetype>(kPacket - 8, payload.size() - at);
      const bool last = at + n >= payload.size();
      QByteArray p;
      p.append(char(type)).append(char(last ? 1 : 0));
      p.append(char(((n + 8) >> 8) & 0xFF)).append(char((n + 8) & 0xFF));
      p.append('\0').append('\0').append(char(id++)).append('\0');
      p.append(payload.mid(at, n));
      writeAll(p);
      at += n;
    } while (at < payload.size());
  }

  int fd() const { return fd_; }

 private:
  bool readExactly(char* out, qsizetype n, int waitMs) {
    qsizetype got = 0;
    while (got < n) {
      pollfd p{fd_, POLLIN, 0};
      // The caller's limit applies until the first byte arrives; after that each further piece may
      // take 30 seconds, so a peer that stalls halfway does not hold the thread for ever.
      const int r = ::poll(&p, 1, got == 0 ? waitMs : 30000);
      if (r <= 0) return false;
      const ssize_t k = ::read(fd_, out + got, size_t(n - got));
      if (k <= 0) return false;
      got += k;
    }
    return true;
  }
  void writeAll(const QByteArray& b) {
    qsizetype at = 0;
    while (at < b.size()) {
      // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE,
      // which would end the whole test process. The error itself just stops the write.
      const ssize_t k = ::send(fd_, b.constData() + at, size_t(b.size() - at), MSG_NOSIGNAL);
      if (k <= 0) return;
      at += k;
    }
  }
  int fd_;
};

// Little-endian writers for the token stream.
struct Out {
  QByteArray b;
  void u8(quint8 v) { b.append(char(v)); }
  void u16(quint16 v) {
    u8(v & 0xFF);
    u8(v >> 8);
  }
  void u32(quint32 v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void u64(quint64 v) {
    u32(v & 0xFFFFFFFF);
    u32(v >> 32);
  }
  // Copies the UTF-16 units as they lie in memory, which is the little-endian order of the wire on
  // a little-endian host.
  void ucs2(const QString& s) { b.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }
  // The length prefix counts characters, not bytes, and has one byte, so the text may have at most
  // 255 of them. usVarchar() does the same with two bytes.
  void bVarchar(const QString& s) {
    u8(quint8(s.size()));
    ucs2(s);
  }
  void usVarchar(const QString& s) {
    u16(quint16(s.size()));
    ucs2(s);
  }
};

QByteArray collationBytes(TdsStandIn::Collation c) {
  // LCID and flags (case- and width-insensitive, accent-sensitive), then the sort id.
  if (c == TdsStandIn::Collation::ChinesePrc) return QByteArray("\x04\x08\xD0\x00\x00", 5);
  // The explicit size is needed because the bytes include zeros, where a constructor from a plain
  // C string would stop.
  return QByteArray("\x09\x04\xD0\x00\x34", 5);  // SQL_Latin1_General_CP1_CI_AS
}

// The token states its length ahead of its body, so the body is built in a buffer of its own
// first. With chars set, the value lengths count UTF-16 units: "zydb" is 8 bytes and is announced
// as 4. The collation is raw bytes and is announced as 5.
void envChange(Out& o, quint8 type, const QByteArray& newValue, const QByteArray& oldValue, bool chars) {
  Out v;
  v.u8(type);
  v.u8(quint8(chars ? newValue.size() / 2 : newValue.size()));
  v.b += newValue;
  v.u8(quint8(chars ? oldValue.size() / 2 : oldValue.size()));
  v.b += oldValue;
  o.u8(0xE3);
  o.u16(quint16(v.b.size()));
  o.b += v.b;
}

QByteArray ucs2Bytes(const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }

// The fields are token, status, current command (0 here) and an eight-byte count. The eight-byte
// width goes with the TDS version that serve() announces at login; a client expecting four bytes
// would lose its place in the stream.
void done(Out& o, quint8 token, quint16 status, qint64 count) {
  o.u8(token);
  o.u16(status);
  o.u16(0);
  o.u64(quint64(count));
}

void error(Out& o, int number, int severity, const QString& message) {
  Out e;
  e.u32(quint32(number));
  e.u8(1);  // state
  e.u8(quint8(severity));
  e.usVarchar(message);
  e.bVarchar(QStringLiteral("standin"));
  e.bVarchar(QString());
  e.u32(1);  // line
  o.u8(0xAA);
  o.u16(quint16(e.b.size()));
  o.b += e.b;
}

// Writes one description of the columns and then each row in the same column order. 8000 is the
// largest size in bytes, which is 4000 characters.
void rows(Out& o, const TdsAnswer& a, const QByteArray& collation) {
  o.u8(0x81);
  o.u16(quint16(a.columns.size()));
  for (const QString& c : a.columns) {
    o.u32(0);       // user type
    o.u16(0x0001);  // nullable
    o.u8(0xE7);     // nvarchar
    o.u16(8000);
    o.b += collation;
    o.bVarchar(c);
  }
  for (const QStringList& r : a.rows) {
    o.u8(0xD1);
    for (qsizetype i = 0; i < a.columns.size(); ++i) {
      // value() gives a null string past the end of a short row, so missing cells go out as NULL.
      // An empty string that is not null goes out with length 0.
      const QString v = r.value(i);
      if (v.isNull()) {
        o.u16(0xFFFF);
      } else {
        o.u16(quint16(v.size() * 2));
        o.ucs2(v);
      }
    }
  }
}

// Reads the values of an RPC from the wire.
class In {
 public:
  // Keeps a reference, not a copy: the byte array must outlive the reader and stay unchanged while
  // it is in use.
  explicit In(const QByteArray& b) : b_(b) {}
  bool more() const { return at_ < b_.size(); }
  quint8 u8() { return need(1) ? quint8(b_[at_++]) : 0; }
  quint16 u16() {
    // The low half is read in a statement of its own because C++ does not fix which side of | is
    // evaluated first. u32() and u64() do the same.
    const quint16 lo = u8();
    return quint16(lo | (u8() << 8));
  }
  quint32 u32() {
    const quint32 lo = u16();
    return lo | (quint32(u16()) << 16);
  }
  quint64 u64() {
    const quint64 lo = u32();
    return lo | (quint64(u32()) << 32);
  }
  QByteArray bytes(qsizetype n) {
    if (!need(n)) return {};
    const QByteArray out = b_.mid(at_, n);
    at_ += n;
    return out;
  }
  QString ucs2(qsizetype chars) {
    const QByteArray raw = bytes(chars * 2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
  }
  void skip(qsizetype n) { need(n) ? void(at_ += n) : void(); }
  QByteArray rest() { return bytes(b_.size() - at_); }

 private:
  // Returns true or throws. The exception leaves serve() and is caught in the session thread, so a
  // truncated request ends its connection with a warning.
  bool need(qsizetype n) {
    if (at_ + n > b_.size()) throw std::runtime_error("request shorter than its contents");
    return true;
  }
  const QByteArray& b_;
  qsizetype at_ = 0;
};

// Reads up to eight bytes as a signed number, extending the sign from the top byte: FE FF gives
// 0xFFFE and then -2. A caller with an unsigned value appends a zero byte. The size test also
// avoids a shift by 64 bits, which C++ leaves undefined.
qint64 littleEndian(const QByteArray& v) {
  quint64 n = 0;
  for (qsizetype i = v.size() - 1; i >= 0; --i) n = (n << 8) | quint8(v[i]);
  if (v.size() < 8 && v.size() > 0 && (quint8(v[v.size() - 1]) & 0x80)) n |= ~quint64(0) << (8 * v.size());
  return qint64(n);
}

QString dateOf(qint64 daysFromYearOne) { return QDate(1, 1, 1).addDays(daysFromYearOne).toString(Qt::ISODate); }

// Adding 0.5 rounds to the nearest millisecond, so a value that division left just under a whole
// second does not show the second before. The format then drops the fraction.
QString timeOf(double seconds) {
  return QTime::fromMSecsSinceStartOfDay(int(seconds * 1000 + 0.5)).toString(QStringLiteral("HH:mm:ss"));
}

// Reads name, status, type and value, and must consume exactly this parameter's bytes, because the
// next one follows with no separator. That is why an unknown type throws: without its layout there
// is no way to find where it ends.
TdsParameter readParameter(In& in) {
  TdsParameter p;
  p.name = in.ucs2(in.u8());
  in.u8();  // status
  const quint8 type = in.u8();
  auto fixedInt = [&](int n, const char* name) {
    p.type = QLatin1String(name);
    p.value = QString::number(littleEndian(in.bytes(n)));
  };
  switch (type) {
    case 0x30: fixedInt(1, "tinyint"); break;
    case 0x34: fixedInt(2, "smallint"); break;
    case 0x38: fixedInt(4, "int"); break;
    case 0x7F: fixedInt(8, "bigint"); break;
    case 0x32: fixedInt(1, "bit"); break;
    case 0x3E: {
      p.type = QStringLiteral("float");
      const QByteArray v = in.bytes(8);
      double d;
      std::memcpy(&d, v.constData(), 8);
      p.value = QString::number(d, 'g', 15);
      break;
    }
    case 0x26:
    case 0x68:
    case 0x6D:
    case 0x6F: {
      in.u8();  // largest length
      const quint8 n = in.u8();
      const QByteArray v = in.bytes(n);
      p.isNull = n == 0;
      // The client's nullable integers share one type byte, so the width of the value decides the
      // name. A null has width 0, matches none of the tests and is called "int".
      if (type == 0x26) p.type = n == 1 ? "tinyint" : n == 2 ? "smallint" : n == 8 ? "bigint" : "int";
      if (type == 0x68) p.type = QStringLiteral("bit");
      if (type == 0x26 || type == 0x68) p.value = p.isNull ? QString() : QString::number(littleEndian(v));
      if (type == 0x6D) {
        p.type = n == 4 ? QStringLiteral("real") : QStringLiteral("float");
        double d = 0;
        if (n == 8) std::memcpy(&d, v.constData(), 8);
        if (n == 4) {
          float f;
          std::memcpy(&f, v.constData(), 4);
          d = f;
        }
        if (!p.isNull) p.value = QString::number(d, 'g', 15);
      }
      if (type == 0x6F) {
        p.type = QStringLiteral("datetime");
        if (n == 8) {
          // Days are signed, so dates before 1900 come out right. The time counts 300ths of a
          // second: 15120000 / 300 is 50400 seconds, which is 14:00:00.
          const qint64 days = littleEndian(v.left(4));
          const double seconds = double(quint32(littleEndian(v.mid(4, 4)))) / 300.0;
          p.value = QDate(1900, 1, 1).addDays(days).toString(Qt::ISODate) + QLatin1Char(' ') + timeOf(seconds);
        }
      }
      break;
    }
    case 0x6A:
    case 0x6C: {
      in.u8();
      in.u8();
      const int scale = in.u8();
      const quint8 n = in.u8();
      p.type = QStringLiteral("decimal");
      p.isNull = n == 0;
      if (n > 0) {
        // The sign byte is included in n, so the magnitude has n - 1 bytes, lowest first. With
        // scale 2, E2 04 gives 4 * 256 + 226 = 1250 and then 12.5; trailing zeros of the scale are
        // not kept in the text.
        const bool positive = in.u8() == 1;
        const QByteArray mag = in.bytes(n - 1);
        double d = 0;
        for (qsizetype i = mag.size() - 1; i >= 0; --i) d = d * 256 + quint8(mag[i]);
        for (int i = 0; i < scale; ++i) d /= 10;
        p.value = QString::number(positive ? d : -d, 'g', 15);
      }
      break;
    }
    case 0x28: {
      p.type = QStringLiteral("date");
      const quint8 n = in.u8();
      p.isNull = n == 0;
      // The appended zero byte keeps the three-byte day count from being read as negative.
      if (n == 3) p.value = dateOf(littleEndian(in.bytes(3) + QByteArray(1, '\0')));
      break;
    }
    case 0x29:
    case 0x2A:
    case 0x2B: {
      const int scale = in.u8();
      const quint8 n = in.u8();
      p.type = type == 0x29   ? QStringLiteral("time")
               : type == 0x2A ? QStringLiteral("datetime2")
                              : QStringLiteral("datetimeoffset");
      p.isNull = n == 0;
      if (n > 0) {
        const QByteArray v = in.bytes(n);
        // The scale decides how many bytes the time takes; the date, where there is one, starts
        // right after them.
        const int timeBytes = scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
        // The appended zero byte matters here: at scale 7, times from about 15:16:15 on have the
        // top bit of their fifth byte set and would otherwise turn negative. Dividing once per
        // digit of scale then gives seconds.
        double seconds = double(littleEndian(v.left(timeBytes) + QByteArray(1, '\0')));
        for (int i = 0; i < scale; ++i) seconds /= 10;
        if (type == 0x29)
          p.value = timeOf(seconds);
        else
          p.value =
              dateOf(littleEndian(v.mid(timeBytes, 3) + QByteArray(1, '\0'))) + QLatin1Char(' ') + timeOf(seconds);
      }
      break;
    }
    case 0xE7:
    case 0xEF:
    case 0xA7:
    case 0xAF:
    case 0xA5:
    case 0xAD: {
      const bool unicode = type == 0xE7 || type == 0xEF;
      const bool binary = type == 0xA5 || type == 0xAD;
      p.type = unicode  ? (type == 0xE7 ? "nvarchar" : "nchar")
               : binary ? (type == 0xA5 ? "varbinary" : "binary")
                        : (type == 0xA7 ? "varchar" : "char");
      const quint16 largest = in.u16();
      if (!binary) in.skip(5);  // collation
      QByteArray v;
      // A largest length of 0xFFFF changes the layout of the value that follows, so it has to be
      // tested before anything more is read.
      if (largest == 0xFFFF) {  // (max): length, then chunks
        p.declaredLength = -1;
        // All ones means null, and then no chunks follow. Otherwise the total is not relied on:
        // chunks are joined until one of length 0.
        const quint64 total = in.u64();
        p.isNull = total == ~quint64(0);
        if (!p.isNull)
          for (quint32 chunk = in.u32(); chunk != 0; chunk = in.u32()) v += in.bytes(chunk);
      } else {
        // The wire gives bytes, so an nvarchar(4) arrives as 8 and is recorded as 4.
        p.declaredLength = unicode ? largest / 2 : largest;
        const quint16 n = in.u16();
        p.isNull = n == 0xFFFF;
        if (!p.isNull) v = in.bytes(n);
      }
      // A null parameter keeps the default null string. Binary values are recorded as lowercase
      // hex, so the bytes 01 AB become "01ab".
      if (!p.isNull)
        p.value = unicode  ? QString::fromUtf16(reinterpret_cast<const char16_t*>(v.constData()), v.size() / 2)
                  : binary ? QString::fromLatin1(v.toHex())
                           : QString::fromLatin1(v);
      break;
    }
    case 0x23:
    case 0x63:
    case 0x22: {
      const bool unicode = type == 0x63;
      p.type = unicode ? QStringLiteral("ntext") : type == 0x23 ? QStringLiteral("text") : QStringLiteral("image");
      in.u32();                      // largest length
      if (type != 0x22) in.skip(5);  // collation
      const quint32 n = in.u32();
      p.isNull = n == 0xFFFFFFFF;
      const QByteArray v = p.isNull ? QByteArray() : in.bytes(n);
      p.value = unicode ? QString::fromUtf16(reinterpret_cast<const char16_t*>(v.constData()), v.size() / 2)
                        : QString::fromLatin1(type == 0x22 ? v.toHex() : v);
      break;
    }
    default: throw std::runtime_error("parameter of a type the stand-in does not read: " + std::to_string(type));
  }
  return p;
}

// Clients may send a well-known procedure as a number instead of a name. The number is the index
// into this table, so the order matters: 13 is sp_prepexec. A number past the end, such as 16,
// gives "proc16".
QString procedureName(quint16 id) {
  static const char* names[] = {"",
                                "sp_cursor",
                                "sp_cursoropen",
                                "sp_cursorprepare",
                                "sp_cursorexecute",
                                "sp_cursorprepexec",
                                "sp_cursorunprepare",
                                "sp_cursorfetch",
                                "sp_cursoroption",
                                "sp_cursorclose",
                                "sp_executesql",
                                "sp_prepare",
                                "sp_execute",
                                "sp_prepexec",
                                "sp_prepexecrpc",
                                "sp_unprepare"};
  return id < std::size(names) ? QLatin1String(names[id]) : QStringLiteral("proc%1").arg(id);
}

// The total includes its own four bytes, which have just been read: a total of 22 leaves 18 to
// skip.
void skipAllHeaders(In& in) {
  const quint32 total = in.u32();
  if (total >= 4) in.skip(total - 4);
}

}  // namespace

// The port is left at 0, so the system picks a free one and getsockname() tells which. The
// acceptor starts last, when the socket is listening and port_ is set.
TdsStandIn::TdsStandIn(Collation collation, Script script) : collation_(collation), script_(std::move(script)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listenFd_, 8) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("TDS stand-in: cannot listen on loopback");
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

// The steps depend on their order. Joining the acceptor first means no session can be added
// afterwards; shutting the sockets down wakes sessions blocked in a read; only when their threads
// have ended are the descriptors closed.
TdsStandIn::~TdsStandIn() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listenFd_);
  std::vector<std::thread> sessions;
  {
    QMutexLocker lock(&mutex_);
    for (int fd : sessionFds_) ::shutdown(fd, SHUT_RDWR);
    // The threads are moved out so that they can be joined without the lock, which a session may
    // still need to record a request before it ends.
    sessions.swap(sessions_);
  }
  for (std::thread& t : sessions) t.join();
  for (int fd : sessionFds_) ::close(fd);
}

QString TdsStandIn::connectString() const {
  return QStringLiteral(
             "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=parlour;Initial Catalog=zydb;"
             "Data Source=127.0.0.1,%1")
      .arg(port_);
}

QList<TdsRequest> TdsStandIn::requests() const {
  QMutexLocker lock(&mutex_);
  return requests_;
}

// Filters the copy that requests() returns, so the lock is not held during the search.
QList<TdsRequest> TdsStandIn::requestsFor(const QString& text) const {
  QList<TdsRequest> out;
  for (const TdsRequest& r : requests())
    if (r.sql.contains(text, Qt::CaseInsensitive) && r.procedure != QLatin1String("sp_unprepare")) out << r;
  return out;
}

void TdsStandIn::acceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The wait is cut into 100 ms pieces so that stopping_ is noticed without a connection having
    // to arrive.
    if (::poll(&p, 1, 100) != 1) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    QMutexLocker lock(&mutex_);
    const int number = ++connections_;
    // The descriptor stays listed and open after its session ends, because the thread only shuts
    // it down. Its number therefore cannot be reused before the destructor goes through the list.
    sessionFds_.push_back(fd);
    sessions_.emplace_back([this, fd, number] {
      // An exception that left a std::thread's function would terminate the process, so a failed
      // session is reduced to a warning.
      try {
        serve(fd, number);
      } catch (const std::exception& e) {
        qWarning("TDS stand-in: connection %d: %s", number, e.what());
      }
      ::shutdown(fd, SHUT_RDWR);
    });
  }
}

void TdsStandIn::serve(int fd, int number) {
  Connection c(fd);
  const QByteArray collation = collationBytes(collation_);
  Message m;
  // Pre-login: a server without encryption.
  if (!c.read(&m) || m.type != kPrelogin) return;
  {
    Out o;
    const quint8 tokens[] = {0, 1, 2, 3, 4};
    const QByteArray values[] = {QByteArray("\x0A\x32\x06\x40\x00\x00", 6), QByteArray(1, '\x02'), QByteArray(1, '\0'),
                                 QByteArray(4, '\0'), QByteArray(1, '\0')};
    // The option table comes first: five entries of 5 bytes and an end byte, so the values start
    // at 26. With sizes 6, 1, 1, 4 and 1 the offsets are 26, 32, 33, 34 and 38, written high byte
    // first.
    quint16 offset = 5 * 5 + 1;
    for (int i = 0; i < 5; ++i) {
      o.u8(tokens[i]);
      o.u8(offset >> 8);
      o.u8(offset & 0xFF);
      o.u8(0);
      o.u8(quint8(values[i].size()));
      offset += quint16(values[i].size());
    }
    o.u8(0xFF);
    for (const QByteArray& v : values) o.b += v;
    c.send(kReply, o.b);
  }
  if (!c.read(&m) || m.type != kLogin7) return;
  {
    // The login's contents are not examined; whatever user and password were sent, this answer
    // follows.
    Out o;
    envChange(o, 1, ucs2Bytes(QStringLiteral("zydb")), ucs2Bytes(QStringLiteral("master")), true);
    envChange(o, 7, collation, {}, false);
    // The announced packet size must agree with kPacket in Connection::send().
    envChange(o, 4, ucs2Bytes(QStringLiteral("4096")), ucs2Bytes(QStringLiteral("4096")), true);
    Out ack;
    ack.u8(1);
    ack.b += QByteArray("\x73\x0B\x00\x03", 4);  // TDS 7.3B
    ack.bVarchar(QStringLiteral("Microsoft SQL Server"));
    ack.b += QByteArray("\x0A\x32\x06\x40", 4);
    o.u8(0xAD);
    o.u16(quint16(ack.b.size()));
    o.b += ack.b;
    done(o, 0xFD, 0, 0);
    c.send(kReply, o.b);
  }

  // Local to the session, so a handle means something only on the connection that prepared it.
  // Handles start at 1, which leaves 0 to mean that the request made none.
  QHash<int, QPair<QString, QString>> prepared;  // handle -> statement, declarations
  int nextHandle = 1;
  while (!stopping_) {
    if (!c.read(&m)) return;
    TdsRequest r;
    r.connection = number;
    // Reads straight from m.payload, so m must not be read into again while this request is being
    // decoded.
    In in(m.payload);
    if (m.type == kAttention) {
      // Nothing is running: the cancel is acknowledged at once.
      r.kind = TdsRequest::Kind::Attention;
      QMutexLocker lock(&mutex_);
      requests_ << r;
      Out o;
      done(o, 0xFD, kDoneAttention, 0);
      c.send(kReply, o.b);
      continue;
    }
    if (m.type == kTransactionManager) {
      skipAllHeaders(in);
      const quint16 what = in.u16();
      r.kind = TdsRequest::Kind::Transaction;
      r.procedure = what == 5   ? QStringLiteral("begin")
                    : what == 7 ? QStringLiteral("commit")
                    : what == 8 ? QStringLiteral("rollback")
                                : QStringLiteral("tm%1").arg(what);
    }
    int handle = 0;
    if (m.type == kTransactionManager) {
      // answered below like a batch
    } else if (m.type == kBatch) {
      skipAllHeaders(in);
      const QByteArray text = in.rest();
      r.kind = TdsRequest::Kind::Batch;
      r.sql = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), text.size() / 2);
    } else if (m.type == kRpc) {
      skipAllHeaders(in);
      r.kind = TdsRequest::Kind::Rpc;
      const quint16 nameLength = in.u16();
      r.procedure = nameLength == 0xFFFF ? procedureName(in.u16()) : in.ucs2(nameLength);
      in.u16();  // option flags
      QList<TdsParameter> all;
      while (in.more()) all << readParameter(in);
      // Both calls start with the handle, the declarations and the statement. sp_prepare has one
      // more argument before anything else, hence 4 instead of 3. value() gives an empty parameter
      // where the client sent fewer.
      if (r.procedure == QLatin1String("sp_prepexec") || r.procedure == QLatin1String("sp_prepare")) {
        r.declarations = all.value(1).value;
        r.sql = all.value(2).value;
        r.parameters = all.mid(r.procedure == QLatin1String("sp_prepare") ? 4 : 3);
        handle = nextHandle++;
        prepared.insert(handle, {r.sql, r.declarations});
      } else if (r.procedure == QLatin1String("sp_execute") || r.procedure == QLatin1String("sp_unprepare")) {
        // The request carries only a handle, so the text is looked up to let tests search by
        // statement. An unknown handle leaves both texts empty.
        const auto known = prepared.value(all.value(0).value.toInt());
        r.sql = known.first;
        r.declarations = known.second;
        r.parameters = all.mid(1);
      } else if (r.procedure == QLatin1String("sp_executesql")) {
        r.sql = all.value(0).value;
        r.declarations = all.value(1).value;
        r.parameters = all.mid(2);
      } else if (r.procedure == QLatin1String("sp_cursoropen")) {
        // @cursor (output), @stmt, @scrollopt, @ccopt, @rowcount
        r.sql = all.value(1).value;
        r.parameters = all.mid(5);
      } else {
        r.parameters = all;
      }
    } else {
      return;  // nothing else is spoken here
    }
    {
      // Recorded before the script runs and before any hold, so a test can see a request whose
      // answer is still being held back.
      QMutexLocker lock(&mutex_);
      requests_ << r;
    }
    TdsAnswer a;
    // Preparing and unpreparing run no statement, so the script is not asked and the default
    // answer, a count of 0, is used.
    if (script_ && r.procedure != QLatin1String("sp_unprepare") && r.procedure != QLatin1String("sp_prepare")) {
      // This is the mutex that requests() takes, and it is not recursive: a script calling
      // requests() would deadlock.
      QMutexLocker lock(&mutex_);  // one script call at a time, whatever the connection
      a = script_(r);
    }
    bool cancelled = false;
    if (a.holdMs != 0) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(a.holdMs);
      for (;;) {
        int waitMs = -1;
        if (a.holdMs > 0) {
          waitMs = int(
              std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
          if (waitMs <= 0) break;
        }
        // A message of its own, because m.type still decides the shape of the answer below.
        Message next;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs < 0 ? 200 : qMin(waitMs, 200));
        if (stopping_) return;
        if (ready <= 0) continue;
        if (!c.read(&next, 0)) return;  // the client gave the connection up
        // Other messages that arrive during the hold are read and dropped.
        if (next.type == kAttention) {
          TdsRequest cancel;
          cancel.kind = TdsRequest::Kind::Attention;
          cancel.connection = number;
          {
            QMutexLocker lock(&mutex_);
            requests_ << cancel;
          }
          cancelled = true;
          if (!a.ignoreCancel) break;
        }
      }
    }
    Out o;
    const bool rpc = m.type == kRpc;
    // An honoured cancel replaces the whole answer: no rows, error or return status, just the
    // acknowledgement.
    if (cancelled && !a.ignoreCancel) {
      done(o, 0xFD, kDoneAttention, 0);
      c.send(kReply, o.b);
      continue;
    }
    const quint8 doneToken = rpc ? 0xFF : 0xFD;  // DONEINPROC inside an RPC
    // DONE_MORE: more tokens of this answer follow.
    const quint16 more = rpc || cancelled ? 0x0001 : 0;
    quint16 status = 0;
    if (a.kind == TdsAnswer::Kind::Error) {
      error(o, a.error, a.severity, a.message);
      status = kDoneError;
      done(o, doneToken, status | more, 0);
    } else {
      if (a.kind == TdsAnswer::Kind::Rows) rows(o, a, collation);
      done(o, doneToken, quint16((a.withCount ? kDoneCount : 0) | more), a.withCount ? a.count : 0);
    }
    if (rpc) {
      o.u8(0x79);  // return status
      o.u32(0);
      // Set only by sp_prepexec and sp_prepare. The client sends this number back in sp_execute,
      // where it is looked up in prepared.
      if (handle) {
        o.u8(0xAC);  // the new handle as the output value
        o.u16(0);
        o.bVarchar(QString());
        o.u8(0x01);
        o.u32(0);
        o.u16(0);
        o.u8(0x26);
        o.u8(4);
        o.u8(4);
        o.u32(quint32(handle));
      }
      done(o, 0xFE, quint16(status | (cancelled ? 0x0001 : 0)), 0);
    }
    // A cancel that was ignored still needs its acknowledgement, which comes after the full
    // answer.
    if (cancelled) done(o, 0xFD, kDoneAttention, 0);
    c.send(kReply, o.b);
  }
}

}  // namespace testsupport
