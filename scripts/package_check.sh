#!/usr/bin/env bash
# Builds the Debian package (and the previous release's, to upgrade from), then runs one table of
# cases on this machine the way an installer and the staff meet the package: refused prefix,
# lintian, fresh install, --status and --check-config, a group member opening both programs, a
# stale lock, a backup under writes, a pre-existing root-owned key, an unattended upgrade from
# the previous release with a connect.ini the programs changed and an older schema, removal and
# purge. No systemd runs here: the programs are started the way their units start them.
# Needs root. Cleans up after itself, also on failure.
#   package_check.sh            (PARLOUR_PREV_RELEASE=COMMIT names the release to upgrade from)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "package_check: run as root (it installs and purges the package)" >&2; exit 1; }
if dpkg-query -W -f='${Status}' parlour 2>/dev/null | grep -q 'ok installed'; then
  echo "package_check: the package parlour is installed on this machine; it is not touched" >&2
  exit 1
fi
prev_release=${PARLOUR_PREV_RELEASE:-5a48222}
# A shallow clone (some CI set-ups) lacks the release: its history is fetched once.
git cat-file -e "$prev_release^{commit}" 2>/dev/null || git fetch --quiet --unshallow 2>/dev/null || true
git cat-file -e "$prev_release^{commit}" 2>/dev/null ||
  { echo "package_check: the previous release $prev_release is not in this clone (git fetch --unshallow)" >&2; exit 1; }
bash scripts/deps.sh
# lintian checks the package and systemd-analyze its units (systemd need not run); only this
# script needs them.
for p in lintian systemd; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    echo "installing $p"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
  fi
done
dir=build
staff=parlour-staff-check
cfg=/etc/parlour/connect.ini
db=/var/lib/parlour/parlour.db

old_prefix=$(sed -n "s/^CMAKE_INSTALL_PREFIX:PATH=//p" "$dir/CMakeCache.txt" 2>/dev/null || true)
work=$(mktemp -d)
chmod 755 "$work"
pids=()
user_before=$(getent passwd parlour >/dev/null && echo yes || echo no)
lib_before=$([ -e /var/lib/parlour ] && echo yes || echo no)
cleanup() {
  local rc=$?
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  if dpkg-query -W -f='${Status}' parlour 2>/dev/null | grep -q installed; then dpkg --purge parlour >/dev/null 2>&1 || true; fi
  # What the package leaves by design (the database, the account) goes too when it made them here.
  [ "$lib_before" = no ] && rm -rf /var/lib/parlour
  getent passwd "$staff" >/dev/null && userdel -r "$staff" 2>/dev/null || true
  [ "$user_before" = no ] && getent passwd parlour >/dev/null && userdel parlour 2>/dev/null || true
  [ "$user_before" = no ] && getent group parlour >/dev/null && groupdel parlour 2>/dev/null || true
  cmake -S . -B "$dir" -DCMAKE_INSTALL_PREFIX="${old_prefix:-/usr/local}" >/dev/null 2>&1 || true
  rm -rf "$work"
  [ $rc = 0 ] && echo "package check passed" || echo "package check FAILED (exit $rc)" >&2
}
trap cleanup EXIT
fail() { echo "package_check: $*" >&2; exit 1; }
# The case's finding for the closing table.
showed() { printf '%s\n' "$*" >>"$work/showed"; }

