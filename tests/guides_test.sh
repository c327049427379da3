#!/bin/sh
# The guides hold what the plug-ins do: every example in README.md,
# docs/README.txt and docs/README.ja.txt, run through the built plug-ins with
# plughost. A BASIC line must give the answer it states after the ', a
# command line the output shown under it (stdout and stderr as a console
# shows them). guides_examples.awk says which lines are examples and how they
# are read; a line it cannot read fails the test.
#
# usage: guides_test.sh SOURCEDIR PLUGHOST BINDIR SUFFIX [RUNNER]
#   SUFFIX is the plug-ins' file suffix (.dll or .so); RUNNER, if given, runs
#   PLUGHOST (cmake/wine-run for the Windows build).
set -u
src=$1 plughost=$2 bin=$3 ext=$4 runner=${5:-}
export LC_ALL=C
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0 skipped=0

. "$(dirname "$0")/plughost_run.sh"

fail() {
  failed=$((failed + 1))
  printf 'FAIL %s: %s\n  %s\n' "$1" "$2" "$3"
}

# The declarations each plug-in registers, for the type a method returns.
for plugin in fieldtext textcodec; do
  run list "$bin/$plugin$ext"
  [ "$status" -eq 0 ] || { echo "plughost list $plugin$ext: status $status"; cat "$tmp/err"; exit 1; }
  cp "$tmp/out" "$tmp/$plugin.list"
done

# basic LOCATION LINE PLUGIN METHOD TYPE ANSWER ARG...
basic() {
  where=$1 line=$2 plugin=$3 method=$4 type=$5 want=$6
  shift 6
  returns=$(sed -n "s/^$method(.*) [Aa]s \([A-Za-z]*\)\$/\1/p" "$tmp/$plugin.list")
  if [ -z "$returns" ]; then
    fail "$where" "$line" "$plugin registers no method $method"
    return
  fi
  if [ "$returns" != "$type" ]; then
    fail "$where" "$line" "the answer is $type, $method returns $returns"
    return
  fi
  run call "$bin/$plugin$ext" "$method" "$@"
  got=$(cat "$tmp/out")
  if [ "$status" -ne 0 ] || [ -s "$tmp/err" ]; then
    fail "$where" "$line" "plughost ends with status $status: $(cat "$tmp/err")"
  elif [ "$got" != "$want" ]; then
    fail "$where" "$line" "the answer is \"$got\", the guide says \"$want\" (in plughost's escapes)"
  else
    passed=$((passed + 1))
  fi
}

# cli LOCATION LINE MORE REDIRECTED OUTPUT WORD...: the plug-ins named
# fieldtext.dll and textcodec.dll are the built ones.
last_status=
cli() {
  where=$1 line=$2 more=$3 redirected=$4 want=$5
  shift 5
  n=$#
  for word; do
    case $word in
      fieldtext.dll|textcodec.dll) word=$bin/${word%.dll}$ext ;;
      --no-startup) [ "$ext" = .dll ] || { skipped=$((skipped + 1)); last_status=; return; } ;;
    esac
    set -- "$@" "$word"
  done
  shift "$n"
  if [ "$redirected" -eq 1 ]; then
    run "$@"
    cp "$tmp/err" "$tmp/shown"
  else
    run "$@"
    # plughost writes its messages, and the plug-in's debugger output, before
    # any result.
    cat "$tmp/err" "$tmp/out" >"$tmp/shown"
  fi
  last_status=$status
  printf '%s\n' "$want" >"$tmp/want"
  [ -n "$want" ] || : >"$tmp/want"
  if [ "$more" -eq 1 ]; then
    head -n "$(wc -l <"$tmp/want")" "$tmp/shown" >"$tmp/shown.head"
    mv "$tmp/shown.head" "$tmp/shown"
  fi
  if cmp -s "$tmp/shown" "$tmp/want"; then
    passed=$((passed + 1))
  else
    fail "$where" "$line" "plughost shows (status $status):"
    sed 's/^/    /' "$tmp/shown"
    echo "  the guide says:"
    sed 's/^/    /' "$tmp/want"
  fi
}

# exit_status LOCATION LINE OUTPUT
exit_status() {
  if [ -z "$last_status" ]; then
    skipped=$((skipped + 1))
  elif [ "$last_status" = "$3" ]; then
    passed=$((passed + 1))
  else
    fail "$1" "$2" "the status is $last_status, the guide says $3"
  fi
}

unreadable() { fail "$1" "$2" "cannot read this example: $3"; }

for guide in README.md docs/README.txt docs/README.ja.txt; do
  awk -v guide="$guide" -f "$src/tests/guides_examples.awk" "$src/$guide" >"$tmp/plan" ||
    { echo "cannot read $guide"; exit 1; }
  if [ ! -s "$tmp/plan" ]; then
    fail "$guide" "" "no example found"
    continue
  fi
  before=$((passed + failed + skipped))
  last_status=
  . "$tmp/plan"
  echo "$guide: $((passed + failed + skipped - before)) examples"
done

echo "$passed passed, $failed failed, $skipped skipped (Windows only)"
[ "$failed" -eq 0 ]
