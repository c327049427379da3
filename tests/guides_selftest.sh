#!/bin/sh
# The guides test on guides whose examples are known: one with right
# examples only, which it must pass, and one with wrong or unreadable ones,
# each of which it must fail, in each of the two forms of guide. A checker
# that lets a wrong example pass, or stops seeing one, changes the counts.
#
# usage: guides_selftest.sh SOURCEDIR PLUGHOST BINDIR SUFFIX [RUNNER]
#   the arguments of guides_test.sh.
set -u
src=$1
failed=0


# expect GUIDE SUMMARY ARG...: what the guides test, run with ARG... on
# GUIDE, says last, and the status that goes with it.
expect() {
  guide=$1 summary=$2
  shift 2
  out=$(sh "$src/tests/guides_test.sh" -g "tests/guides_fixtures/$guide" "$@" 2>&1)
  status=$?
  got=$(printf '%s\n' "$out" | tail -n 1)
  case $summary in *" 0 failed,"*) want_status=0 ;; *) want_status=1 ;; esac
  if [ "$got" = "$summary" ] && [ "$status" -eq "$want_status" ]; then
    echo "$guide: $got, as it must"
  else
    failed=$((failed + 1))
    echo "FAIL $guide: the guides test says \"$got\" with status $status;"
    echo "  it must say \"$summary\" with status $want_status. Its output:"
    printf '%s\n' "$out" | sed 's/^/    /'
  fi
}

expect right.txt "20 passed, 0 failed, 0 skipped (Windows only)" "$@"
expect wrong.txt "2 passed, 23 failed, 0 skipped (Windows only)" "$@"
expect right.md "7 passed, 0 failed, 0 skipped (Windows only)" "$@"
expect wrong.md "1 passed, 6 failed, 0 skipped (Windows only)" "$@"
[ "$failed" -eq 0 ]
