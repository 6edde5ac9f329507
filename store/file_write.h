#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace store {

// The one way the programs write a file (connect.ini, the send journal, message.txt, exports, the
// machine key): a temporary file in the same folder, every write checked, flushed and synced, then
// renamed over the old file. On any failure the temporary file is removed, the old file stays as
// it was, and std::runtime_error says why. A full disk therefore never leaves an empty or half file.
namespace file_write {

struct Options {
  // Mode of a new file. An existing file keeps its mode (and, for root, its owner) unless
  // keepMode is false.
  mode_t mode = 0644;
  bool keepMode = true;
  // Fail when the file exists instead of replacing it (two programs making the same key file).
  bool mustBeNew = false;
  // When the folder takes no new file but the file itself is writable, write it in place: the
  // room for the new content is reserved before a byte of the old one is touched.
  bool inPlaceWhenFolderRefuses = false;
};

// Thrown when mustBeNew finds the file already there.
class Exists : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void replace(const QString& path, const QByteArray& content, const Options& options = {});

// For writers that want a file name (libxlsxwriter): produce writes the whole file at the
// temporary path it gets and throws on failure; the result is synced and renamed like content.
void replaceWith(const QString& path, const std::function<void(const QString& tempPath)>& produce,
                 const Options& options = {});

}  // namespace file_write

}  // namespace store
