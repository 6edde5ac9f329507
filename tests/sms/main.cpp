#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

// Windows are driven offscreen; the gateway stand-in and textpost run as their own processes.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Textpost seals a plain smspwd at start: with a key of the test run, not of the machine.
  QTemporaryDir keys;
  if (qEnvironmentVariableIsEmpty("PARLOUR_KEY_FILE"))
    qputenv("PARLOUR_KEY_FILE", QFile::encodeName(keys.filePath("machine.key")));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
