#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "sms/app/frmmain.h"
#include "sms/desk/xlsx_export.h"
#include "sms/service/gateway_client.h"
#include "store/config.h"
#include "tests/sms/desk_support.h"
#include "tests/sms/sms_support.h"
#include "tests/support/temp_parlour.h"

TEST(DeskExport, ThePageThatShowsBecomesASheetNamedAfterItsList) {
  TempParlour p;
  // Set before any export, as the folder is looked up from here; the first check after the export
  // confirms that the file landed in it.
  qputenv("PARLOUR_EXPORT_DIR", p.path("exports").toUtf8());
  store::IniFile ini(p.path("connect.ini"));
  sms::HttpSmsGateway gw({QStringLiteral("127.0.0.1"), closedPort()});
  ScriptedOperator op;
  textpost::Tfmmain w(*p.db, p.clock, ini, sms::SmsSettings{}, gw, op);
  w.show();
  p.db->exec(
      "insert into sms_mess (fname, fphone, fmess, fstate, fdatetime) values "
      "('王', '13800000001', '您好，\n欢迎', '已发送', '2026-12-15 09:00:00'), "
      "(null, '13800000002', '=1+1', '等待发送', '2026-12-15 10:00:00')");
  w.service().refreshStatus();

  const QString live = w.exportList();
  EXPECT_EQ(QFileInfo(live).absolutePath(), QFileInfo(p.path("exports")).absoluteFilePath());
  // The stamp comes from the fixture's clock, 2026-12-15 14:00:00, and not from the system time,
  // so the name can be checked exactly.
  EXPECT_TRUE(QFileInfo(live).fileName().startsWith("DBGrid1-20261215-140000"));
  // The first message holds a line break, so its row is spread over two entries here: sheet name,
  // title, two halves and the second row make 5.
  const QStringList cells = readXlsx(live);
  // A formula-looking text stays text; an empty field is an empty cell.
  EXPECT_EQ(cells, (QStringList{"DBGrid1", "对象姓名|电话号码|发送内容|发送时间|发送状态", "王|13800000001|您好，",
                                "欢迎|2026-12-15 09:00:00|已发送", "|13800000002|=1+1|2026-12-15 10:00:00|等待发送"}));
  EXPECT_EQ(w.liveList()->currentIndex().row(), 1);  // the last row, as after walking the list

  // A second export within the same second keeps the first file.
  const QString again = w.exportList();
  // Both names carry the same stamp, so the second export has to find another one; the check below
  // proves the first file was not overwritten.
  EXPECT_NE(again, live);
  EXPECT_EQ(readXlsx(live), cells);

  // The query page before any search: the title row alone.
  w.pages()->setCurrentIndex(2);
  const QString query = w.exportList();
  EXPECT_TRUE(QFileInfo(query).fileName().startsWith("DBGrid3-"));
  EXPECT_EQ(readXlsx(query), (QStringList{"DBGrid3", "对象姓名|电话号码|对象类型|发送内容|发送时间|发送状态"}));
  qunsetenv("PARLOUR_EXPORT_DIR");
}

TEST(DeskExport, LargeListReportsProgress) {
  TempParlour p;
  sms::SheetData sheet{QStringLiteral("DBGrid3"), {"a", "b"}, {}};
  for (int i = 0; i < 2000; ++i) sheet.rows << QStringList{QString::number(i), QStringLiteral("行%1").arg(i)};
  QList<int> steps;
  sms::writeXlsx(p.path("big.xlsx"), sheet, [&](int done, int) { steps << done; });
  // One call after every 500 rows and one more when the file is finished, which is why 2000 comes
  // twice.
  EXPECT_EQ(steps, (QList<int>{500, 1000, 1500, 2000, 2000}));
  const QStringList cells = readXlsx(p.path("big.xlsx"));
  // Sheet name, title row and 2000 data rows.
  ASSERT_EQ(cells.size(), 2002);
  EXPECT_EQ(cells.last(), "1999|行1999");
}

