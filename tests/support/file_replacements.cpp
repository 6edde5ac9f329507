#include "tests/support/file_replacements.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

FileReplacements::FileReplacements(const QString& file) : name_(QFileInfo(file).fileName()) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  // IN_CREATE too: each replacement's temporary file sits between two renames, which inotify
  // would otherwise merge into one event.
  const auto folder = QFile::encodeName(QFileInfo(file).absolutePath());
  if (inotify_add_watch(fd_, folder.constData(), IN_MOVED_TO | IN_CREATE) < 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FileReplacements::~FileReplacements() {
  if (fd_ >= 0) ::close(fd_);
}

int FileReplacements::count() {
  if (fd_ < 0) return -1;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((e->mask & IN_MOVED_TO) && e->len > 0 && QFile::decodeName(e->name) == name_) ++seen_;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  return seen_;
}
