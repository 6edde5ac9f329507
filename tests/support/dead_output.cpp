#include "tests/support/dead_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

bool startWithDeadStandardOutput(QProcess& p, const QString& program, const QStringList& args) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  ::close(ends[0]);  // nobody will ever read
  p.setChildProcessModifier([w = ends[1]] {
    ::dup2(w, STDOUT_FILENO);
    std::signal(SIGPIPE, SIG_DFL);
  });
  p.start(program, args);
  const bool started = p.waitForStarted();
  ::close(ends[1]);
  return started;
}
