#include "gateway/commands/command_table.h"

#include "gateway/core/reply.h"

// Each row cuts the fields its handler takes, left to right, as the terminals send them.
const CommandTable& commandTable() {
  static const CommandTable table = {
  };
  return table;
}
