#!/usr/bin/env bash
# Builds the programs and sets up the demo parlour on the embedded SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh >/dev/null
mkdir -p demo
# A fresh demo parlour on every run.
rm -f demo/parlour.db demo/parlour.db-wal demo/parlour.db-shm demo/connect.ini
build/bin/parlour-db init demo/parlour.db --demo

# --- Textpost: the queue goes out through the SMS gateway stand-in, one message a second ---
echo "== Textpost =="
ini=demo/connect.ini
# Sets one key in section [connect] of $ini the way connect.ini is read: key=value, one per line, in GBK.
ini_set() {
  [ -f "$ini" ] || printf '[connect]\n' > "$ini"
  grep -q '^\[connect\]' "$ini" || printf '[connect]\n' >> "$ini"
  local rest value
  rest=$(LC_ALL=C grep -v -i "^$1=" "$ini" || true)
  value=$(printf '%s' "$2" | iconv -f UTF-8 -t GBK)
  printf '%s\n%s=%s\n' "$rest" "$1" "$value" > "$ini"
}
LC_ALL=C grep -q -i '^connectstring=' "$ini" 2>/dev/null || ini_set connectstring "Provider=SQLite;Data Source=$PWD/demo/parlour.db"

now=$(date '+%F %T')
for i in 1 2 3; do
  sqlite3 demo/parlour.db "insert into sms_mess (fname, fphone, fmess, fstate, fdatetime, ftype, fadg)
    values ('会员$i', '1380000000$i', '尊敬的会员您好，本周足浴八折，欢迎光临。', '等待发送', '$now', '营业短信', '411623');"
done
echo "queued: $(sqlite3 demo/parlour.db "select count(*) from sms_mess where fstate = '等待发送'") waiting messages"

build/bin/smsgate-sim --port 0 --balance 80 --log demo/smsgate.log > demo/smsgate.out 2>&1 &
sim=$!
for _ in $(seq 50); do grep -q '^listening on' demo/smsgate.out 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' demo/smsgate.out)
echo "SMS gateway stand-in on 127.0.0.1:$port (balance 80)"

ini_set smsuser demo
ini_set smspwd demo-only
ini_set smsid 676766
ini_set smsqm '【朔岚足浴】'
ini_set fautosend 1
ini_set smshost 127.0.0.1
ini_set smsport "$port"
ini_set smsalarmcount 100
ini_set smsalarmphone 13800000009
ini_set smsalarmjg 1
# Due now, so the demo need not wait for 11:00; the alarm moves it to tomorrow 17:00.
ini_set smsalarmday "$(date '+%F') 00:00:00"

: > demo/smsgate.log
build/bin/textpost --headless --config "$ini" --balance-interval 2 > demo/textpost.out 2>&1 &
tp=$!
for _ in $(seq 60); do
  sleep 0.5
  left=$(sqlite3 demo/parlour.db "select count(*) from sms_mess where fstate = '等待发送'")
  alarm=$(grep -c '低于告警值' demo/smsgate.log || true)
  [ "$left" = 0 ] && [ "$alarm" -ge 1 ] && break
done
kill "$tp" "$sim" 2>/dev/null || true
wait "$tp" "$sim" 2>/dev/null || true

echo "-- textpost --headless said:"
cat demo/textpost.out
echo "-- the stand-in accepted:"
cat demo/smsgate.log
echo "-- rows of today:"
sqlite3 demo/parlour.db "select fid, fphone, fstate, fcount, ftype from sms_mess where fdatetime >= '$(date '+%F') 00:00:00' order by fid;"
echo "smsalarmday is now: $(LC_ALL=C grep -i '^smsalarmday=' "$ini" | cut -d= -f2-)"

# --- Roomlink: the gateway answers a room terminal over UDP (roomterm stands in for the terminal) ---
echo
echo "== Roomlink =="
LC_ALL=C grep -q -i '^connectstring=' "$ini" 2>/dev/null || ini_set connectstring "Provider=SQLite;Data Source=$PWD/demo/parlour.db"
ini_set autocj 1
# Ports of this demo; an installation keeps the defaults 8080 (gateway) and 180 (terminals).
ini_set gatewayport 18080
ini_set terminalport 18180
build/bin/roomlink --headless --config "$ini" > demo/roomlink.out 2>&1 &
rl=$!
for _ in $(seq 50); do grep -q '数据采集已开启' demo/roomlink.out 2>/dev/null && break; sleep 0.1; done
term() { echo "roomterm $1:"; build/bin/roomterm --gateway 127.0.0.1:18080 --listen 18180 --timeout 1000 "$1" || true; }
term '101#0#12#0#'
term '101#0#12#0#'
term '101#0#30#0#1#'
term '101#0#99#0#'
# A guest arrives: open room 101 (permission card P0001, room card R0001, 2 persons).
term '101#0#02#0#P0001#R0001#2#'
# The front desk sends technician 7 for a foot massage (a waiting line item), who clocks in at the terminal.
sqlite3 demo/parlour.db "insert into zy_xfclient (fxfdid, froomname, fygid, fygname, fspid, fspname, fjg, fcount,
    fld, fsdstate, fsex, fddtime, fstate)
  select b.fxfdid, b.froomname, y.fygid, y.fygname, '001', '足疗', '98', '1', '点单', '等待上点', y.fxb,
    datetime('now', 'localtime'), '正常消费'
  from zy_xfdroombed b, zy_yg y where b.froomname = '足疗101' and y.fygid = '7';
  update zy_yg set fstate = '占用' where fygid = '7';"
term '101#0#00#0#J0007#'
# Two colas for the room, ordered with service card S0001.
term '101#0#06#0#S0001##2#G02#'
# Room 101 asks for two women and one man for a foot massage, by rotation.
term '101#0#04#0#P0001#2#1#001#'
# Room 102 opens and names technician 7, busy in 101: the terminal is asked, then confirms with "q".
term '102#0#02#0#P0001#R0002#1#'
term '102#0#03#0#P0001#7##001#'
term '102#0#03#0#P0001#7##001#q#'
kill -INT "$rl" 2>/dev/null || true
wait "$rl" 2>/dev/null || true
echo "-- roomlink --headless said:"
cat demo/roomlink.out
echo "-- exchange records:"
sqlite3 demo/parlour.db "select fid, fip, fdatetime, fstate, fjscode from zy_cmdata order by fid desc limit 4;"
echo "-- room 101:"
sqlite3 demo/parlour.db "select froomname, fstate from zy_room where froomname = '足疗101';
  select fxfdid, fygid, fspname, fcount, ftotal, fsdstate, fdatetime, fedatetime from zy_xfclient where froomname = '足疗101';"
echo "-- technicians called (rotation and dispatch), and the room told that 102 wants technician 7:"
sqlite3 demo/parlour.db "select froomname, fygid, ftext, fstate from zy_jsyy order by fid;
  select fh, fcmd, flage from zy_yycmd;"
