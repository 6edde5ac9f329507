#pragma once
#include <QString>
#include <functional>

#include "common/operator.h"
#include "gateway/core/settings.h"

namespace store {
class Db;
class IniFile;
}  // namespace store

namespace gateway {

// The updater beside the running program. The updater registry in zy_patchwell keeps the name the
// parlour's installations register the program under, whatever the program file is called here.
namespace program_files {
inline const QString kUpdater = QStringLiteral("Patchwell");
inline const QString kRegisteredName = QStringLiteral("Roomlink.exe");
}  // namespace program_files

// Every setting the gateway reads at start-up: the connect.ini keys of gateway::kGatewaySettingTable
// in its order, then the zy_dm values.
// Throws DbError when a query fails, std::runtime_error when a port key is not a port number (1 to
// 65535); a blockphone that is not 11 digits is ignored (see blockPhoneNotice); any other value that
// does not read keeps its default (see GatewaySettings), is logged to lcRoomlink and named in
// GatewaySettings::problems.
GatewaySettings loadSettings(const store::IniFile& ini, store::Db& db);
// The console line for a blockphone that is not 11 digits (ignored); empty when it is fine.
QString blockPhoneNotice(const store::IniFile& ini);

// The head-office connection string from zy_dtsset; only called when zy_dm.fzd is "是".
QString headOfficeConnectString(store::Db& db);

enum class UpdateCheck {
  NotRegistered,   // no zy_patchwell row for the program: no check
  UpToDate,        // a row matches the program file's times
  NoUpdater,       // a newer build is registered but the updater is not beside the program
  Declined,        // the operator chose not to start the updater
  UpdaterStarted,  // the updater was started: the program ends without serving
};

// Compares the running program file's creation and last-write times (programFile: its full path,
// QCoreApplication::applicationFilePath() in the programs) with zy_patchwell and offers to start
// the updater beside it. launch gets the updater's full path and reports whether it started
// (a failed start is not reported to the operator: the program ends all the same).
UpdateCheck checkForUpdate(store::Db& db, const QString& programFile, common::Operator& op,
                           const std::function<bool(const QString&)>& launch);

}  // namespace gateway