# Starts a program in the background as USER, the way its unit does; its output in $work/NAME.out.
# setpriv execs (unlike runuser, which stays as the parent), so the pid is the program's own.
start_as() {
  local user=$1 name=$2 home; shift 2
  home=$(getent passwd "$user" | cut -d: -f6)
  setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" USER="$user" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    "$@" >"$work/$name.out" 2>&1 &
  pids+=($!)
  last_pid=$!
}
stop_pid() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
wait_for() {  # FILE PATTERN PID [SECONDS]
  for _ in $(seq $((${4:-10} * 10))); do
    grep -q "$2" "$1" && return 0
    kill -0 "$3" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$2" "$1"
}
set_key() {  # KEY VALUE: as an installer edits connect.ini (the file has one section)
  if grep -q "^$1=" "$cfg"; then sed -i "s|^$1=.*|$1=$2|" "$cfg"; else printf '%s=%s\r\n' "$1" "$2" >>"$cfg"; fi
}
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# MemoryDenyWriteExecute= of the units, without systemd: the kernel's PR_SET_MDWE (Linux 6.3,
# kept across exec) before the program starts. Qt must run without writable code (no QML JIT).
cat >"$work/mdwe" <<'EOF2'
#!/usr/bin/python3
import ctypes, os, sys
if ctypes.CDLL(None, use_errno=True).prctl(65, 1, 0, 0, 0) != 0:  # PR_SET_MDWE, REFUSE_EXEC_GAIN
    print("mdwe: no PR_SET_MDWE here (%s)" % os.strerror(ctypes.get_errno()), file=sys.stderr)
