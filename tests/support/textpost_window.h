#pragma once
#include <memory>

#include "common/message_box_operator.h"
#include "sms/app/frmmain.h"
#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/temp_parlour.h"

// Textpost's main window on a fresh parlour, with a complete gateway account (user, password,
// product, signature) and the gateway at `at`. Its questions and boxes go to `op`, or, with
// Boxes::Real, to real modal message boxes as in the program.
struct TextpostWindow {
  enum class Boxes { Scripted, Real };
  // Where nothing listens.
  static sms::GatewayAddress nowhere();
  explicit TextpostWindow(sms::GatewayAddress at = nowhere(), Boxes boxes = Boxes::Scripted,
                          sms::GatewayTimeouts timeouts = {});

  TempParlour p;
  store::IniFile ini{p.path("connect.ini")};
  sms::HttpSmsGateway gw;
  ScriptedOperator op;
  common::MessageBoxOperator boxOp;
  std::unique_ptr<textpost::Tfmmain> w;
};
