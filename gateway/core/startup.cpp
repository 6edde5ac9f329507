#include "gateway/core/startup.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "gateway/core/file_info.h"
#include "store/config.h"
#include "store/db.h"
#include "store/vocabulary/flags.h"

namespace {

quint16 portOf(const IniFile& ini, const QString& key, quint16 def) {
  const QString text = ini.read(key).trimmed();
  if (text.isEmpty()) return def;
  bool ok = false;
  const uint port = text.toUInt(&ok);
  if (!ok || port > 65535)
    throw std::runtime_error(QStringLiteral("%1: %2 is not a port number").arg(key, text).toStdString());
  return quint16(port);
}

}  // namespace

GatewaySettings loadSettings(const IniFile& ini, Db& db) {
  GatewaySettings s;
  auto key = [&ini](const char* name, QString* value) { *value = ini.read(QLatin1String(name), *value); };
  key("fdate", &s.fdate);
  key("autocj", &s.autocj);
  key("autolp", &s.autolp);
  key("autohb", &s.autohb);
  key("fautoxb", &s.fautoxb);
  key("zbsbtime", &s.zbsbtime);
  key("zbxbtime", &s.zbxbtime);
  key("zbqpflag", &s.zbqpflag);
  key("zbbqptime", &s.zbbqptime);
  key("zbeqptime", &s.zbeqptime);
  key("zhbsbtime", &s.zhbsbtime);
  key("zhbxbtime", &s.zhbxbtime);
  key("zhbqpflag", &s.zhbqpflag);
  key("zhbbqptime", &s.zhbbqptime);
  key("zhbeqptime", &s.zhbeqptime);
  key("wbsbtime", &s.wbsbtime);
  key("wbxbtime", &s.wbxbtime);
  key("wbqpflag", &s.wbqpflag);
  key("wbbqptime", &s.wbbqptime);
  key("wbeqptime", &s.wbeqptime);
  key("gdbsbtime", &s.gdbsbtime);
  key("gdbxbtime", &s.gdbxbtime);
  key("fdshb", &s.fdshb);
  key("fdatelong", &s.fdatelong);
  key("ftqxd", &s.ftqxd);
  s.fczpb = db.value(QStringLiteral("select fczpb from zy_dm ")) == flag::kYes ? QStringLiteral("1")
                                                                                         : QStringLiteral("0");
  s.fdm = db.value(QStringLiteral("select fdm from zy_dm "));
  key("fcz1", &s.fcz1);
  key("fcz2", &s.fcz2);
  key("fmp", &s.fmp);
  key("fjz", &s.fjz);
  s.flzgz = db.value(QStringLiteral("select flzgz from zy_dm"));
  s.fkfsb = db.value(QStringLiteral("select fkfsb from zy_dm"));
  s.fhxm = db.value(QStringLiteral("select fhxm from zy_dm"));
  s.fzd = db.value(QStringLiteral("select fzd from zy_dm"));
  s.gatewayPort = portOf(ini, QStringLiteral("gatewayport"), s.gatewayPort);
  s.terminalPort = portOf(ini, QStringLiteral("terminalport"), s.terminalPort);
  s.blockPhone = ini.read(QStringLiteral("blockphone")).trimmed();
  return s;
}

QString headOfficeConnectString(Db& db) {
  const QString database = db.value(QStringLiteral("select fdatabase from zy_dtsset"));
  const QString user = db.value(QStringLiteral("select fuser from zy_dtsset"));
  const QString password = db.value(QStringLiteral("select fpwd from zy_dtsset"));
  const QString server = db.value(QStringLiteral("select fip from zy_dtsset"));
  return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=") + user +
         QStringLiteral(";Initial Catalog=") + database + QStringLiteral(";Data Source=") + server +
         QStringLiteral(";Password=") + password;
}

UpdateCheck checkForUpdate(Db& db, const QString& programDir, common::Operator& op,
                           const std::function<bool(const QString&)>& launch) {
  const QDir dir(programDir);
  const QString program = dir.filePath(program_files::kProgram);
  const QString created = dateTimeText(fileTime(program, FileTimeKind::Creation));
  const QString written = dateTimeText(fileTime(program, FileTimeKind::LastWrite));
  if (!db.exists(QStringLiteral("select fid from zy_patchwell where fappname='Roomlink.exe'")))
    return UpdateCheck::NotRegistered;
  if (db.exists(QStringLiteral("select fid from zy_patchwell where fappname = ? and fcreatetime = ? and fchangetime = ?"),
                {program_files::kRegisteredName, created, written}))
    return UpdateCheck::UpToDate;
  const QString updater = dir.filePath(program_files::kUpdater);
  if (!QFileInfo(updater).isFile()) return UpdateCheck::NoUpdater;
  if (!op.confirm(QStringLiteral("系统提示"), QStringLiteral("检测到系统有更新，是否启动系统更新？"),
                  common::Operator::Icon::Question))
    return UpdateCheck::Declined;
  launch(updater);
  return UpdateCheck::UpdaterStarted;
}
