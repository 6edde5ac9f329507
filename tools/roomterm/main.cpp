// roomterm: a room terminal stand-in for installers and tests.
//
//   roomterm [--gateway HOST:PORT] [--listen PORT] [--timeout MS] REQUEST
//       sends REQUEST (UTF-8 here, GBK on the wire) from a socket bound to the terminal port,
//       prints the reply decoded from GBK and exits 0, or prints "no reply" and exits 1.
//   roomterm [--gateway HOST:PORT] [--listen PORT] --interactive
//       keeps listening: every line typed is sent as a request, every datagram that arrives
//       (replies, reminders, device commands) is printed as it comes. Ends at end of input (after the
//       time-out, for late replies) or SIGINT.
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>

#include "common/print_line.h"
#include "common/program_options.h"
#include "store/gbk.h"

namespace {

const char kUsage[] =
    "usage: roomterm [--gateway HOST:PORT] [--listen PORT] [--timeout MS] REQUEST\n"
    "       roomterm [--gateway HOST:PORT] [--listen PORT] --interactive\n"
    "       roomterm --help | --version";

int usage(const QString& problem = {}) {
  if (!problem.isEmpty()) common::printLine(stderr, QStringLiteral("roomterm: ") + problem);
  common::printLine(stderr, QString::fromUtf8(kUsage));
  return 2;
}

bool parsePort(const QString& text, quint16* port) {
  bool ok = false;
  const uint p = text.toUInt(&ok);
  if (!ok || p > 65535) return false;
  *port = quint16(p);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int rc = common::answerHelpOrVersion(argc, argv, "roomterm", kUsage); rc >= 0) return rc;
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  QHostAddress gateway(QHostAddress::LocalHost);
  quint16 gatewayPort = 8080, listenPort = 180;
  int timeoutMs = 2000;
  bool interactive = false;
  QString request;
  bool haveRequest = false;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--gateway") && hasValue) {
      const QString v = args[++i];
      const qsizetype colon = v.lastIndexOf(QLatin1Char(':'));
      if (colon <= 0 || !gateway.setAddress(v.left(colon)) || !parsePort(v.mid(colon + 1), &gatewayPort))
        return usage(QStringLiteral("--gateway wants an address and a port, e.g. 127.0.0.1:8080"));
    } else if (a == QLatin1String("--listen") && hasValue) {
      if (!parsePort(args[++i], &listenPort)) return usage(QStringLiteral("--listen wants a port number"));
    } else if (a == QLatin1String("--timeout") && hasValue) {
      bool ok = false;
      timeoutMs = args[++i].toInt(&ok);
      if (!ok || timeoutMs < 0) return usage(QStringLiteral("--timeout wants milliseconds"));
    } else if (a == QLatin1String("--interactive")) {
      interactive = true;
    } else if (!a.startsWith(QLatin1String("--")) && !haveRequest) {
      request = a;
      haveRequest = true;
    } else {
      return usage();
    }
  }
  if (interactive == haveRequest) return usage(QStringLiteral("give one REQUEST or --interactive"));

  // Replies come to the sender's address: a gateway on loopback answers on loopback.
  QUdpSocket socket;
  const QHostAddress local =
      gateway.isLoopback() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
  if (!socket.bind(local, listenPort)) {
    common::printLine(
        stderr, QStringLiteral("roomterm: cannot listen on port %1: %2").arg(listenPort).arg(socket.errorString()));
    return 2;
  }
  auto send = [&](const QString& text) {
    if (socket.writeDatagram(store::gbk::encode(text), gateway, gatewayPort) < 0)
      common::printLine(stderr, QStringLiteral("roomterm: sending failed: ") + socket.errorString());
  };

  if (!interactive) {
    int rc = 1;
    QObject::connect(&socket, &QUdpSocket::readyRead, &app, [&] {
      const QNetworkDatagram d = socket.receiveDatagram();
      common::printLine(stdout, store::gbk::decode(d.data()));
      rc = 0;
      app.quit();
    });
    QTimer::singleShot(timeoutMs, &app, [&] {
      common::printLine(stdout, QStringLiteral("no reply"));
      app.quit();
    });
    send(request);
    app.exec();
    return rc;
  }

  common::printLine(stdout, QStringLiteral("listening on %1:%2, gateway %3:%4; type a request per line")
                                .arg(local.toString())
                                .arg(socket.localPort())
                                .arg(gateway.toString())
                                .arg(gatewayPort));
  QObject::connect(&socket, &QUdpSocket::readyRead, &app, [&] {
    while (socket.hasPendingDatagrams()) {
      const QNetworkDatagram d = socket.receiveDatagram();
      common::printLine(stdout,
                        QStringLiteral("<< %1 %2").arg(d.senderAddress().toString(), store::gbk::decode(d.data())));
    }
  });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[8192];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) pending.append(buffer, n);
    for (qsizetype eol = pending.indexOf('\n'); eol >= 0 || (n <= 0 && !pending.isEmpty());
         eol = pending.indexOf('\n')) {
      const qsizetype end = eol >= 0 ? eol : pending.size();
      const QString line = QString::fromUtf8(pending.left(end)).trimmed();
      pending.remove(0, std::min(end + 1, pending.size()));
      if (!line.isEmpty()) send(line);
    }
    if (n <= 0) {  // end of input: what is still on its way gets the time-out to arrive
      input.setEnabled(false);
      QTimer::singleShot(timeoutMs, &app, &QCoreApplication::quit);
    }
  });
  return app.exec();
}
