/*
 * Puts together the text of a starting connect.ini as a list of lines: a fixed introduction with
 * the database keys, then one block of settings for each program. The two blocks are generated
 * from the tables in the programs' own settings headers, so their keys are not repeated here.
 */
#include "tools/parlour-db/connect_ini_template.h"

#include <QStringList>

#include "gateway/core/settings.h"
#include "sms/service/settings.h"

namespace store {

QString connectIniTemplate() {
  // Each element is one line of the file; neighbouring literals without a comma between them join
  // into one. Besides the section header, the SQLite connectstring is the only line here without a
  // leading ';', so it is the form in force, and the alternatives stay commented out.
  QStringList lines = {
      QStringLiteral("; connect.ini: the settings of Roomlink and Textpost, all in section [connect]."),
      QStringLiteral(
          "; Both programs read the connect.ini beside their executable, or the file named by --config FILE;"),
      QStringLiteral("; the installed services use /etc/parlour/connect.ini. The file is GBK: write Chinese values"),
      QStringLiteral("; with an editor set to GBK (or let the settings dialogs write them). A key that is missing, or"),
      QStringLiteral(
          "; commented out with ';' as below, reads as the default shown. Flags are \"1\" (on) and \"0\" (off):"),
      QStringLiteral("; anything other than \"1\" is off (fjz: anything other than \"0\" is on). Times are HH:mm:ss,"),
      QStringLiteral("; dates yyyy-MM-dd. A saved change takes effect at the program's next start."),
      QStringLiteral("[connect]"),
      QString(),
      QStringLiteral("; ---- Database (both programs) ----"),
      QStringLiteral("; connectstring: the shared database. Default: empty (the start fails with"),
      QStringLiteral("; \"连接数据库失败，请检查连接配置！\"). Three forms:"),
      QStringLiteral(";   SQLite file (stand-alone installation; the package makes this one):"),
      QStringLiteral("connectstring=Provider=SQLite;Data Source=/var/lib/parlour/parlour.db"),
      QStringLiteral(";   SQL Server, the OLE DB string copied from the Windows installation (through FreeTDS):"),
      QStringLiteral(";connectstring=Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Initial Catalog=zydb;"
                     "Data Source=192.168.1.5;Password=secret"),
      QStringLiteral(";   SQL Server, an ODBC string used as it is:"),
      QStringLiteral(";connectstring=Driver={ODBC Driver 18 for SQL Server};Server=192.168.1.5;Database=zydb;UID=sa;"
                     "PWD=secret;TrustServerCertificate=yes"),
      QStringLiteral("; odbcdriver: ODBC driver used for an OLE DB SQL Server string (registered with unixODBC)."),
      QStringLiteral(";odbcdriver=FreeTDS"),
      QString(),
      QStringLiteral("; ---- Roomlink: terminal gateway ----"),
  };
  // The list ends with the Roomlink heading, so this block has to be appended directly after it.
  // The extra entry gives autocj the value 1 together with the reason for it.
  lines << commentedSettings<gateway::GatewaySettings>(
      gateway::kGatewaySettingTable,
      {{QStringLiteral("autocj"), QStringLiteral("1"),
        QStringLiteral("set here because a service (--headless) has no button to start it")}});
  lines << QString() << QStringLiteral("; ---- Textpost: SMS dispatch ----");
  lines << commentedSettings<sms::SmsSettings>(sms::kSmsSettingTable);
  // join puts line breaks only between lines; the last line needs its own.
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace store
