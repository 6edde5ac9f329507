// The head-office member lookup on SQL Server: its connection names connect.ini's odbcdriver, as
// the program's own does, and gets the same session settings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gateway/commands/checkout.h"
#include "gateway/core/console.h"
#include "gateway/core/context.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/tds_standin.h"
#include "tests/support/temp_parlour.h"

using testsupport::TdsAnswer;
using testsupport::TdsRequest;
using testsupport::TdsStandIn;

TEST(HeadOfficeOverOdbc, LookupNamesTheConfiguredDriverAndSendsTheSessionSettings) {
  // FreeTDS registered only under a name of the parlour's own choosing, for this test only.
  QTemporaryDir odbcConfig;
  ASSERT_TRUE(odbcConfig.isValid());
  QFile ini(odbcConfig.filePath(QStringLiteral("odbcinst.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Parlour TDS]\nDescription=FreeTDS under another name\nDriver=libtdsodbc.so\n");
  ini.close();
  const QByteArray before = qgetenv("ODBCSYSINI");
  const bool hadBefore = qEnvironmentVariableIsSet("ODBCSYSINI");
  ::setenv("ODBCSYSINI", QFile::encodeName(odbcConfig.path()).constData(), 1);
  struct Restore {
    const QByteArray& value;
    bool had;
    ~Restore() { had ? void(::setenv("ODBCSYSINI", value.constData(), 1)) : void(::unsetenv("ODBCSYSINI")); }
  } restore{before, hadBefore};

  TdsStandIn office(TdsStandIn::Collation::Latin1General, [](const TdsRequest& r) {
    if (r.sql.contains(QLatin1String("from zy_hyxx"))) return TdsAnswer::table({"fphone"}, {{"13700000001"}});
    return TdsAnswer::counted(0);
  });
  TempParlour p(true);
  p.db.reset();
  p.db = store::Db::open(p.connectString(), p.clock, QStringLiteral("Parlour TDS"));
  p.db->exec(QStringLiteral("update zy_dm set fzd = '是'"));
  gateway::GatewaySettings settings;
  settings.storeCode = QStringLiteral("01");
  settings.headOfficeConnectString = office.connectString();
  gateway::MemoryConsole console;
  ScriptedOperator op;
  gateway::Context ctx{*p.db, p.clock, settings, console, &op};

  const gateway::LookUp lookUp = gateway::lookUpHeadOffice(ctx, QStringLiteral("0"), QStringLiteral("13700000001"));
  ASSERT_TRUE(lookUp);
  const std::any found = lookUp();
  const auto* member = std::any_cast<gateway::HeadOfficeMember>(&found);
  ASSERT_NE(member, nullptr);
  EXPECT_FALSE(member->failed);
  EXPECT_EQ(member->phone, QStringLiteral("13700000001"));

  const QList<TdsRequest> settingsBatches = office.requestsFor(QStringLiteral("set nocount off"));
  ASSERT_EQ(settingsBatches.size(), 1);
  EXPECT_EQ(settingsBatches.first().kind, TdsRequest::Kind::Batch);
  EXPECT_TRUE(settingsBatches.first().sql.contains(QLatin1String("set lock_timeout")));
  const QList<TdsRequest> lookup = office.requestsFor(QStringLiteral("from zy_hyxx"));
  ASSERT_EQ(lookup.size(), 1);
  EXPECT_EQ(lookup.first().parameters.value(0).type, QStringLiteral("nvarchar"));
}
