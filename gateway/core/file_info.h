#pragma once
#include <QDateTime>
#include <QString>

namespace gateway {

// The zero date-time a missing file reads as (30 December 1899).
QDateTime zeroDateTime();

enum class FileTimeKind { Creation = 0, LastWrite = 1, LastAccess = 2 };

// Local time of the file, at two-second resolution (an odd second is dropped); the zero date-time
// when the file is not found. Where the file system keeps no creation time, the status-change time
// stands in for it.
QDateTime fileTime(const QString& path, FileTimeKind kind);

// The file's version "major.minor.release.build", read from the version stamp compiled into it
// (kVersionStampPrefix followed by four dot-separated numbers); "" when it has none, "-1" when the
// file cannot be read.
QString versionText(const QString& path);

inline constexpr char kVersionStampPrefix[] = "PARLOUR-FILEVERSION:";

}  // namespace gateway
