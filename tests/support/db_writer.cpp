// Another program on the parlour file, for the shared-file tests (LockHolder drives it):
//   db_writer FILE insert N TAG   inserts N sms_mess rows, one statement each
//   db_writer FILE hold MS        holds the write lock for MS milliseconds
//   db_writer FILE hold stdin     holds the write lock until its standard input ends
//   db_writer FILE count TAG      prints how many sms_mess rows have fphone TAG
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#include "store/db.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() < 4) return 2;
  try {
    store::SystemClock clock;
    auto db = store::Db::open(QStringLiteral("Provider=SQLite;Data Source=") + a[1], clock);
    if (a[2] == QLatin1String("insert")) {
      const int n = a[3].toInt();
      for (int i = 0; i < n; ++i)
        db->exec(QStringLiteral("insert into sms_mess (fphone, fmess, fstate) values (?, ?, ?)"),
                 {a.value(4), QString::number(i), QStringLiteral("等待发送")});
    } else if (a[2] == QLatin1String("count")) {
      std::puts(qPrintable(db->value(QStringLiteral("select count(*) from sms_mess where fphone = ?"), {a[3]})));
    } else if (a[2] == QLatin1String("hold")) {
      db->exec(QStringLiteral("begin immediate"));
      std::puts("locked");
      std::fflush(stdout);
      if (a[3] == QLatin1String("stdin")) {
        while (std::getchar() != EOF) {
        }
      } else {
        QThread::msleep(a[3].toULong());
      }
      db->exec(QStringLiteral("commit"));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
