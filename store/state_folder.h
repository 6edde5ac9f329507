#pragma once
#include <QString>

namespace store {

// Where a program keeps the files it writes as it runs (the send journal, the one-copy lock).
// /etc is static (FHS), so a connect.ini in /etc/NAME has them in /var/lib/NAME, the package's
// state folder; $PARLOUR_STATE_DIR overrides. Empty for any other connect.ini: the files then stay
// where they were (beside connect.ini, the machine's lock folder).
QString stateFolderFor(const QString& configPath);

}  // namespace store
