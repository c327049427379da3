#!/bin/sh
# cmake/wine-gtest-run with a runner in place of wine that prints what a
# GoogleTest program prints and ends as a table of cases says: the program
# runs once more only when the runner died of signal 11 after every test
# passed; any other end stands at once, and the second run's end stands.
#
# usage: wine_gtest_run_test.sh WINE_GTEST_RUN
set -u
wrapper=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0

# The runner: its n-th run does the n-th of $RUNS, OUTPUT:END with commas
# between them, where
# OUTPUT is passed, failed (a test failed) or cut (no summary) and END an
# exit status or segv (killed by signal 11).
cat >"$tmp/runner" <<'RUNNER'
#!/bin/sh
ulimit -c 0
n=$(($(cat "$COUNT") + 1)); echo "$n" >"$COUNT"
set -- $(echo "$RUNS" | tr , " "); shift $((n - 1)); step=$1
echo "[ RUN      ] Suite.Test"
case ${step%%:*} in
  passed) echo "[       OK ] Suite.Test (0 ms)"; echo "[  PASSED  ] 1 test." ;;
  failed) echo "[  FAILED  ] Suite.Test (0 ms)"; echo "[  PASSED  ] 0 tests."; echo "[  FAILED  ] 1 test, listed below:" ;;
esac
case ${step#*:} in
  segv) kill -s SEGV $$ ;;
  *) exit "${step#*:}" ;;
esac
RUNNER
chmod +x "$tmp/runner"

# RUNS, then the status and number of runs that the wrapper must give.
while read -r runs status count; do
  echo 0 >"$tmp/count"
  out=$(COUNT="$tmp/count" RUNS="$runs" WINE_RUN="$tmp/runner" sh "$wrapper" program.exe 2>&1)
  got=$? ran=$(cat "$tmp/count")
  if [ "$got" -eq "$status" ] && [ "$ran" -eq "$count" ] && printf '%s\n' "$out" | grep -q '^\[ RUN      \] Suite.Test$'; then
    passed=$((passed + 1))
  else
    echo "FAIL: runs '$runs': status $got after $ran runs, want $status after $count; output:"
    printf '%s\n' "$out" | sed 's/^/    /'; failed=$((failed + 1))
  fi
done <<'CASES'
passed:0 0 1
passed:segv,passed:0 0 2
passed:segv,passed:segv 139 2
passed:segv,failed:1 1 2
passed:segv,cut:segv 139 2
failed:segv 139 1
cut:segv 139 1
passed:1 1 1
passed:134 134 1
failed:1 1 1
passed:139,passed:0 0 2
CASES

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
