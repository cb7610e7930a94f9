#!/usr/bin/env bash
# qxhost selfcheck under Wine, against the built plug-in and against the tests' wrong
# plug-in (wrong_plugin.cpp), wrong one way at a time:
#   selfcheck_test.sh BIN_DIR REGISTRY_VIEW(/reg:32 or /reg:64)
# The built plug-in passes every check, --quick within 20 s and the whole run within
# 60 s; the wrong plug-in without a fault passes too, and each fault fails the run
# with a FAIL line of the check the table names. After the runs no key of a run is
# left under HKEY_CURRENT_USER, no file in a run's folder, and the monitor's key in
# this prefix's HKEY_LOCAL_MACHINE holds what it held before. A run that is killed
# leaves its key and folder, and the next run removes them.
set -u
bin=$(cd "$1" && pwd) view=$2
here=$(cd "$(dirname "$0")" && pwd)
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=/usr/lib/wine/wine
reg() { WINEDEBUG=-all "$wine" reg "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
winpath() { echo "Z:$(tr / '\\' <<<"$1")"; }

"$here/../scripts/wine-run" "$bin/qxhost.exe" >/dev/null 2>&1
[ $? -eq 77 ] && { echo "SKIPPED: Wine cannot run $bin/qxhost.exe here"; exit 77; }

key='HKLM\SOFTWARE\Orvendal\Quintavo\Monitoring' runs='HKCU\Software\QuintavoExtract selfcheck'
work=$(mktemp -d)
trap 'reg delete "$key" /f $view >/dev/null; rm -rf "$work"' EXIT
# The machine's own monitor key: another log, other sources.
printf 'h\r\nh\r\nh\r\n1 2 3 77.7xC #7777MH #7.77Volt #7777_rpm\r\n' > "$work/machine.log"
reg add "$key" /v LogFilePath /t REG_SZ /d "$(winpath "$work/machine.log")" /f $view >/dev/null
reg add "$key" /v Sources /t REG_SZ /d "+Machine one,+Machine two" /f $view >/dev/null
machine_key() { reg query "$key" $view | grep REG_; }
machine_before=$(machine_key)

# start NAME FAULT [OPTIONS...]: a run in the background, on the built plug-in for FAULT
# "-"; it writes NAME.out and NAME.status (exit status, seconds).
start() {
    local name=$1 fault=$2 dll=$bin/wrong_plugin.dll
    shift 2
    [ "$fault" = - ] && dll=$bin/QuintavoExtract.dll
    (
        begin=$(date +%s)
        QX_WRONG=${fault#-} "$here/../scripts/wine-run" "$bin/qxhost.exe" "$dll" selfcheck "$@" >"$work/$name.out" 2>&1
        echo "$? $(($(date +%s) - begin))" >"$work/$name.status"
    ) &
}
in_folder() { mkdir -p "$work/$1" && echo "--folder $(winpath "$work/$1")"; }

passed=0 failed=0
tally() {  # tally WHAT PROBLEMS: passed when there are none
    [ -z "$2" ] && passed=$((passed + 1)) || { failed=$((failed + 1)) && echo "FAILED: $1: $2" && false; }; }
# expect NAME STATUS PATTERN [SECONDS]: how the run ended, a line of its output, its time
expect() {
    local status seconds out problems=
    read -r status seconds <"$work/$1.status"
    out=$(tr -d '\r' <"$work/$1.out")
    [ "$status" -eq "$2" ] || problems+=" status $status, not $2;"
    grep -q -E -- "$3" <<<"$out" || problems+=" no line /$3/;"
    tail -n1 <<<"$out" | grep -q -E '^[0-9]+ passed, [0-9]+ failed$' || problems+=" no closing count;"
    [ -z "${4:-}" ] || [ "$seconds" -le "$4" ] || problems+=" ${seconds} s, more than $4;"
    [ -z "$(ls -A "$work/$1" 2>/dev/null)" ] || problems+=" left $(ls -A "$work/$1");"
    tally "$1" "$problems" || sed 's/^/    /' <<<"$out"
}

start quick - --quick $(in_folder quick)
wait
expect quick 0 '^[1-9][0-9]* passed, 0 failed$' 20
grep -E '^(g |qxhost|  [A-Z])' "$work/quick.out" | tr -d '\r'

# Each fault and the check that finds it: a, b, c1/c2, d1 to d4, e.
faults=("never-rereads b" "max-keeps-last a" "max-by-text a" "resumes-over-replaced d" "machine-key a"
        "strict-number e" "opens-for-writing c" "sticky-error c")
start whole -
start wrong-right none --quick $(in_folder wrong-right)
for f in "${faults[@]}"; do
    start "${f% *}" "${f% *}" --quick $(in_folder "${f% *}")
done
# A run killed midway leaves its key and folder; the next run removes them.
killed=$(in_folder after-killed)
"$here/../scripts/wine-run" "$bin/qxhost.exe" "$bin/QuintavoExtract.dll" selfcheck --quick $killed >/dev/null 2>&1 &
victim=$!
for _ in $(seq 200); do [ -n "$(ls -A "$work/after-killed")" ] && break; sleep 0.1; done
sleep 2
{ kill -KILL $victim && wait $victim; } 2>/dev/null
left=$(reg query "$runs"; ls -A "$work/after-killed")
start after-killed - --quick $killed
wait

expect whole 0 '^f   Max.s whole pass over it: [0-9.]+ ms' 60
expect wrong-right 0 '^[1-9][0-9]* passed, 0 failed$'
for f in "${faults[@]}"; do
    expect "${f% *}" 1 "^${f#* }[0-9]? .*  FAIL$"
done
grep -E '^f ' "$work/whole.out" | tr -d '\r'
echo "selfcheck --quick took $(cut -d' ' -f2 "$work/quick.status") s alone;" \
     "selfcheck $(cut -d' ' -f2 "$work/whole.status") s beside the other runs"
grep -q 'selfcheck\\[0-9]' <<<"$left" && grep -q '^QuintavoExtract selfcheck [0-9]' <<<"$left"
tally "a killed run's key and folder, for the next run to remove" "$([ $? -eq 0 ] || echo "none: $left")"
expect after-killed 0 '^[1-9][0-9]* passed, 0 failed$'

# Nothing of a run is left, and the machine's key is as it was.
tally "a key of a run under HKEY_CURRENT_USER" "$(reg query "$runs" >/dev/null && reg query "$runs" /s)"
tally "a folder of a run in %TEMP%" "$(ls "$WINEPREFIX"/drive_c/users/*/Temp | grep 'QuintavoExtract selfcheck')"
tally "the machine's monitor key changed" "$(diff <(echo "$machine_before") <(machine_key))"
out=$("$here/../scripts/wine-run" "$bin/qxhost.exe" "$bin/QuintavoExtract.dll" selfcheck --fast 2>&1)
[ $? -eq 2 ] && grep -q 'selfcheck \[--folder DIR\] \[--quick\]' <<<"$out"
tally "selfcheck --fast: no usage" "$([ $? -eq 0 ] || echo "$out")"

echo "selfcheck: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
