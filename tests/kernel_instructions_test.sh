#!/bin/sh
# Every function of each row of the kernel tables runs on a processor of the
# row's level: neither its object code nor that of the plug-ins' functions
# it calls holds an instruction above that level. (A machine that runs a
# higher level cannot show by running it that a row holds another level's
# kernels.) kernel_addresses prints where the functions lie; their code is read
# with objdump, from their first byte up to the next symbol.
#
# usage: kernel_instructions_test.sh NM OBJDUMP KERNEL_ADDRESSES
set -u
nm=$1 objdump=$2 program=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Instructions that each level brings, as objdump names them: SSE3 and
# SSSE3, then SSE4.1 and SSE4.2, then the VEX and EVEX encodings (AVX and
# after: every mnemonic that begins with v) and the
# bit instructions of POPCNT, LZCNT, BMI1 and BMI2; then AVX-512's: the
# opmask instructions, and any that names a ZMM or an opmask register (the
# awk below marks those as "zmm-or-opmask"). Not tzcnt: a processor
# without BMI1 runs it as bsf, which gives the same for the words other than
# zero that the compilers emit it for.
ssse3='lddqu|movddup|movshdup|movsldup|addsubp[sd]|h(add|sub)p[sd]|fisttp|monitor|mwait|pshufb|palignr|ph(add|sub)(w|d|sw)|pmaddubsw|pmulhrsw|psign[bwd]|pabs[bwd]'
sse4='pblendvb|pblendw|blendv?p[sd]|dpp[sd]|extractps|insertps|pextr[bdq]|pinsr[bdq]|pm(ax|in)(s[bd]|u[wd])|pmov[sz]x[bwd][wdq]|pmuldq|pmulld|ptest|pcmpeqq|pcmpgtq|packusdw|round[ps][sd]|mpsadbw|phminposuw|movntdqa|pcmp[ei]str[im]|crc32'
avx='v[a-z0-9]+|popcnt|lzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|pdep|pext|rorx|sarx|shlx|shrx'
above_scalar="$ssse3|$sse4|$avx"  # the scalar level may use what every x86-64 has, SSE2
above_sse2="$ssse3|$sse4|$avx"
above_ssse3="$sse4|$avx"
above_avx2='zmm-or-opmask|k[a-z]+[bwdq]'

"$program" >"$tmp/rows" || { echo "FAIL: $program did not run"; exit 1; }
# The symbols of the program's code, by address, in decimal.
"$nm" -n -t d "$program" | awk '$2 ~ /^[tTwW]$/ { print $1 + 0, $3 }' >"$tmp/symbols"
main_at=$(awk '$2 == "main" { print $1; exit }' "$tmp/symbols")
run_main=$(awk '$1 == "main" { print $2 }' "$tmp/rows")
if [ -z "$main_at" ] || [ -z "$run_main" ]; then
  echo "FAIL: main not found among the symbols or the program's lines"; exit 1
fi

: >"$tmp/result"
# Reads the function that begins at $1 (decimal), with the functions of the
# plug-ins' own that it calls or jumps to, and prints the row function's
# name, then the first function that runs an instruction in $above, with
# three of them, and how many such functions there are.
check() {
  queue=$1 seen=" $1 " row="" first="" count=0
  while [ -n "$queue" ]; do
    set -- $queue
    at=$1; shift; queue=$*
    # The function that begins there, and the next symbol's address.
    range=$(awk -v at="$at" '
      found && $1 > at + 0 { print name, $1; exit }
      $1 == at + 0 { found = 1; name = $2 }' "$tmp/symbols")
    if [ -z "$range" ]; then
      printf 'no function at %s' "$at"; return
    fi
    name=${range% *} stop=${range##* }
    [ -z "$row" ] && row=$name
    "$objdump" -d -M intel --no-show-raw-insn --start-address="$at" --stop-address="$stop" "$program" >"$tmp/code"
    runs=$(awk -F'\t' 'NF >= 2 {
             split($2, w, " "); print w[1]
             if ($2 ~ /zmm|[^a-z]k[0-7]([^0-9]|$)/) print "zmm-or-opmask"
           }' "$tmp/code" | grep -E -x -m 3 "($above)" | tr '\n' ' ')
    if [ -n "$runs" ]; then
      count=$((count + 1))
      [ -z "$first" ] && first="$name, which runs $runs"
    fi
    # GNU objdump writes "call   4a20 <name>", llvm-objdump "call<TAB>0x4a20 <name>".
    for next in $(sed -n 's/.*\t\(call\|jmp\)[[:space:]]*\(0x\)\{0,1\}\([0-9a-f]*\) <\([^>+]*\)>$/\3 \4/p' "$tmp/code" |
                  awk '$2 ~ /fieldtext|textcodec/ { print $1 }'); do
      next=$((0x$next))
      case $seen in *" $next "*) continue ;; esac
      seen="$seen$next "
      queue="$queue $next"
    done
  done
  [ "$count" -gt 0 ] && printf '%s: %s(%d function(s) in all)' "$row" "$first" "$count"
}

grep -v '^main ' "$tmp/rows" | sort -u | while read -r level address; do
  at=$((0x$address - 0x$run_main + main_at))
  case $level in
    scalar) above=$above_scalar ;;
    SSE2) above=$above_sse2 ;;
    SSSE3) above=$above_ssse3 ;;
    AVX2) above=$above_avx2 ;;
    *) echo passed >>"$tmp/result"; continue ;;  # the highest level: anything goes
  esac
  found=$(check "$at")
  if [ -z "$found" ]; then
    echo passed >>"$tmp/result"
  else
    echo "FAIL: the $level row holds $found"; echo failed >>"$tmp/result"
  fi
done

passed=$(grep -c passed "$tmp/result") failed=$(grep -c failed "$tmp/result")
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
