#pragma once
#include <QString>
#include <QStringList>

#include "sms/desk/progress.h"

namespace store {
class Db;
}  // namespace store

namespace sms {

struct ImportResult {
  int lines = 0;        // lines looked at
  int queued = 0;       // rows inserted
  int wrongLength = 0;  // not 11 bytes
  int duplicates = 0;   // this phone already has this text in sms_mess
};

// The lines of a pasted or read column: split at CR LF, LF or CR; nothing trimmed. A final line
// break does not make an empty last line.
QStringList splitLines(const QString& text);

// A numbers file as text, for the command line and the dialog alike: UTF-8 when it starts with a
// byte-order mark (dropped) or is valid UTF-8 with characters beyond ASCII, else GBK like every
// file of the parlour. Throws common::FileError when it cannot be read, common::OperatorError naming
// the line when it holds a NUL byte (a number would be stored cut short at it).
QString readNumbersFile(const QString& path);

// Queues `text` on the marketing product for every line of `numbers` that is 11 bytes long and
// has not had this text before (in any state). Does nothing when either is empty. Rows go in one
// transaction per batch; `progress` runs after each commit.
ImportResult importNumbers(store::Db& db, const QString& numbers, const QString& text, const Progress& progress = {},
                           int batchRows = kBatchRows);

}  // namespace sms
