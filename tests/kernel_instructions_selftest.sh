#!/bin/sh
# The instruction check (kernel_instructions_test.sh) on rows made for it
# (kernel_instructions_planted.cpp): it must fail each row named here, with
# the function that runs the instruction, and no other row.
#
# usage: kernel_instructions_selftest.sh CHECK NM OBJDUMP PLANTED "LEVEL ROW FUNCTION INSTRUCTION"...
set -u
check=$1 nm=$2 objdump=$3 planted=$4; shift 4
expected=$# passed=0 failed=0

out=$(sh "$check" "$nm" "$objdump" "$planted" 2>&1)
if [ $? -eq 0 ]; then
  echo "FAIL: the check passes rows that run instructions above their level"; failed=$((failed + 1))
fi
for want in "$@"; do
  set -- $want
  line="FAIL: the $1 row holds $2: $3, which runs $4 "
  if printf '%s\n' "$out" | grep -F -q -- "$line"; then
    passed=$((passed + 1))
  else
    echo "FAIL: no line \"$line...\""; failed=$((failed + 1))
  fi
done
rows=$(printf '%s\n' "$out" | grep -c '^FAIL: ')
if [ "$rows" -ne "$expected" ]; then
  echo "FAIL: the check fails $rows rows, not $expected"; failed=$((failed + 1))
fi
if [ "$failed" -ne 0 ]; then
  echo "the check's output:"; printf '%s\n' "$out" | sed 's/^/    /'
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
