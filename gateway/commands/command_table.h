#pragma once
#include "gateway/core/dispatcher.h"

// Every terminal command the gateway answers, one row each.
const CommandTable& commandTable();