TEST(DeskExport, AMessageLongerThanACellIsCutAndTheOtherRowsKept) {
  TempParlour p;
  qputenv("PARLOUR_EXPORT_DIR", p.path("exports").toUtf8());
  store::IniFile ini(p.path("connect.ini"));
  sms::HttpSmsGateway gw({QStringLiteral("127.0.0.1"), closedPort()});
  ScriptedOperator op;
  textpost::Tfmmain w(*p.db, p.clock, ini, sms::SmsSettings{}, gw, op);
  ScriptedOperator& boxes = op;
  // Characters outside the basic plane count once each, as in the spreadsheet.
  const QString longText = QString(40000, QChar(0x957F)) + QString::fromUcs4(U"\U0001F600", 1);
  // The long text is 40000 characters of the basic plane and one outside it, which a QString holds
  // as two units: 40002 units but 40001 characters.
  p.db->exec(
      "insert into sms_mess (fname, fphone, fmess, fstate, fdatetime) values "
      "('甲', '13800000001', ?, '已发送', '2026-12-15 09:00:00'), "
      "('乙', '13800000002', '短', '已发送', '2026-12-15 10:00:00')",
      {longText});
  w.service().refreshStatus();
  const QString file = w.exportList();
  ASSERT_FALSE(file.isEmpty());
  const QStringList cells = readXlsx(file);
  ASSERT_EQ(cells.size(), 4);
  // The cut keeps the first 32767 characters, all of them from the plain run; the last character
  // of the text is dropped with the rest.
  EXPECT_EQ(cells[2], "甲|13800000001|" + QString(sms::kMaxCellChars, QChar(0x957F)) + "|2026-12-15 09:00:00|已发送");
  EXPECT_EQ(cells[3], "乙|13800000002|短|2026-12-15 10:00:00|已发送");
  // The message counts cells, not lost characters, and appears once for the export. Only one of
  // the two rows has a cell that is too long.
  EXPECT_EQ(boxes.seen, QStringList{"系统提示|有 1 个单元格超过 32767 个字符，导出时已截断；其余内容完整导出。"});

  // The command line says so in its result line.
  ini.write("connectstring", p.connectString());
  // The child opens the same database through connect.ini. It is given both dates because the rows
  // bear a fixed day and not the day of the run.
  QProcess t;
  t.start(TEXTPOST, {"--config", ini.path(), "--export", "live", p.path("cli.xlsx"), "--from", "2026-12-15", "--to",
                     "2026-12-15"});
  ASSERT_TRUE(t.waitForFinished(30000));
  EXPECT_EQ(t.exitCode(), 0) << t.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(t.readAllStandardOutput()).trimmed(),
            "exported 2 row(s) to " + p.path("cli.xlsx") +
                " (sheet DBGrid1); 1 cell(s) longer than 32767 characters cut to fit");
  // value() gives an empty string if the list is short, so a missing row fails the check instead
  // of ending the program.
  EXPECT_EQ(readXlsx(p.path("cli.xlsx")).value(3), "乙|13800000002|短|2026-12-15 10:00:00|已发送");
  qunsetenv("PARLOUR_EXPORT_DIR");
}

// Exports hold phones and codes: the file is its owner's alone, and so is a folder the export makes.
TEST(DeskExport, FilesAndTheirFolderAreTheOwnersAlone) {
  TempParlour p;
  // Neither of the two levels exists yet, so the export has to make the folder whose mode is
  // checked below.
  const QString folder = p.path("private/exports");
  qputenv("PARLOUR_EXPORT_DIR", folder.toUtf8());
  const QString file = sms::exportPath(QStringLiteral("DBGrid1"), QDateTime(QDate(2026, 12, 15), QTime(14, 0)));
  // exportPath() has already put the folder into the path and writeXlsx() is given that path, so
  // the variable is no longer needed.
  qunsetenv("PARLOUR_EXPORT_DIR");
  sms::writeXlsx(file, sms::SheetData{QStringLiteral("DBGrid1"), {"电话号码"}, {{"13800000001"}}});
  // Keeps the nine permission bits. st starts zeroed, so a path that cannot be read gives 0 and
  // fails both comparisons.
  auto mode = [](const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
  };
  // Compared for equality, so a single bit for group or others fails. The folder needs the execute
  // bit for its owner to enter it; the file does not.
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(file), 0600u);
  EXPECT_EQ(readXlsx(file), (QStringList{"DBGrid1", "电话号码", "13800000001"}));
}

// Saved, then handed to the desktop's spreadsheet program: when there is none the box says both
// where the file was saved and that it could not be opened; when it opens, no box.
TEST(DeskExport, WithoutASpreadsheetProgramTheBoxSaysSavedAndCannotOpen) {
  for (const bool opens : {false, true}) {
    SCOPED_TRACE(opens);
    TempParlour p;
    qputenv("PARLOUR_EXPORT_DIR", p.path("exports").toUtf8());
    store::IniFile ini(p.path("connect.ini"));
    sms::HttpSmsGateway gw({QStringLiteral("127.0.0.1"), closedPort()});
    ScriptedOperator op;
    textpost::Tfmmain w(*p.db, p.clock, ini, sms::SmsSettings{}, gw, op);
    QString handed;
    w.setFileOpener([&](const QString& path) {
      handed = path;
      return opens;
    });
    w.show();
    QTest::mouseClick(w.button("导出"), Qt::LeftButton);
    qunsetenv("PARLOUR_EXPORT_DIR");
    ASSERT_FALSE(handed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(handed));
    if (opens) {
      EXPECT_TRUE(op.seen.isEmpty()) << op.seen.join("/").toStdString();
      continue;
    }
    ASSERT_EQ(op.seen.size(), 1);
    EXPECT_TRUE(op.seen[0].contains("已保存：" + handed)) << op.seen[0].toStdString();
    EXPECT_TRUE(op.seen[0].contains("无法打开 " + handed)) << op.seen[0].toStdString();
  }
}
