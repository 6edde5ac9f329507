#pragma once
#include <QString>
#include <QStringList>

namespace store {
class Db;
}

// parlour-db sqlserver-apply: the SQL Server script run through the programs' own connection
// (connect.ini's connectstring, ODBC and FreeTDS), so no Windows tool is needed.
// The script's batches, split at the lines that hold only "go" (as sqlcmd splits them).
QStringList scriptBatches(const QString& script);
// Runs the batches in order and stops at the first that fails. Throws std::runtime_error naming
// the batch (its number and its text) and the server's message. Returns the batches run.
int applyBatches(store::Db& db, const QStringList& batches);
