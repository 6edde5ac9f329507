#!/usr/bin/env bash
# Every program's command line as a user meets it, with the real binaries and no display:
# --help and --version answer at once, an unknown option is refused with usage, and a window
# asked for without a display ends with one line that names --headless.
#   command_line_test.sh BIN_DIR VERSION
set -uo pipefail
bin=$1 version=$2
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# No display, no platform chosen: what a server's shell gives.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# program | arguments | exit code | pattern on stdout | pattern on stderr
cases=(
  "roomlink|--help|0|^usage: roomlink .*--headless|^$"
  "roomlink|--version|0|^roomlink $version\$|^$"
  "roomlink|--bogus|2|^$|^usage: roomlink"
  "roomlink||1|^$|^roomlink: no display .*--headless"
  "roomlink|--config $tmp/none.ini --clock notatime|1|^$|^roomlink: no display .*--headless"
  "roomlink|--headless --menu-download|2|^$|^usage: roomlink"
  "roomlink|--check-config --config $tmp/none.ini|1|^connect.ini: .*none.ini \\(missing\\)|^$"
  "roomlink|--status --headless|2|^$|^usage: roomlink"
  "textpost|--help|0|^usage: textpost .*--headless|^$"
  "textpost|--version|0|^textpost $version\$|^$"
  "textpost|--bogus|2|^$|^usage: textpost"
  "textpost||1|^$|^textpost: no display .*--headless"
  "textpost|--check-config --config $tmp/none.ini|1|^connect.ini: .*none.ini \\(missing\\)|^$"
  "textpost|--status --check-config|2|^$|^usage: textpost"
  "parlour-db|--help|0|^usage: parlour-db init|^$"
  "parlour-db|--version|0|^parlour-db $version\$|^$"
  "parlour-db|--bogus|2|^$|^usage: parlour-db"
  "roomterm|--help|0|^usage: roomterm|^$"
  "roomterm|--version|0|^roomterm $version\$|^$"
  "roomterm|--bogus|2|^$|usage: roomterm"
  "smsgate-sim|--help|0|^usage: smsgate-sim|^$"
  "smsgate-sim|--version|0|^smsgate-sim $version\$|^$"
  "smsgate-sim|--bogus|2|^$|^usage: smsgate-sim"
)
for c in "${cases[@]}"; do
  IFS='|' read -r prog args want out err <<<"$c"
  # shellcheck disable=SC2086
  timeout 20 "$bin/$prog" $args >"$tmp/out" 2>"$tmp/err"
  rc=$?
  first_out=$(head -n1 "$tmp/out"); first_err=$(head -n1 "$tmp/err")
  if [ "$rc" != "$want" ] || ! grep -Eq "$out" <<<"$first_out" || ! grep -Eq "$err" <<<"$first_err"; then
    echo "FAIL: $prog $args: exit $rc (want $want)"
    echo "  stdout: $first_out"
    echo "  stderr: $first_err"
    fail=1
  else
    echo "ok: $prog $args -> $rc"
  fi
done
# A platform that needs no display passes the check: the start then stops at the next step (here a
# clock that is no time), not at the display.
QT_QPA_PLATFORM=offscreen timeout 20 "$bin/roomlink" --config "$tmp/none.ini" --clock notatime >"$tmp/out" 2>"$tmp/err"
rc=$?
if [ "$rc" != 2 ] || grep -q 'no display' "$tmp/err"; then
  echo "FAIL: offscreen roomlink: exit $rc: $(head -n1 "$tmp/err")"; fail=1
else
  echo "ok: offscreen roomlink passes the display check"
fi
exit $fail
