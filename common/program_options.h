#pragma once

namespace common {

// The options every program answers before it makes its application object, so they work
// without a display or a database: "--help" prints usage on standard output, "--version" the
// program's name and the build's version; the result is then the exit code 0. Returns -1 when
// neither was given.
int answerHelpOrVersion(int argc, char** argv, const char* program, const char* usage);

// A window needs a display. When the platform Qt would choose has none (no DISPLAY or
// WAYLAND_DISPLAY, and QT_QPA_PLATFORM not naming a platform of its own such as offscreen),
// prints one line naming --headless on standard error and returns false, instead of letting Qt
// abort in its platform plugin.
bool displayAvailable(const char* program);

}  // namespace common
