#pragma once
#include "gateway/core/dispatcher.h"

namespace gateway {

// Every terminal command the gateway answers, one row each.
const CommandTable& commandTable();

}  // namespace gateway
