#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <atomic>
#include <thread>

// A socket on the main thread that sends every datagram back where it came from: the floor of
// what loopback and the event loop cost, measured beside the gateway. With a reply size, the
// datagram goes back cut or padded to that many bytes, as large as the gateway's reply.
class BareEcho {
 public:
  explicit BareEcho(int replySize = 0) : replySize_(replySize) {
    socket_.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
      while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_.receiveDatagram();
        QByteArray reply = d.data();
        if (replySize_ > 0) reply = reply.leftJustified(replySize_, ' ', true);
        socket_.writeDatagram(reply, d.senderAddress(), quint16(d.senderPort()));
      }
    });
  }
  quint16 port() const { return socket_.localPort(); }

 private:
  QUdpSocket socket_;
  int replySize_;
};

// The plainest echo there is: a thread in a blocking recvfrom/sendto loop on its own socket, no
// event loop, answering with replySize bytes. What loopback alone costs.
class BareCEcho {
 public:
  explicit BareCEcho(int replySize) : replySize_(replySize) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    timeval tv{0, 100000};  // wakes to see whether it is to stop
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    thread_ = std::thread([this] {
      char buffer[8192] = {};
      while (!stop_) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0) continue;
        ::sendto(fd_, buffer, size_t(replySize_ > 0 ? replySize_ : n), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
      }
    });
  }
  ~BareCEcho() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  quint16 port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
  int replySize_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
