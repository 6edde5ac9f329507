// Stand-in of the SMS gateway on loopback for tests and the demo.
//
// smsgate-sim [--port N] [--mode accept|refuse|error|slow|huge] [--delay-ms N] [--balance TEXT]
//             [--refuse-reply TEXT] [--error-phone MOBILE] [--log FILE] [--answer-bytes N]
//
// Answers "/sendXSms.do" and "/balance.do" (HTTP/1.0, one request per connection). Prints
// "listening on 127.0.0.1:PORT" first, then one line per accepted message, "PHONE TEXT"
// (content decoded from UTF-8), to standard output or to the --log file. A message to the
// --error-phone number is answered with status 500 whatever the mode. Mode huge accepts each
// message and streams --answer-bytes (default 5 MB) of text after the reply line, without a
// Content-Length, until the client hangs up.
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "common/program_options.h"

namespace {

// Port 0 lets the system choose one. delayMs counts only in mode slow, where 0 means an immediate
// answer; refuseReply is used only in mode refuse and answerBytes only in mode huge.
struct Options {
  quint16 port = 0;
  QString mode = QStringLiteral("accept");
  int delayMs = 0;
  QByteArray balance = "1000";
  QByteArray refuseReply = "-1";
  QString logFile;
  QString errorPhone;
  qint64 answerBytes = 5 * 1024 * 1024;
};

// Plus signs must become spaces before the percent codes are decoded, or an encoded plus would be
// lost too: "a+b%2Bc" gives "a b+c".
QByteArray formDecode(QByteArray v) {
  v.replace('+', ' ');
  return QByteArray::fromPercentEncoding(v);
}

// Values stay percent-encoded here, so an encoded & or = cannot split a pair: "content=a%26b"
// yields "a%26b", which formDecode later turns into "a&b". Pairs without = or with an empty name
// are dropped, and the last of a repeated name wins.
QMap<QByteArray, QByteArray> queryOf(const QByteArray& target) {
  QMap<QByteArray, QByteArray> out;
  const qsizetype q = target.indexOf('?');
  if (q < 0) return out;
  for (const QByteArray& pair : target.mid(q + 1).split('&')) {
    const qsizetype eq = pair.indexOf('=');
    if (eq > 0) out.insert(pair.left(eq), pair.mid(eq + 1));
  }
  return out;
}

QByteArray response(int status, const QByteArray& body) {
  const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Internal Server Error";
  return "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason +
         "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Each connection goes from accept to read, which gathers the request until its headers are
// complete, has answer choose the reply, and then sends it through write or stream. Both of those
// close the connection when the bytes are out. Everything runs on the event loop, so main must
// enter it after listen.
class Sim : public QObject {
 public:
  explicit Sim(Options o) : o_(std::move(o)) {
    if (!o_.logFile.isEmpty()) {
      // Append mode keeps the lines of earlier runs.
      log_ = std::fopen(o_.logFile.toLocal8Bit().constData(), "a");
      if (!log_) {
        std::fprintf(stderr, "cannot open log file %s\n", o_.logFile.toLocal8Bit().constData());
        std::exit(1);
      }
    }
    connect(&server_, &QTcpServer::newConnection, this, &Sim::accept);
  }

  bool listen() {
    if (!server_.listen(QHostAddress::LocalHost, o_.port)) {
      std::fprintf(stderr, "cannot listen: %s\n", server_.errorString().toLocal8Bit().constData());
      return false;
    }
    // Prints the port really in use, which matters when 0 was asked for. The flush gets the line
    // to a waiting parent process even through a pipe.
    std::printf("listening on 127.0.0.1:%u\n", unsigned(server_.serverPort()));
    std::fflush(stdout);
    return true;
  }

 private:
  void accept() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
    }
  }

  void read(QTcpSocket* s) {
    // A request may arrive in pieces, so the bytes are collected per socket until the blank line
    // that ends the headers.
    QByteArray& buf = buffers_[s];
    buf += s->readAll();
    if (!buf.contains("\r\n\r\n")) return;
    const QList<QByteArray> requestLine = buf.left(buf.indexOf("\r\n")).split(' ');
    // This invalidates buf, so the request line has to be copied out first.
    buffers_.remove(s);
    // For "GET /balance.do?a=1 HTTP/1.0" this is "/balance.do?a=1"; a request line without a
    // second word gives an empty target.
    const QByteArray target = requestLine.value(1);
    const QByteArray reply = answer(target);
    // Replies with status 404 or 500 are sent plainly even in this mode.
    if (o_.mode == QLatin1String("huge") && reply.startsWith("HTTP/1.0 200")) {
      stream(s, reply);
    } else if (o_.mode == QLatin1String("slow") && o_.delayMs > 0) {
      // With the socket as context, the delayed write is dropped if the client has left and the
      // socket was deleted.
      QTimer::singleShot(o_.delayMs, s, [s, reply] { write(s, reply); });
    } else {
      write(s, reply);
    }
  }

