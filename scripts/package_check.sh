#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine, runs Roomlink from the installed files
# the way its unit does, and purges it again. Needs root. Cleans up after itself, also on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "package_check: run as root (it installs and purges the package)" >&2; exit 1; }
if dpkg-query -W -f='${Status}' parlour 2>/dev/null | grep -q 'ok installed'; then
  echo "package_check: the package parlour is installed on this machine; it is not touched" >&2
  exit 1
fi
bash scripts/deps.sh
dir=build

# The package installs under /usr; the build tree's own prefix is put back afterwards.
old_prefix=$(sed -n "s/^CMAKE_INSTALL_PREFIX:PATH=//p" "$dir/CMakeCache.txt" 2>/dev/null || true)
work=$(mktemp -d)
installed=
rl=
user_before=$(getent passwd parlour >/dev/null && echo yes || echo no)
lib_before=$([ -e /var/lib/parlour ] && echo yes || echo no)
cleanup() {
  local rc=$?
  if [ -n "$rl" ]; then kill "$rl" 2>/dev/null || true; wait "$rl" 2>/dev/null || true; fi
  if [ -n "$installed" ] && dpkg-query -W parlour >/dev/null 2>&1; then dpkg --purge parlour >/dev/null 2>&1 || true; fi
  # What the package leaves by design (the database, the account) goes too when it made them here.
  [ "$lib_before" = no ] && rm -rf /var/lib/parlour
  [ "$user_before" = no ] && getent passwd parlour >/dev/null && userdel parlour 2>/dev/null || true
  cmake -S . -B "$dir" -DCMAKE_INSTALL_PREFIX="${old_prefix:-/usr/local}" >/dev/null 2>&1 || true
  rm -rf "$work"
  [ $rc = 0 ] && echo "package check passed" || echo "package check FAILED (exit $rc)" >&2
}
trap cleanup EXIT
fail() { echo "package_check: $*" >&2; exit 1; }

echo "== building the package"
cmake -S . -B "$dir" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
targets=(roomlink textpost parlour-db roomterm smsgate-sim parlour_share_files)
bash scripts/build.sh "${targets[@]}" >/dev/null
(cd "$dir" && rm -f parlour_*.deb && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$dir"/parlour_*.deb)
echo "$deb"
dpkg-deb --field "$deb"
echo "== contents"
dpkg-deb --contents "$deb" | awk '{print $1, $2, $NF}'
for f in ./usr/bin/roomlink ./usr/bin/textpost ./usr/bin/parlour-db ./usr/bin/roomterm ./usr/bin/smsgate-sim \
  ./usr/share/parlour/connect.ini ./usr/share/parlour/parlour.sql ./usr/share/parlour/parlour-replace-views.sql \
  ./usr/lib/systemd/system/roomlink.service ./usr/lib/systemd/system/textpost.service \
  ./usr/share/applications/roomlink.desktop ./usr/share/applications/textpost.desktop \
  ./usr/share/icons/hicolor/scalable/apps/roomlink.svg ./usr/share/icons/hicolor/scalable/apps/textpost.svg \
  ./etc/parlour/connect.ini; do
  dpkg-deb --contents "$deb" | awk '{print $NF}' | grep -qx "$f" || fail "$f is not in the package"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/parlour/connect.ini || fail "connect.ini is no conffile"

echo "== dpkg -i"
installed=yes
dpkg -i "$deb"
for p in roomlink textpost parlour-db roomterm smsgate-sim; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "/usr/bin/$p" --version) || fail "$p --version failed"
  echo "$out"
done
getent passwd parlour >/dev/null || fail "no user parlour"
[ "$(stat -c %U /etc/parlour/connect.ini)" = parlour ] || fail "/etc/parlour/connect.ini is not the service's"
[ -s /var/lib/parlour/parlour.db ] || fail "no database in /var/lib/parlour"
[ "$(sqlite3 /var/lib/parlour/parlour.db "select count(*) from sqlite_master where name = 'zy_room'")" = 1 ] ||
  fail "the database has no schema"
if command -v systemd-analyze >/dev/null; then
  echo "== systemd-analyze verify"
  systemd-analyze verify /usr/lib/systemd/system/roomlink.service /usr/lib/systemd/system/textpost.service
fi

echo "== Roomlink from the installed files, as its unit starts it"
exec_start=$(sed -n 's/^ExecStart=//p' /usr/lib/systemd/system/roomlink.service)
key=$(sed -n 's/^Environment=PARLOUR_KEY_FILE=//p' /usr/lib/systemd/system/roomlink.service)
echo "runuser -u parlour -- $exec_start"
# shellcheck disable=SC2086
runuser -u parlour -- env PARLOUR_KEY_FILE="$key" $exec_start >"$work/roomlink.out" 2>&1 &
rl=$!
for _ in $(seq 100); do grep -q '数据采集已开启' "$work/roomlink.out" && break; kill -0 "$rl" 2>/dev/null || break; sleep 0.1; done
cat "$work/roomlink.out"
grep -q '数据采集已开启' "$work/roomlink.out" || fail "Roomlink did not start collecting"
reply=$(/usr/bin/roomterm --timeout 3000 '101#0#12#0#') || fail "no reply from the installed Roomlink"
echo "roomterm 101#0#12#0# -> $reply"
case "$reply" in 101#0#12#0#f0#*) ;; *) fail "unexpected reply";; esac
[ "$(sqlite3 /var/lib/parlour/parlour.db 'select count(*) from zy_cmdata')" -ge 1 ] || fail "the exchange was not recorded"
kill "$rl"; wait "$rl" 2>/dev/null || true; rl=

echo "== dpkg --remove keeps the configuration and the database"
dpkg --remove parlour
[ ! -e /usr/bin/roomlink ] || fail "/usr/bin/roomlink is still there after remove"
[ -f /etc/parlour/connect.ini ] || fail "remove took /etc/parlour/connect.ini"
[ -f /var/lib/parlour/parlour.db ] || fail "remove took the database"
echo "== dpkg --purge removes the configuration, keeps the database"
dpkg --purge parlour
installed=
for gone in /usr/bin/roomlink /usr/bin/textpost /usr/bin/parlour-db /usr/share/parlour /etc/parlour \
  /usr/lib/systemd/system/roomlink.service /usr/lib/systemd/system/textpost.service /usr/share/applications/roomlink.desktop; do
  [ ! -e "$gone" ] || fail "$gone is still there after purge"
done
[ -f /var/lib/parlour/parlour.db ] || fail "purge took the database"
