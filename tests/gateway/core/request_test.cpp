#include <gtest/gtest.h>

#include "gateway/core/request.h"

TEST(Request, CutsHeader) {
  const Request r = Request::parse("101#0#12#0#");
  EXPECT_EQ(r.roomCode, QStringLiteral("101"));
  EXPECT_EQ(r.code, QStringLiteral("12"));
}
