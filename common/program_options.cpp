/*
 * Settles what must be known before an application object exists: whether the run ends at a help
 * or version option, and whether a window could open.
 */
#include "common/program_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "parlour_version.h"

namespace common {

int answerHelpOrVersion(int argc, char** argv, const char* program, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      std::fputc('\n', stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", program, PARLOUR_VERSION);
      return 0;
    }
  }
  return -1;
}

namespace {

// A variable set to the empty string counts as unset.
bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

bool displayAvailable(const char* program) {
  // QT_QPA_PLATFORM may list fall-backs ("wayland;xcb") and carry options after a colon.
  const char* env = std::getenv("QT_QPA_PLATFORM");
  std::string platforms = env ? env : "";
  bool needsDisplay = platforms.empty();
  std::size_t start = 0;
  // The first non-empty name decides. "offscreen:a=b;xcb" is cut to "offscreen" and returns true;
  // "xcb;offscreen" ends the loop at xcb and goes on to the display variables.
  while (!needsDisplay && start <= platforms.size()) {
    std::size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    std::string name = platforms.substr(start, end - start);
    name = name.substr(0, name.find(':'));
    if (name == "xcb" || name.rfind("wayland", 0) == 0) {
      needsDisplay = true;
    } else if (!name.empty()) {
      return true;  // offscreen, minimal, vnc, eglfs, linuxfb...: no desktop needed
    }
    // After the last name end equals the size, so start passes it and the loop stops.
    start = end + 1;
  }
  if (set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
  std::fprintf(stderr,
               "%s: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
               "on a server start it with --headless\n",
               program);
  return false;
}

}  // namespace common
