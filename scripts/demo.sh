#!/usr/bin/env bash
# The parlour's day on the embedded SQLite database: builds the programs, makes a fresh demo
# parlour, starts the SMS gateway stand-in, Textpost and Roomlink headless on loopback ports with
# their clocks set to the morning, and plays one room's day through the terminal stand-in.
# Everything it starts, it stops (also when a step fails or the run is interrupted).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# The programs and tools the day needs (bash scripts/test.sh builds the rest).
bash scripts/build.sh roomlink textpost parlour-db roomterm smsgate-sim >/dev/null
bin=$PWD/build/bin
demo=$PWD/demo
mkdir -p "$demo"
# The demo seals its SMS password with a key of its own, not the machine's /etc/parlour/machine.key.
export PARLOUR_KEY_FILE="$demo/machine.key"
# Textpost's one-copy lock in the demo folder: a Textpost of the machine may be running.
export PARLOUR_LOCK_DIR="$demo"
started=$(date +%s)

pids=()
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# A fresh demo parlour on every run.
rm -f "$demo"/parlour.db "$demo"/parlour.db-wal "$demo"/parlour.db-shm "$demo"/connect.ini "$demo"/message.txt \
  "$demo"/*.log "$demo"/*.out "$demo"/textpost.journal
db=$demo/parlour.db
"$bin/parlour-db" init "$db" --demo >"$demo/parlour-db.out"
q() { sqlite3 "$db" "$@"; }

ini=$demo/connect.ini
# Sets one key in section [connect] of $ini the way connect.ini is read: key=value, one per line, in GBK.
ini_set() {
  [ -f "$ini" ] || printf '[connect]\n' > "$ini"
  local rest value
  rest=$(LC_ALL=C grep -v -i "^$1=" "$ini" || true)
  value=$(printf '%s' "$2" | iconv -f UTF-8 -t GBK)
  printf '%s\n%s=%s\n' "$rest" "$1" "$value" > "$ini"
}
day=$(date +%F)
morning="$day 10:30:00"
ini_set connectstring "Provider=SQLite;Data Source=$db"
# Ports of this demo; an installation keeps the defaults 8080 (gateway) and 180 (terminals).
ini_set gatewayport 18080
ini_set terminalport 18180
ini_set autocj 1   # collection starts with the program
ini_set autolp 1   # a room that waits for a technician gets the next free one
ini_set fjz 1      # technicians may add clock at the room terminal

# --- the SMS gateway stand-in and Textpost, which sends what Roomlink queues ---
"$bin/smsgate-sim" --port 0 --balance 500 --log "$demo/smsgate.log" > "$demo/smsgate.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q '^listening on' "$demo/smsgate.out" 2>/dev/null && break; sleep 0.1; done
smsport=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$demo/smsgate.out")
ini_set smshost 127.0.0.1
ini_set smsport "$smsport"
ini_set smsuser demo
ini_set smspwd demo-only
ini_set smsid 411623
ini_set smsqm '【朔岚足浴】'
ini_set fautosend 1
ini_set smsphone '13800000009,'   # the manager gets the business report
printf '%s\r\n' 营业日期 , 总客数 , 其中 现金 , 足疗 , 饮料 | iconv -f UTF-8 -t GBK > "$demo/message.txt"
"$bin/textpost" --headless --config "$ini" --clock "$morning" > "$demo/textpost.out" 2>&1 &
pids+=($!)

# --- Roomlink, started again with a later clock where the day moves on ---
rl=
start_roomlink() {
  if [ -n "$rl" ]; then kill -INT "$rl" 2>/dev/null || true; wait "$rl" 2>/dev/null || true; fi
  "$bin/roomlink" --headless --config "$ini" --clock "$1" >> "$demo/roomlink.out" 2>&1 &
  rl=$!
  pids+=($rl)
  for _ in $(seq 100); do
    [ "$(grep -c '数据采集已开启' "$demo/roomlink.out" 2>/dev/null)" -ge "$2" ] && return 0
    kill -0 "$rl" 2>/dev/null || break
    sleep 0.1
  done
  echo "Roomlink did not start; its output:"; cat "$demo/roomlink.out"; exit 1
}
starts=0
clock() { starts=$((starts + 1)); echo; echo "【时钟 ${1#"$day "}】Roomlink 以 --clock \"$1\" 重新启动"; start_roomlink "$1" "$starts"; }

# Reply "101#0#02#0#f1#1010...#开房成功　　…#" -> "f1 受理：开房成功" (in bash: a process start is
# dear on a busy machine).
decode() {
  local r=$1 re='^[^#]*#[^#]*#[^#]*#[^#]*#([fq][0-9])#(.*)$' block='10101010101010101010#' code rest extra= text head
  if ! [[ $r =~ $re ]]; then echo "$r"; return; fi
  code=${BASH_REMATCH[1]}
  rest=${BASH_REMATCH[2]%#}
  if [[ $rest == "$block"* ]]; then text=${rest#"$block"}
  else extra=${rest%%#*}; text=${rest#*#}; text=${text#"$block"}; fi
  text=$(printf '%s' "$text" | sed 's/\(　\| \)*$//')
  case $code in
    f0) head=信息;; f1) head=受理;; f2) head=拒绝;; f3) head=成功;; f4) head=未成功;;
    f6) head=房间消费;; q0) head=请确认;; q1) head=请选卡;; *) head=$code;;
  esac
  [[ $code == f[34] && -n $extra ]] && head="$head（技师 $extra 号）"
  [[ $code == f6 && -n $extra ]] && head="$head $((10#$extra)) 元"
  echo "$code $head：$text"
}
exchanges=0
# step CAPTION REQUEST: one request from the terminal stand-in, the reply decoded.
last=
step() {
  echo "▶ $1"
  echo "  终端 → $2"
  last=$("$bin/roomterm" --gateway 127.0.0.1:18080 --listen 18180 --timeout 2000 "$2" || true)
  exchanges=$((exchanges + 1))
  if [ "$last" = "no reply" ] || [ -z "$last" ]; then echo "  终端 ← （没有回复）"; else echo "  终端 ← $(decode "$last")"; fi
}
note() { echo "  · $*"; }

echo "== 朔岚足浴的一天（演示数据库 $db）=="
echo "SMS 网关替身 127.0.0.1:$smsport；Textpost 与 Roomlink 无界面运行，网关端口 18080，终端端口 18180"
clock "$morning"

step "开房：前台小周刷权限卡 P0001，房卡 R0001，足疗101 两位客人" '101#0#02#0#P0001#R0001#2#'
step "轮钟：足疗101 要一位男技师做足疗（001）" '101#0#04#0#P0001#0#1#001#'
tech=$(q "select fygid from zy_xfclient where froomname = '足疗101' order by fid limit 1")
note "轮到 $tech 号技师 $(q "select fygname from zy_yg where fygid = '$tech'")（大轮牌上等得最久的男技师）"
step "上钟：$tech 号技师在足疗101 刷工牌 J$(printf %04d "$tech")" "101#0#00#0#J$(printf %04d "$tech")#"
note "$(q "select '足疗 ' || fdatetime || ' 至 ' || fedatetime from zy_xfclient where froomname = '足疗101' order by fid limit 1")"

clock "$day 11:25:30"
echo "▶ 催钟：离下钟还有五分钟，Roomlink 的提醒定时器（每 20 秒）向房间终端发提醒"
"$bin/roomterm" --gateway 127.0.0.1:18080 --listen 18180 --interactive --timeout 23000 </dev/null > "$demo/reminder.out" 2>&1 &
listener=$!
pids+=($listener)
for _ in $(seq 230); do grep -q '^<<' "$demo/reminder.out" && break; kill -0 "$listener" 2>/dev/null || break; sleep 0.1; done
kill "$listener" 2>/dev/null || true; wait "$listener" 2>/dev/null || true
if grep -q '^<<' "$demo/reminder.out"; then
  sed -n 's/^<< [^ ]* /  终端收到 ← /p' "$demo/reminder.out" | head -n 3
  note "（\"101#30#0#$tech#\"：五分钟催钟，终端提醒 $tech 号技师）"
else
  echo "  终端 22 秒内没有收到提醒（Roomlink 每 20 秒查一次）。"
  grep -E '催钟' "$demo/roomlink.out" | sed 's/^/    Roomlink：/' || echo "    Roomlink 的记录里没有催钟。"
  note "上钟行的催钟标记 fcz：$(q "select coalesce(fcz, '(空)') from zy_xfclient where froomname = '足疗101' and fsdstate = '上点' order by fid limit 1")"
fi

step "加钟：$tech 号技师在房间加一个钟" "101#0#11#0#J$(printf %04d "$tech")#1###"
step "点商品：服务员小郑（S0001）送两瓶可乐（G02）" '101#0#06#0#S0001##2#G02#'
step "呼叫服务：客人按呼叫键（2 号服务）" '101#0#20#0#2#'
step "查询：房间消费总额" '101#0#07#7##'

echo
echo "▶ 足疗102 开房并要一位男技师；其余男技师都在忙（前台排的钟，这里用 sqlite3 标成占用）"
q "update zy_yg set fstate = '占用' where fxb = '男' and fygid <> '$tech' and fgkh like 'J%'"
step "开房：足疗102 一位客人" '102#0#02#0#P0001#R0002#1#'
step "轮钟：足疗102 要一位男技师做足疗，暂时没有空闲的，等着" '102#0#04#0#P0001#0#1#001#'

phone=$(q "select fphone from zy_hyxx where fhyid = 'H001'")
step "结账：会员用手机 $phone 自助结账，先要验证码" "101#0#09#0#P0001#$phone#"
code=
for _ in $(seq 50); do
  code=$(grep "^$phone " "$demo/smsgate.log" 2>/dev/null | grep -o '{[0-9]\{6\}}' | tail -n 1 | tr -d '{}' || true)
  [ -n "$code" ] && break
  sleep 0.1
done
if [ -n "$code" ]; then
  note "Textpost 把验证码短信发给了 SMS 网关替身：$(grep "^$phone " "$demo/smsgate.log" | tail -n 1)"
  step "结账：输入验证码 $code，列出会员卡" "101#0#09#1#P0001##$phone#$code#"
  step "结账：选第 1 张卡" "101#0#09#1#P0001##$phone#$code#1#"
else
  echo "  SMS 网关替身 5 秒内没有收到验证码短信；Textpost 的记录："
  sed 's/^/    /' "$demo/textpost.out"
fi

step "下钟：还没到时间" "101#0#01#0#J$(printf %04d "$tech")#"
clock "$day 12:01:00"
step "下钟：钟到了，排钟程序顺手把他派到等着的足疗102" "101#0#01#0#J$(printf %04d "$tech")#"

echo
echo "▶ 前台结账（前台程序做的事，这里用 sqlite3 代替）：足疗101 的单付现金"
bill=$(q "select fxfdid from zy_xfmain where froomname = '足疗101' order by fid desc limit 1")
total=$(q "select coalesce(sum(cast(ftotal as integer)), 0) from zy_xfclient where fxfdid = '$bill'")
q "update zy_xfmain set fstate = '已结账' where fxfdid = '$bill';
   insert into zy_xfmainhis (fxfdid, froomname, fstate) select fxfdid, froomname, fstate from zy_xfmain where fxfdid = '$bill';
   update zy_room set fstate = '结账' where froomname = '足疗101';
   update zy_zzjz set fjzstate = '已结账' where fxfdid = '$bill';
   insert into zy_yehz (ftype, fje) values ('现金', '$total');
   insert into zy_xfclienthis (fspid, fcount, fddtime) select fspid, fcount, fddtime from zy_xfclient where fxfdid = '$bill';
   insert into zy_yehzfwhz (fspname, fcount, fssje)
     select fspname, sum(cast(fcount as integer)), sum(cast(ftotal as integer)) from zy_xfclient where fxfdid = '$bill' group by fspname;"
note "单号 $bill，现金 $total 元"
step "清洁：保洁刘姐（C0001）要求清洁足疗101" '101#0#08#0#C0001#'
step "清洁：保洁刘姐打扫完毕" '101#0#08#1#C0001#'
note "足疗101 现在：$(q "select fstate from zy_room where froomname = '足疗101'")"

echo
echo "▶ 打烊：营业短信（textpost --business-report --send 排队，运行中的 Textpost 发出）"
"$bin/textpost" --business-report --send --config "$ini" | sed 's/^/  /'
for _ in $(seq 50); do grep -q '^13800000009 ' "$demo/smsgate.log" 2>/dev/null && break; sleep 0.1; done
if grep -q '^13800000009 ' "$demo/smsgate.log"; then
  note "SMS 网关替身收到：$(grep '^13800000009 ' "$demo/smsgate.log" | tail -n 1)"
else
  note "营业短信 5 秒内没有发出；Textpost 的记录见 $demo/textpost.out"
fi

stop_all
echo
echo "== 今天的小结（从数据库用 sqlite3 数出来）=="
echo "  服务过的房间：$(q "select count(distinct froomname) from zy_xfclient")"
echo "  消费单：$(q "select count(*) from zy_xfmain")（已结账 $(q "select count(*) from zy_xfmain where fstate = '已结账'")）"
echo "  技师服务与商品行：$(q "select count(*) from zy_xfclient")"
echo "  短信：已发送 $(q "select count(*) from sms_mess where fstate = '已发送'")，等待 $(q "select count(*) from sms_mess where fstate = '等待发送'")，失败 $(q "select count(*) from sms_mess where fstate = '发送失败'")"
echo "  终端往来记录（zy_cmdata）：$(q "select count(*) from zy_cmdata")（演示发出 $exchanges 次请求）"
echo "  数据库：$db"
echo "  记录：$demo/roomlink.out  $demo/textpost.out  $demo/smsgate.log  $ini"
echo "  用时 $(( $(date +%s) - started )) 秒（构建之后）"
