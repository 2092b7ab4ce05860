#!/usr/bin/env bash
# Runs test classes again and again, several at a time, to find faults that only load brings out.
#
#   scripts/stress-classes.sh BUILD_DIR OUT_DIR STOP_AT ROUNDS_A REGEX_A [ROUNDS_B REGEX_B]
#
# Group A (the ctest names matching REGEX_A) runs ROUNDS_A rounds, group B (REGEX_B less group A)
# ROUNDS_B rounds after them; every class once per round, so a run cut short has run each class
# of a group about equally often. Each job is one `ctest -R '^<class>$'` in BUILD_DIR; JOBS (8)
# run at a time. No job starts at or after STOP_AT (a time `date -d` reads, e.g. "08:00 UTC"),
# and ctest stops every test still running at STOP_END (STOP_AT + 5 minutes by default).
# OUT_DIR gets logs/<class>.<round>.log, results.txt (one line a job) and summary.txt: per class
# the runs, passes and failures, each failure with its failing functions and its log.
set -u
if [ $# -lt 5 ]; then
    sed -n '2,13p' "$0"
    exit 2
fi
build=$(cd "$1" && pwd)
out=$2
stop_at=$(date -d "$3" +%s)
stop_end=${STOP_END:-$((stop_at + 300))}
rounds_a=$4
regex_a=$5
rounds_b=${6:-0}
regex_b=${7:-'^$'}
jobs=${JOBS:-8}
mkdir -p "$out/logs"

list() { (cd "$build" && QT_QPA_PLATFORM=offscreen ctest -N -R "$1" | sed -n 's/^ *Test *#[0-9]*: //p'); }
list "$regex_a" > "$out/classes-a.txt"
list "$regex_b" | grep -vxF -f "$out/classes-a.txt" > "$out/classes-b.txt"
: > "$out/jobs.txt"
for r in $(seq 1 "$rounds_a"); do sed "s/^/$r /" "$out/classes-a.txt" >> "$out/jobs.txt"; done
for r in $(seq 1 "$rounds_b"); do sed "s/^/$r /" "$out/classes-b.txt" >> "$out/jobs.txt"; done

run_one() {
    local round=$1 class=$2
    if [ "$(date +%s)" -ge "$stop_at" ]; then
        echo "SKIP $round $class" >> "$out/results.txt"
        return 0
    fi
    local log=$out/logs/$class.$round.log start rc
    start=$(date +%s)
    (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure \
        --stop-time "$(date -u -d "@$stop_end" +%T) +0000" -R "^${class//./\\.}\$" > "$log" 2>&1)
    rc=$?
    local verdict=PASS
    if [ $rc -ne 0 ]; then
        verdict=FAIL
        # A test that the stop time ended is cut, not failed.
        if grep -q "(Timeout)" "$log" && [ "$(date +%s)" -ge "$((stop_end - 5))" ]; then
            verdict=CUT
        fi
    fi
    echo "$verdict $round $class $(( $(date +%s) - start ))s" >> "$out/results.txt"
}
export -f run_one
export out build stop_at stop_end
: > "$out/results.txt"
xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"' < "$out/jobs.txt"

{
    echo "class runs pass fail cut skipped"
    awk '{ n[$3]++; c[$3 " " $1]++ } END {
        for (k in n) printf "%s %d %d %d %d %d\n", k, n[k] - c[k " SKIP"], c[k " PASS"], c[k " FAIL"], c[k " CUT"], c[k " SKIP"] }' \
        "$out/results.txt" | sort
    echo
    echo "failures:"
    grep '^FAIL ' "$out/results.txt" | while read -r _ round class took; do
        log=$out/logs/$class.$round.log
        functions=$(grep -o '^FAIL!  : [^ ]*' "$log" | sed 's/^FAIL!  : //' | sort -u | tr '\n' ' ')
        grep -q "(Timeout)" "$log" && functions="$functions(class timed out)"
        echo "$class round $round ($took): ${functions:-see log} $log"
    done
} > "$out/summary.txt"
cat "$out/summary.txt"
