#!/usr/bin/env bash
# Runs the headless Ardour checks against one Quorvane.vst3 bundle and prints a summary.
#   scripts/ardour/run.sh <path/to/Quorvane.vst3> <output-dir> [extra-runs]
# extra-runs: more runs of programs-while-rolling.lua (automation QV_EXTRA_AUTO, Write by default),
# to look for Ardour not exiting.
# Needs Debian's ardour package (ardour7-lua, Dummy backend) and gdb. See README.md.
set -u
BUNDLE=$(realpath "$1"); OUT=$(realpath -m "$2"); EXTRA=${3:-0}
DIR=$(cd "$(dirname "$0")" && pwd)
LIMIT=${QV_TIMEOUT:-240}
mkdir -p "$OUT"
H=$(mktemp -d /tmp/quorvane-ardour-home.XXXXXX)   # throwaway HOME: private ~/.vst3 and Ardour config
WORK="$H/sessions"; mkdir -p "$WORK" "$H/.vst3"
cp -a "$BUNDLE" "$H/.vst3/"
export HOME="$H" QV_ARDOUR_DIR="$DIR" QV_WORK="$WORK"
export LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
       ARDOUR_DLL_PATH=/usr/lib/ardour7 VAMP_PATH=/usr/lib/ardour7/vamp
LUA=/usr/lib/ardour7/luasession

# ardour7-lua only reads the plug-in cache; write it the way Ardour's own scan does.
/usr/lib/ardour7/ardour-vst3-scanner -f -v "$H/.vst3/$(basename "$BUNDLE")" > "$OUT/scan.log" 2>&1
echo "scan exit $?" >> "$OUT/scan.log"

SUMMARY="$OUT/summary.txt"; : > "$SUMMARY"
note() { echo "$*" | tee -a "$SUMMARY"; }
note "bundle $BUNDLE; start $(date -u +%H:%M:%S); load average $(cut -d' ' -f1-3 /proc/loadavg)"

# run_one LABEL SCRIPT [VAR=value...]: runs under a watchdog; on a hang, backtrace then kill.
run_one() {
  local label=$1 script=$2; shift 2
  local log="$OUT/$label.log" waited=0 status
  env "$@" "$LUA" "$DIR/$script" > "$log" 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt "$LIMIT" ]; do sleep 1; waited=$((waited + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    gdb -p "$pid" -batch -ex 'thread apply all bt' > "$OUT/$label.hang-bt.txt" 2>&1
    kill -9 "$pid"; wait "$pid" 2>/dev/null
    local where="before the script ended"
    grep -q '^CLOSING$' "$log" && where="in the last close_session"
    grep -q '^SCRIPT-END$' "$log" && where="after the script ended"
    status="HANG ($where; backtrace $label.hang-bt.txt)"
  else
    wait "$pid"; local rc=$?
    if [ "$rc" -gt 128 ]; then status="SIGNAL $((rc - 128)) (exit $rc)"; else status="exit $rc"; fi
  fi
  local result; result=$(grep -h '^RESULT' "$log" | head -1)
  [ -n "$result" ] || result="last step: $(grep -E '^(PARAMS|AUTOMATION|ROLL|CHOOSE|LOAD|PROGRAM|EDIT|SAVE|REOPEN|CLOSING)' "$log" | tail -1)"
  note "$label: $status; ${waited}s; $result"
}

if [ -z "${QV_ONLY_EXTRA:-}" ]; then
  for i in 1 2 3 4; do run_one "write-$i" programs-while-rolling.lua QV_AUTO=Write; done
  for i in 1 2; do run_one "off-$i" programs-while-rolling.lua QV_AUTO=Off; done
  for m in Touch Latch; do for i in 1 2; do run_one "$(echo "$m" | tr A-Z a-z)-$i" programs-while-rolling.lua QV_AUTO=$m; done; done
  # control: one parameter touched by hand while rolling, so the event count is seen to catch a written edit
  run_one touch-control programs-while-rolling.lua QV_AUTO=Touch QV_TOUCH_ONE=1
  for i in 1 2; do run_one "reopen-$i" edit-save-reopen.lua; done
fi
EXTRA_AUTO=${QV_EXTRA_AUTO:-Write}
for i in $(seq 1 "$EXTRA"); do run_one "extra-$EXTRA_AUTO-$i" programs-while-rolling.lua QV_AUTO="$EXTRA_AUTO"; done

if [ -z "${QV_ONLY_EXTRA:-}" ]; then
  # Once under gdb, to see whether opening the saved session marks it modified (dirty-watch.gdb); and a
  # control run that marks it modified on purpose after reopening, to show the watch catches it.
  gdb -batch -x "$DIR/dirty-watch.gdb" --args "$LUA" "$DIR/edit-save-reopen.lua" > "$OUT/reopen-gdb.log" 2>&1
  QV_MARK_MODIFIED=1 gdb -batch -x "$DIR/dirty-watch.gdb" --args "$LUA" "$DIR/edit-save-reopen.lua" \
      > "$OUT/reopen-gdb-control.log" 2>&1
  for g in reopen-gdb reopen-gdb-control; do
    note "$g: stops marking the session modified between REOPEN and CLOSING:" \
         "$(sed -n '/^REOPEN$/,/^CLOSING$/p' "$OUT/$g.log" | grep -c '^MARKED-MODIFIED'), before REOPEN:" \
         "$(sed -n '1,/^REOPEN$/p' "$OUT/$g.log" | grep -c '^MARKED-MODIFIED'); $(grep -h '^RESULT' "$OUT/$g.log")"
  done

  # Once under gdb in Write: the faulting thread if Ardour crashes.
  QV_AUTO=Write gdb -batch -ex 'set pagination off' -ex 'handle SIGPIPE nostop noprint' -ex run \
      -ex 'info threads' -ex 'bt 30' --args "$LUA" "$DIR/programs-while-rolling.lua" > "$OUT/write-gdb.log" 2>&1
  note "write-gdb: $(grep -h -m1 -E '^RESULT|received signal' "$OUT/write-gdb.log")"
fi

note "end $(date -u +%H:%M:%S); load average $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$H"
