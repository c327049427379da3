#!/bin/sh
# The export and import check on DLLs built for it: it passes the sound one,
# and on each flawed one it fails with the line that names the flaw, and
# with no other.
#
# usage: dll_interface_flaws_test.sh CHECK OBJDUMP VERSION SOUND FLAWED:MESSAGE...
set -u
check=$1 objdump=$2 version=$3 sound=$4; shift 4
passed=0 failed=0

if out=$(sh "$check" "$objdump" "$version" "$sound" 2>&1); then
  passed=$((passed + 1))
else
  echo "FAIL: the check fails the sound DLL:"; printf '%s\n' "$out" | sed 's/^/    /'; failed=$((failed + 1))
fi

for flawed in "$@"; do
  file=${flawed%%:*} message=${flawed#*:}
  out=$(sh "$check" "$objdump" "$version" "$file" 2>&1)
  status=$?
  flaws=$(printf '%s\n' "$out" | grep -c '^FAIL: ')
  if [ "$status" -ne 0 ] && [ "$flaws" -eq 1 ] && printf '%s\n' "$out" | grep -F -q -- "$message"; then
    passed=$((passed + 1))
  else
    echo "FAIL: $(basename "$file"): expected the check to fail with \"$message\" alone; status $status, output:"
    printf '%s\n' "$out" | sed 's/^/    /'; failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
