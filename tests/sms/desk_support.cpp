#include "tests/sms/desk_support.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <memory>
#include <stdexcept>

#include "store/gbk.h"

BoxCloser::BoxCloser(bool answerOk) : ok(answerOk) {
  connect(&timer_, &QTimer::timeout, this, &BoxCloser::poll);
  timer_.start(10);
}

void BoxCloser::poll() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    seen << box->windowTitle() + QLatin1Char('|') + box->text();
    QAbstractButton* b = box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
    if (!b) b = box->buttons().value(0);
    b->click();
  }
}

void whenDialogShows(const char* className, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  const QByteArray name(className);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, name, act] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || name != w->metaObject()->className()) return;
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start(10);
}

QStringList readXlsx(const QString& path) {
  // Debian's python3, where python3-openpyxl lives, before any other python3 on PATH.
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                            : QStringLiteral("python3");
  const char* script =
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "for ws in wb.worksheets:\n"
      "    print(ws.title)\n"
      "    for row in ws.iter_rows(values_only=True):\n"
      "        print('|'.join('' if v is None else str(v) for v in row))\n";
  QProcess p;
  p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    throw std::runtime_error("openpyxl could not read " + path.toStdString() + ": " + p.readAllStandardError().toStdString());
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void writeGbkLines(const QString& path, const QStringList& lines) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
  for (const QString& l : lines) f.write(gbk::encode(l) + "\r\n");
}