os.execv(sys.argv[1], sys.argv[1:])
EOF2
chmod 755 "$work/mdwe"
roomlink_up() {  # starts Roomlink as the service account, as its unit does, and waits until it collects
  start_as parlour roomlink "$work/mdwe" /usr/bin/roomlink --headless --config "$cfg"
  rl=$last_pid
  wait_for "$work/roomlink.out" '数据采集已开启' "$rl" || { cat "$work/roomlink.out"; fail "Roomlink did not start collecting"; }
}
install_deb() { apt-get install -y -q "$@" </dev/null >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install $* failed"; }; }

# ---- the cases ---------------------------------------------------------------------------------

case_prefix_refused() {
  # The tree as build.sh configures it (/usr/local): cpack refuses instead of packaging /usr/local.
  cmake -S . -B "$dir" -DCMAKE_INSTALL_PREFIX=/usr/local >/dev/null
  if (cd "$dir" && cpack -G DEB >"$work/cpack-local.log" 2>&1); then fail "cpack made a package from a /usr/local tree"; fi
  grep -q 'installs under /usr' "$work/cpack-local.log" || { cat "$work/cpack-local.log"; fail "no clear refusal"; }
  showed "cpack in a /usr/local tree: $(grep -o 'the parlour package installs under /usr[^:]*' "$work/cpack-local.log" | head -1)"
}

build_packages() {
  echo "== building the package"
  cmake -S . -B "$dir" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  local targets=(roomlink textpost parlour-db roomterm smsgate-sim parlour_share_files parlour_docs)
  bash scripts/build.sh "${targets[@]}" >/dev/null
  (cd "$dir" && rm -f parlour_*.deb && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
  deb=$(ls "$dir"/parlour_*.deb)
  cp "$deb" "$work/new.deb"
  dpkg-deb --field "$work/new.deb"
  echo "== building the previous release ($prev_release)"
  mkdir "$work/prev"
  git archive "$prev_release" | tar -x -C "$work/prev"
  (cd "$work/prev" && cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    bash scripts/build.sh roomlink textpost parlour-db roomterm smsgate-sim parlour_share_files >/dev/null 2>"$work/prev-build.log" &&
    cd build && cpack -G DEB >"$work/prev-cpack.log" 2>&1) || { tail -20 "$work/prev-build.log" "$work/prev-cpack.log"; fail "the previous release did not build"; }
  cp "$work"/prev/build/parlour_*.deb "$work/prev.deb"
  rm -rf "$work/prev"
  [ "$(dpkg-deb --field "$work/prev.deb" Version)" != "$(dpkg-deb --field "$work/new.deb" Version)" ] ||
    fail "the previous release has the same version"
}

case_lintian() {
  # Every error and warning fails, but the GBK template (connect.ini is GBK by design).
  lintian --tag-display-limit 0 --suppress-tags national-encoding "$work/new.deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  if grep -E '^(E|W): ' "$work/lintian.log"; then fail "lintian reports errors or warnings"; fi
  lintian --tag-display-limit 0 "$work/new.deb" 2>/dev/null | grep -E '^[EW]: ' | grep -v 'national-encoding \[usr/share/parlour/connect.ini\]' &&
    fail "national-encoding on another file"
  showed "lintian: no error or warning (national-encoding on usr/share/parlour/connect.ini only, GBK by design)"
}

case_fresh_install() {
  dpkg-deb --ctrl-tarfile "$work/new.deb" | tar -t | grep -q conffiles && fail "the package has conffiles"
  dpkg-deb --field "$work/new.deb" Depends | grep -q util-linux && fail "Depends on util-linux (essential)"
  dpkg-deb --field "$work/new.deb" Recommends | grep -q 'fonts-noto-cjk | fonts-wqy-microhei' || fail "no CJK font recommended"
  dpkg-deb --contents "$work/new.deb" | awk '{print $NF}' | grep -q '^\./usr/local' && fail "files under /usr/local"
  for f in ./usr/bin/roomlink ./usr/bin/textpost ./usr/bin/parlour-db ./usr/share/parlour/connect.ini \
    ./usr/share/man/man1/roomlink.1.gz ./usr/share/man/man1/textpost.1.gz ./usr/share/doc/parlour/copyright \
    ./usr/share/doc/parlour/changelog.gz ./usr/lib/systemd/system/roomlink.service; do
    dpkg-deb --contents "$work/new.deb" | awk '{print $NF}' | grep -qx "$f" || fail "$f is not in the package"
  done
  install_deb "$work/new.deb"
  getent passwd parlour >/dev/null || fail "no user parlour"
  local want
  for want in "/etc/parlour 2770" "/var/lib/parlour 2770" "$cfg 660" "/etc/parlour/machine.key 640" "$db 660"; do
    set -- $want
    [ "$(stat -c '%a %U %G' "$1")" = "$2 parlour parlour" ] || fail "$1 is $(stat -c '%a %U %G' "$1"), not $2 parlour parlour"
  done
  [ "$(stat -c %s /etc/parlour/machine.key)" = 32 ] || fail "the key is not 32 bytes"
  cmp -s "$cfg" /usr/share/parlour/connect.ini || fail "connect.ini is not the template"
  [ "$(sqlite3 "$db" "select count(*) from sqlite_master where name in ('zy_room', 'zy_shiftswap', 'zy_yzcw')")" = 3 ] ||
    fail "the database has no schema"
  grep -q '^Type=notify' /usr/lib/systemd/system/roomlink.service || fail "roomlink.service is not Type=notify"
  # The manual pages named in Documentation= are looked up where man is installed.
  systemd-analyze verify --man="$(command -v man >/dev/null && echo yes || echo no)" \
    /usr/lib/systemd/system/roomlink.service /usr/lib/systemd/system/textpost.service
  local u score scores=
  for u in roomlink textpost; do
    score=$(systemd-analyze security --offline=yes "/usr/lib/systemd/system/$u.service" 2>/dev/null |
      sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
    awk -v s="$score" 'BEGIN { exit !(s != "" && s <= 2.5) }' || fail "$u.service is rated ${score:-?} (at most 2.5)"
    scores+="$u $score "
  done
  set_key gatewayport "$port"
  roomlink_up
  reply=$(/usr/bin/roomterm --gateway "127.0.0.1:$port" --timeout 3000 '101#0#12#0#') || fail "no reply from the installed Roomlink"
  case "$reply" in 101#0#12#0#f0#*) ;; *) fail "unexpected reply $reply" ;; esac
  grep -q 'mdwe: no PR_SET_MDWE' "$work/roomlink.out" && scores+="(Roomlink ran without MDWE: not in this kernel) " || scores+="(Roomlink ran under MDWE) "
  showed "fresh install: folders 2770, connect.ini and database 0660, key 0640 (all parlour:parlour), no conffile; units rated ${scores:-?}; reply ${reply:0:30}..."
}

case_status_and_check_config() {
  local out
  out=$(runuser -u parlour -- /usr/bin/roomlink --status --config "$cfg") || fail "roomlink --status while it collects: $out"
  grep -q "^collecting on $port, [0-9,]* datagrams today" <<<"$out" || fail "roomlink --status said: $out"
  local shown_rl=$out
  runuser -u parlour -- /usr/bin/roomlink --check-config --config "$cfg" >"$work/check.out" || { cat "$work/check.out"; fail "roomlink --check-config found problems"; }
  grep -q "gatewayport=$port" "$work/check.out" || fail "--check-config does not show gatewayport"
  stop_pid "$rl"
  if out=$(runuser -u parlour -- /usr/bin/roomlink --status --config "$cfg" 2>&1); then fail "roomlink --status healthy with no Roomlink"; fi
  grep -q "not collecting" <<<"$out" || fail "roomlink --status said: $out"
  # The template sets no SMS account: Textpost's check names what is missing, and no copy runs.
  if runuser -u parlour -- /usr/bin/textpost --check-config --config "$cfg" >"$work/check.out"; then fail "textpost --check-config found nothing"; fi
  grep -q '短信网关用户名未设置' "$work/check.out" || { cat "$work/check.out"; fail "textpost --check-config does not name smsuser"; }
  if out=$(runuser -u parlour -- /usr/bin/textpost --status --config "$cfg" 2>&1); then fail "textpost --status healthy with no Textpost"; fi
  grep -q '^not running' <<<"$out" || fail "textpost --status said: $out"
  # A connect.ini saved as UTF-8 is named at start-up and by the check, with the key.
  cp "$cfg" "$work/cfg.saved"
  set_key smsqm '【朔岚足浴】'
  if runuser -u parlour -- /usr/bin/textpost --check-config --config "$cfg" >"$work/check.out"; then fail "UTF-8 smsqm not found"; fi
  grep -q 'smsqm looks garbled' "$work/check.out" || { cat "$work/check.out"; fail "UTF-8 smsqm not named"; }
  cat "$work/cfg.saved" >"$cfg"
  showed "--status: '$shown_rl' (exit 0), then '$out' (exit 1); --check-config: roomlink 0, textpost 1 naming smsuser, a UTF-8 smsqm named"
}

case_group_member_opens_both() {
  useradd --create-home --groups parlour --shell /bin/sh "$staff"
  # The parlour's SMS account, here the stand-in gateway.
  /usr/bin/smsgate-sim --port 0 --log "$work/sms.log" >"$work/smsgate.out" 2>&1 &
  local sim=$!
  pids+=("$sim")
  wait_for "$work/smsgate.out" 'listening on' "$sim" || fail "smsgate-sim did not start"
  local sim_port
  sim_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/smsgate.out")
  set_key smshost 127.0.0.1; set_key smsport "$sim_port"; set_key smsuser shuolan; set_key smspwd secret
  set_key smsid 676766; set_key fautosend 1
  printf 'smsqm=%s\r\n' "$(printf '【店】' | iconv -f UTF-8 -t GBK)" >>"$cfg"
  # Both windows, as the member opens them from the menu; the lock is the member's to make.
  rm -f /var/lib/parlour/textpost-*.lock
  start_as "$staff" roomlink-window /usr/bin/roomlink --config "$cfg"
  local rw=$last_pid
  start_as "$staff" textpost-window /usr/bin/textpost --config "$cfg"
  local tw=$last_pid
  local reply=
  for _ in $(seq 50); do
    reply=$(/usr/bin/roomterm --gateway "127.0.0.1:$port" --timeout 300 '101#0#12#0#' 2>/dev/null) && break
    kill -0 "$rw" 2>/dev/null || break
  done
  case "$reply" in 101#0#12#0#f0#*) ;; *) cat "$work/roomlink-window.out"; fail "the member's Roomlink window does not answer";; esac
  for _ in $(seq 100); do runuser -u "$staff" -- /usr/bin/textpost --status --config "$cfg" >/dev/null 2>&1 && break; kill -0 "$tw" 2>/dev/null || break; sleep 0.1; done
  local status
  status=$(runuser -u "$staff" -- /usr/bin/textpost --status --config "$cfg" 2>&1) || { cat "$work/textpost-window.out"; fail "the member's Textpost window: $status"; }
  # A desk save by the member lands in the database, and the member's window sends it.
  printf '13800138000\n' >"$work/numbers.txt"; chmod 644 "$work/numbers.txt"
  runuser -u "$staff" -- /usr/bin/textpost --config "$cfg" --import "$work/numbers.txt" --text 'desk check' >"$work/import.out" 2>&1 ||
    { cat "$work/import.out"; fail "the member's desk import failed"; }
  for _ in $(seq 100); do grep -q '13800138000' "$work/sms.log" 2>/dev/null && break; sleep 0.1; done
  grep -q '13800138000' "$work/sms.log" || { cat "$work/textpost-window.out"; fail "the member's saved message was not sent"; }
  local state
  state=$(sqlite3 "$db" "select fstate from sms_mess where fphone = '13800138000' order by fid desc limit 1")
  grep -qE 'attempt to write a readonly database|cannot read key file' "$work"/*-window.out && fail "a window could not use its files"
  stop_pid "$rw"
  kill -KILL "$tw"  # leaves its lock file behind, as a crash does
  wait "$tw" 2>/dev/null || true
  stop_pid "$sim"
  showed "member of parlour: Roomlink window answered ${reply:0:30}...; Textpost window '$status'; desk import saved and sent (state $state)"
}

case_stale_lock() {
  local lock
  lock=$(ls /var/lib/parlour/textpost-*.lock) || fail "no lock file in /var/lib/parlour"
  local left_by
  left_by=$(stat -c '%U %a' "$lock")
  # Left by the member's window (killed): the service account takes it.
  start_as parlour textpost-service "$work/mdwe" /usr/bin/textpost --headless --config "$cfg"
  local t=$last_pid
  wait_for "$work/textpost-service.out" 'Textpost headless: running' "$t" || { cat "$work/textpost-service.out"; fail "the service could not take the member's stale lock"; }
  stop_pid "$t"
  # Left by the service (owner parlour, 0640 as an older release made it): the member takes it.
  chown parlour:parlour "$lock"; chmod 0640 "$lock"
  start_as "$staff" textpost-member /usr/bin/textpost --headless --config "$cfg"
  t=$last_pid
  wait_for "$work/textpost-member.out" 'Textpost headless: running' "$t" || { cat "$work/textpost-member.out"; fail "the member could not take the service's stale lock"; }
  # ... and while it runs, a second copy is refused.
  if runuser -u parlour -- /usr/bin/textpost --headless --config "$cfg" >"$work/second.out" 2>&1; then fail "a second copy ran"; fi
  grep -q '已经运行！请勿重复运行' "$work/second.out" || { cat "$work/second.out"; fail "the second copy did not say why"; }
  stop_pid "$t"
  grep -q 'mdwe: no PR_SET_MDWE' "$work/textpost-service.out" && mdwe_note="(no MDWE in this kernel)" || mdwe_note="(under MDWE)"
  showed "stale lock left by the member ($left_by) taken by parlour $mdwe_note; left by parlour (parlour 640) taken by the member; a second copy refused"
}

case_backup_with_writer() {
  roomlink_up
  # The writer: datagrams one after another, each a new exchange (another room each time, so no
  # replay) committed by Roomlink.
  (i=0; while :; do i=$((i + 1)); /usr/bin/roomterm --gateway "127.0.0.1:$port" --timeout 100 "R$i#0#12#0#" >/dev/null 2>&1 || true; done) &
  local writer=$!
  pids+=("$writer")
  sleep 1
  local before after i out times=
  before=$(sqlite3 "$db" 'select count(*) from zy_cmdata')
  for i in 1 2 3; do
    out=$(timeout 60 runuser -u parlour -- /usr/bin/parlour-db backup "/var/lib/parlour/backup-$i.db") || fail "backup $i did not finish: $out"
    grep -q 'integrity ok' <<<"$out" || fail "backup $i: $out"
    [ "$(sqlite3 "/var/lib/parlour/backup-$i.db" 'pragma integrity_check')" = ok ] || fail "backup $i is damaged"
    times+="$(sed -n 's/.* \([0-9]*\) ms$/\1/p' <<<"$out") ms "
    sleep 0.3
  done
  after=$(sqlite3 "$db" 'select count(*) from zy_cmdata')
  kill "$writer"; wait "$writer" 2>/dev/null || true
  stop_pid "$rl"
  [ "$after" -gt "$before" ] || fail "the writer wrote nothing during the backups"
  rm -f /var/lib/parlour/backup-*.db
  showed "backup under $((after - before)) exchanges written meanwhile: three of three finished ($times), integrity ok"
}

case_root_owned_key() {
  dpkg --purge parlour >/dev/null
  # A program once run as root from a build tree made this key.
  mkdir -p /etc/parlour
  head -c 32 /dev/urandom >/etc/parlour/machine.key
  chown root:root /etc/parlour/machine.key; chmod 0600 /etc/parlour/machine.key
  local sum
  sum=$(md5sum </etc/parlour/machine.key)
  install_deb "$work/new.deb"
  [ "$(stat -c '%U %G %a' /etc/parlour/machine.key)" = "parlour parlour 640" ] || fail "the key was not given to parlour"
  [ "$(md5sum </etc/parlour/machine.key)" = "$sum" ] || fail "the existing key was replaced"
  set_key gatewayport "$port"
  roomlink_up
  stop_pid "$rl"
  # A key the service cannot read stops the start, saying so.
  chown root:root /etc/parlour/machine.key; chmod 0600 /etc/parlour/machine.key
  local rc=0
  runuser -u parlour -- /usr/bin/roomlink --headless --config "$cfg" >"$work/key.out" 2>&1 || rc=$?
  [ "$rc" != 0 ] || fail "Roomlink started without its key"
  grep -q 'cannot read key file /etc/parlour/machine.key' "$work/key.out" || { cat "$work/key.out"; fail "no reason given"; }
  rc=0
  runuser -u parlour -- /usr/bin/textpost --headless --config "$cfg" >"$work/key.out" 2>&1 || rc=$?
  [ "$rc" != 0 ] && grep -q 'cannot read key file' "$work/key.out" || { cat "$work/key.out"; fail "Textpost started without its key"; }
  showed "root-owned key kept and given to parlour (640); made unreadable again, both programs exit $rc with 'cannot read key file'"
}

case_upgrade_from_previous() {
  dpkg --purge parlour >/dev/null
  install_deb "$work/prev.deb"
  dpkg-deb --ctrl-tarfile "$work/prev.deb" | tar -xO ./conffiles | grep -qx "$cfg" || fail "the previous release has no conffile to test with"
  # The programs change connect.ini as they run: the previous Textpost seals a plain smspwd in place.
  printf 'smsuser=shuolan\r\nsmspwd=secret\r\nsmsid=676766\r\nfdate=2027-01-02\r\ngatewayport=%s\r\n' "$port" >>"$cfg"
  # (Its lock in a folder of its own: /run/lock is shared with whatever else runs on this machine.)
  install -d -o parlour -m 0700 "$work/prev-lock"
  runuser -u parlour -- env PARLOUR_LOCK_DIR="$work/prev-lock" timeout 5 /usr/bin/textpost --headless --config "$cfg" \
    >"$work/prev-textpost.out" 2>&1 || true
  grep -q '^smspwd=sealed1:' "$cfg" || { cat "$work/prev-textpost.out"; fail "the previous Textpost did not seal smspwd"; }
  # The schema of an older release: without the tables added since; a row that must stay.
  sqlite3 "$db" "drop table zy_shiftswap; drop table zy_yzcw; insert into sms_mess (fphone, fmess, fstate) values ('13900000000', 'kept', '等待发送')"
  local before
  before=$(md5sum <"$cfg")
  # Unattended: no terminal, no answer to any question.
  apt-get install -y -q "$work/new.deb" </dev/null >"$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log"; fail "the unattended upgrade stopped"; }
  dpkg-query -W -f='${Status} ${Version}\n' parlour | grep -q '^install ok installed 1\.1' || fail "not installed after the upgrade: $(dpkg-query -W -f='${Status}' parlour)"
  grep -qi 'conffile' "$work/upgrade.log" && { cat "$work/upgrade.log"; fail "the upgrade asked about a conffile"; }
  [ "$(md5sum <"$cfg")" = "$before" ] || fail "the upgrade changed connect.ini"
  [ "$(stat -c '%a %U %G' "$cfg")" = "660 parlour parlour" ] || fail "connect.ini is $(stat -c '%a %U %G' "$cfg") after the upgrade"
  showed "unattended upgrade from $(dpkg-deb --field "$work/prev.deb" Version) (connect.ini a conffile there, sealed by its Textpost): completed, connect.ini byte for byte as it was"
}

case_upgrade_across_schema_change() {
  [ "$(sqlite3 "$db" "select count(*) from sqlite_master where name in ('zy_shiftswap', 'zy_yzcw')")" = 2 ] ||
    fail "postinst did not bring the schema up to date"
  [ "$(sqlite3 "$db" "select fmess from sms_mess where fphone = '13900000000'")" = kept ] || fail "a row was lost"
  [ "$(stat -c '%a %U' "$db")" = "660 parlour" ] || fail "the database is $(stat -c '%a %U' "$db")"
  roomlink_up
  stop_pid "$rl"
  # Without postinst's step the programs refuse to start and name it.
  sqlite3 "$db" 'drop table zy_shiftswap'
  local rc=0
  runuser -u parlour -- /usr/bin/roomlink --headless --config "$cfg" >"$work/schema.out" 2>&1 || rc=$?
  [ "$rc" != 0 ] && grep -q 'no table zy_shiftswap.*parlour-db init' "$work/schema.out" || { cat "$work/schema.out"; fail "a missing table was not refused"; }
  runuser -u parlour -- /usr/bin/parlour-db init "$db" >/dev/null
  showed "upgrade over a database without zy_shiftswap and zy_yzcw: both made, rows kept, Roomlink starts; a table missing at start: exit $rc naming 'parlour-db init'"
}

case_remove_and_purge() {
  dpkg --remove parlour >/dev/null
  [ ! -e /usr/bin/roomlink ] || fail "/usr/bin/roomlink is still there after remove"
  [ -f "$cfg" ] || fail "remove took connect.ini"
  [ -f "$db" ] || fail "remove took the database"
  dpkg --purge parlour >/dev/null
  for gone in /usr/bin/roomlink /usr/share/parlour /etc/parlour /usr/lib/systemd/system/roomlink.service; do
    [ ! -e "$gone" ] || fail "$gone is still there after purge"
  done
  [ -f "$db" ] || fail "purge took the database"
  showed "remove keeps connect.ini and the database; purge removes /etc/parlour and keeps the database"
}

# ---- the table ---------------------------------------------------------------------------------
cases=(
  "prefix_refused|a tree configured for /usr/local is refused by cpack"
  "build|the package and the previous release's"
  "lintian|lintian clean but national-encoding on the GBK template"
  "fresh_install|fresh install: owners, modes, no conffile, units, a reply"
  "status_and_check_config|--status and --check-config of both programs"
  "group_member_opens_both|a member of the group opens both programs and a desk save lands"
  "stale_lock|a stale lock is taken by any member"
  "backup_with_writer|parlour-db backup with a writer running"
  "root_owned_key|a pre-existing root-owned key"
  "upgrade_from_previous|unattended upgrade from the previous release, connect.ini changed by the programs"
  "upgrade_across_schema_change|an upgrade across a schema change"
  "remove_and_purge|remove and purge"
)
: >"$work/showed"
for c in "${cases[@]}"; do
  IFS='|' read -r fn what <<<"$c"
  echo "== $what"
  if [ "$fn" = build ]; then build_packages; else "case_$fn"; fi
done
echo "== what each case showed"
cat "$work/showed"