  // The reply line, then answerBytes of filler a piece at a time, as a runaway server would.
  void stream(QTcpSocket* s, const QByteArray& reply) {
    // Cuts out the Content-Length line with its line end; the blank line and the body after it
    // stay.
    const qsizetype head = reply.indexOf("Content-Length:");
    QByteArray start = reply.left(head) + reply.mid(reply.indexOf("\r\n", head) + 2);
    s->write(start + "\r\n");
    auto left = std::make_shared<qint64>(o_.answerBytes);
    auto more = [s, left] {
      // Refills only while less than 256 KB is unsent, so a slow client doesn't make the whole
      // answer pile up in memory. The default 5 MB goes out as 80 pieces of 64 KB.
      while (*left > 0 && s->bytesToWrite() < 256 * 1024) {
        const qint64 n = std::min<qint64>(*left, 64 * 1024);
        s->write(QByteArray(n, 'x'));
        *left -= n;
      }
      if (*left == 0 && s->bytesToWrite() == 0) s->disconnectFromHost();
    };
    // Each time some bytes have left, more tops up the buffer, and it closes the connection once
    // nothing remains. The direct call below starts the cycle.
    connect(s, &QTcpSocket::bytesWritten, s, more);
    more();
  }

  static void write(QTcpSocket* s, const QByteArray& bytes) {
    s->write(bytes);
    // Qt sends what is still buffered before it closes.
    s->disconnectFromHost();
  }

  // The order of the checks sets the precedence: mode error fails every request, the balance is
  // still answered in mode refuse, and errorPhone wins over a refusal.
  QByteArray answer(const QByteArray& target) {
    if (o_.mode == QLatin1String("error")) return response(500, "error");
    const QByteArray path = target.left(target.indexOf('?'));
    const auto q = queryOf(target);
    if (path == "/balance.do") return response(200, o_.balance);
    if (path != "/sendXSms.do") return response(404, "");
    const QString phone = QString::fromUtf8(formDecode(q.value("mobile")));
    if (!o_.errorPhone.isEmpty() && phone == o_.errorPhone) return response(500, "error");
    if (o_.mode == QLatin1String("refuse")) return response(200, o_.refuseReply);
    const QString text = QString::fromUtf8(formDecode(q.value("content")));
    const QByteArray line = (phone + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8();
    std::FILE* f = log_ ? log_ : stdout;
    std::fputs(line.constData(), f);
    std::fflush(f);
    // Counts accepted messages only: the first reply is "1,1", the next "1,2".
    return response(200, "1," + QByteArray::number(++accepted_));
  }

  Options o_;
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  std::FILE* log_ = nullptr;
  int accepted_ = 0;
};

const char kUsage[] =
    "usage: smsgate-sim [--port N] [--mode accept|refuse|error|slow|huge] [--delay-ms N] [--balance TEXT]\n"
    "                   [--refuse-reply TEXT] [--error-phone MOBILE] [--log FILE] [--answer-bytes N]\n"
    "       smsgate-sim --help | --version";

int usage() {
  std::fprintf(stderr, "%s\n", kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int rc = common::answerHelpOrVersion(argc, argv, "smsgate-sim", kUsage); rc >= 0) return rc;
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  Options o;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // Each option takes a value, so one standing last without it is an error.
    if (i + 1 >= args.size()) return usage();
    const QString v = args[++i];
    bool ok = true;
    if (a == QLatin1String("--port"))
      o.port = quint16(v.toUInt(&ok));
    else if (a == QLatin1String("--mode"))
      o.mode = v;
    else if (a == QLatin1String("--delay-ms"))
      o.delayMs = v.toInt(&ok);
    else if (a == QLatin1String("--balance"))
      o.balance = v.toUtf8();
    else if (a == QLatin1String("--refuse-reply"))
      o.refuseReply = v.toUtf8();
    else if (a == QLatin1String("--log"))
      o.logFile = v;
    else if (a == QLatin1String("--error-phone"))
      o.errorPhone = v;
    else if (a == QLatin1String("--answer-bytes"))
      o.answerBytes = v.toLongLong(&ok);
    else
      return usage();
    if (!ok) return usage();
  }
  // Checked before Sim is built, so a wrong mode neither creates a log file nor opens a port.
  if (!QStringList{"accept", "refuse", "error", "slow", "huge"}.contains(o.mode)) return usage();
  Sim sim(o);
  if (!sim.listen()) return 1;
  return app.exec();
}
