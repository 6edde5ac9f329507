#pragma once
#include <QUdpSocket>
#include <memory>

#include "gateway/commands/command_table.h"
#include "gateway/service/gateway_service.h"
#include "store/config.h"
#include "tests/support/gateway_harness.h"

// The gateway service on loopback, opened for the operator's actions (nothing started), and a socket
// that stands in for the terminal port of every room (the demo rooms' terminals are at 127.0.0.1).
struct DeviceParlour {
  explicit DeviceParlour(bool withDemo = true, const QList<std::pair<QString, QString>>& keys = {}) : p(withDemo) {
    ensureTestApplication();
    terminal.bind(QHostAddress::LocalHost, 0);
    ini.write(QStringLiteral("connectstring"), p.connectString());
    ini.write(QStringLiteral("gatewayport"), QString::number(freeUdpPort()));
    ini.write(QStringLiteral("terminalport"), QString::number(terminal.localPort()));
    for (const auto& [k, v] : keys) ini.write(k, v);
    service = std::make_unique<gateway::GatewayService>(p.programClock, console, op, gateway::commandTable());
    service->setListenAddress(QHostAddress::LocalHost);
    service->openOnly(ini);
  }

  // Every datagram that reached the terminal port; waits a moment for the last of them.
  QList<QByteArray> received(int quietMs = 200) {
    QList<QByteArray> out;
    for (QByteArray d = awaitDatagram(terminal, quietMs); !d.isEmpty(); d = awaitDatagram(terminal, quietMs)) out << d;
    return out;
  }

  TempParlour p;
  store::IniFile ini{p.path(QStringLiteral("connect.ini"))};
  QUdpSocket terminal;
  gateway::MemoryConsole console;
  ScriptedOperator op;
  std::unique_ptr<gateway::GatewayService> service;
};
