/*
 * Reports whether data is being collected, from the kernel's UDP tables and the number of exchange
 * records since midnight. collectingStatus takes collection as given and only words it;
 * collectingHealth looks at the port first, so it also works from a separate process.
 */
#include "gateway/app/roomlink_status.h"

#include <QFile>
#include <QLocale>

#include "store/clock.h"
#include "store/db.h"
#include "store/tables/exchange_records.h"

namespace roomlink {

namespace {

qlonglong datagramsToday(store::Db& db, const store::Clock& clock) {
  // Midnight comes from the clock passed in, so another clock shifts the day that is counted.
  return store::ExchangeRecords(db).countSince(QDateTime(clock.now().date(), QTime(0, 0)));
}

// Fixed to US grouping: 1234 becomes "1,234" whatever the machine's locale.
QString counted(qlonglong n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

}  // namespace

QString collectingStatus(store::Db& db, const store::Clock& clock, quint16 port) {
  return QStringLiteral("collecting on %1, %2 datagrams today").arg(port).arg(counted(datagramsToday(db, clock)));
}

// The port is compared as four upper-case hex digits after the colon: 8080 gives ":1F90", 80 gives
// ":0050". A table that cannot be opened is skipped.
bool udpPortInUse(quint16 port) {
  // "sl local_address rem_address ...", the local address as HEXADDR:HEXPORT.
  const QByteArray wanted = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly)) continue;
    f.readLine();  // the header
    while (!f.atEnd()) {
      const QList<QByteArray> fields = f.readLine().simplified().split(' ');
      if (fields.size() > 1 && fields[1].endsWith(wanted)) return true;
    }
  }
  return false;
}

Health collectingHealth(store::Db& db, const store::Clock& clock, quint16 port) {
  if (udpPortInUse(port)) return {true, collectingStatus(db, clock, port)};
  return {false, QStringLiteral("not collecting: nothing listens on UDP port %1 (%2 datagrams today)")
                     .arg(port)
                     .arg(counted(datagramsToday(db, clock)))};
}

}  // namespace roomlink
