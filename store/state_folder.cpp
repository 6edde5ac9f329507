#include "store/state_folder.h"

#include <QDir>
#include <QFileInfo>

namespace store {

QString stateFolderFor(const QString& configPath) {
  const QString env = qEnvironmentVariable("PARLOUR_STATE_DIR");
  if (!env.isEmpty()) return env;
  const QFileInfo folder(QFileInfo(configPath).absolutePath());
  if (folder.absolutePath() == QLatin1String("/etc") && folder.fileName() != QLatin1String("etc"))
    return QStringLiteral("/var/lib/") + folder.fileName();
  return {};
}

}  // namespace store
