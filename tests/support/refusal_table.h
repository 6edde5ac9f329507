#pragma once
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <functional>
#include <string>

#include "store/db.h"

// One case of a table of refused requests, once it is set up: the request, the reply it must
// get, what names the case in a failure, and what else it promises (may be empty).
struct Refusal {
  QString request;
  QString reply;
  std::string name;
  std::function<void()> also;
};

// How the cases of such a table run on a parlour.
struct RefusalRun {
  // Runs one case in a scope of its own and undoes whatever it did afterwards.
  std::function<void(const std::function<void()>&)> isolated;
  // Every row a refused request must leave alone.
  std::function<QList<store::Row>()> snapshot;
  // Sends one request; its reply.
  std::function<QString(const QString&)> send;
};

// For each case: `setUp(c)` prepares the parlour and gives the refusal; the request must get its
// reply and write nothing the snapshot reads.
template <class Cases, class SetUp>
void expectRefusedWritingNothing(const RefusalRun& run, const Cases& cases, SetUp setUp) {
  for (const auto& c : cases) {
    run.isolated([&] {
      const Refusal r = setUp(c);
      SCOPED_TRACE(r.name);
      const QList<store::Row> before = run.snapshot();
      EXPECT_EQ(run.send(r.request), r.reply);
      EXPECT_EQ(run.snapshot(), before);
      if (r.also) r.also();
    });
  }
}
