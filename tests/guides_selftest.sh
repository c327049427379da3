#!/bin/sh
# The guides test on guides whose examples are known: one with right
# examples only, which it must pass, and one with wrong or unreadable ones,
# each of which it must fail, in each of the two forms of guide; and one
# with right answers, run with a plughost that writes a message on stderr
# at every call, which must fail every example. A checker that lets a wrong
# example pass, or stops seeing one, changes the counts.
#
# usage: guides_selftest.sh SOURCEDIR PLUGHOST BINDIR SUFFIX [RUNNER]
#   the arguments of guides_test.sh.
set -u
src=$1
failed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A runner that writes a message on stderr, as a plug-in may on its load,
# then runs plughost as the given runner does.
{
  echo '#!/bin/sh'
  echo 'echo "a message on every load" >&2'
  printf 'exec %s "$@"\n' "${5:-}"
} >"$tmp/noisy"
chmod +x "$tmp/noisy"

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
expect wrong.txt "2 passed, 27 failed, 0 skipped (Windows only)" "$@"
expect right.md "7 passed, 0 failed, 0 skipped (Windows only)" "$@"
expect wrong.md "1 passed, 8 failed, 0 skipped (Windows only)" "$@"
expect stderr.txt "0 passed, 2 failed, 0 skipped (Windows only)" "$1" "$2" "$3" "$4" "$tmp/noisy"
[ "$failed" -eq 0 ]
