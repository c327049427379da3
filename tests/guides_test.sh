#!/bin/sh
# The guides hold what the plug-ins do: every example in README.md,
# docs/README.txt and docs/README.ja.txt, run through the built plug-ins with
# plughost. A BASIC line must give the answer it states after the ', a
# command line the output shown under it (stdout and stderr as a console
# shows them), an example argument of the arguments table must be taken.
# guides_examples.awk says which lines are examples and how they are read; a
# line it cannot read fails the test.
#
# usage: guides_test.sh [-g GUIDE]... SOURCEDIR PLUGHOST BINDIR SUFFIX [RUNNER]
#   GUIDE, a file below SOURCEDIR, is read in place of the three guides (and
#   needs no opening list);
#   SUFFIX is the plug-ins' file suffix (.dll or .so); RUNNER, if given, runs
#   PLUGHOST (cmake/wine-run for the Windows build).
set -u
guides= fixture=1
while [ "${1:-}" = -g ]; do guides="$guides $2"; shift 2; done
[ -n "$guides" ] || { guides="README.md docs/README.txt docs/README.ja.txt"; fixture=0; }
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
  # BASIC names are in any case, as plughost takes them.
  returns=$(awk -v m="$method" 'index($0, "(") && tolower(substr($0, 1, index($0, "(") - 1)) == tolower(m) {
    sub(/.* [Aa]s /, ""); print }' "$tmp/$plugin.list")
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

# shown LOCATION LINE MORE OUTPUT: $tmp/shown against the OUTPUT under the
# command in the guide; with MORE, OUTPUT is only its first lines.
shown() {
  printf '%s\n' "$4" >"$tmp/want"
  [ -n "$4" ] || : >"$tmp/want"
  if [ "$3" -eq 1 ]; then
    head -n "$(wc -l <"$tmp/want")" "$tmp/shown" >"$tmp/shown.head"
    mv "$tmp/shown.head" "$tmp/shown"
  fi
  if cmp -s "$tmp/shown" "$tmp/want"; then
    passed=$((passed + 1))
  else
    fail "$1" "$2" "the console shows (status $status):"
    sed 's/^/    /' "$tmp/shown"
    echo "  the guide says:"
    sed 's/^/    /' "$tmp/want"
  fi
}

# cli LOCATION LINE MORE FILE OUTPUT WORD...: the plug-ins named
# fieldtext.dll and textcodec.dll are the built ones, and @NAME is the file
# that a command before wrote, if it is NAME. With a FILE, stdout goes into
# it and the console shows only stderr. Words with text beyond ASCII are
# typed as in a console of the Japanese code page (plughost_run.sh).
last_status=
cli() {
  where=$1 line=$2 more=$3 file=$4 want=$5
  shift 5
  n=$# japanese=0
  for word; do
    case $word in
      fieldtext.dll|textcodec.dll) word=$bin/${word%.dll}$ext ;;
      --no-startup) [ "$ext" = .dll ] || { skipped=$((skipped + 1)); last_status=skipped; japanese=0; return; } ;;
      @*) [ ! -f "$tmp/file.name" ] || [ "${word#@}" != "$(cat "$tmp/file.name")" ] || word=@$tmp/file ;;
      *[!\ -~]*) japanese=1 ;;
    esac
    set -- "$@" "$word"
  done
  shift "$n"
  run "$@"
  japanese=0
  last_status=$status
  if [ -n "$file" ]; then
    cp "$tmp/raw" "$tmp/file"
    printf '%s\n' "$file" >"$tmp/file.name"
    cp "$tmp/err" "$tmp/shown"
  else
    # plughost writes its messages, and the plug-in's debugger output, before
    # any result.
    cat "$tmp/err" "$tmp/out" >"$tmp/shown"
  fi
  shown "$where" "$line" "$more" "$want"
}

# show_file LOCATION LINE MORE CODEPAGE FILE OUTPUT: the file that a command
# before wrote, as a console in that code page shows it ("": as it is).
show_file() {
  status=0
  if [ ! -f "$tmp/file.name" ] || [ "$(cat "$tmp/file.name")" != "$5" ]; then
    fail "$1" "$2" "no command before wrote $5"
    last_status=1
    return
  fi
  if [ -n "$4" ]; then iconv -f "$4" -t UTF-8 <"$tmp/file" >"$tmp/shown" || status=1; else cp "$tmp/file" "$tmp/shown"; fi
  # The console's next prompt starts on a line of its own.
  [ ! -s "$tmp/shown" ] || [ -z "$(tail -c 1 "$tmp/shown")" ] || echo >>"$tmp/shown"
  last_status=$status
  shown "$1" "$2" "$3" "$6"
}

# exit_status LOCATION LINE OUTPUT: the status of the command just before.
exit_status() {
  if [ "$last_status" = skipped ]; then
    skipped=$((skipped + 1))
  elif [ "$last_status" = "$3" ]; then
    passed=$((passed + 1))
  else
    fail "$1" "$2" "the status is $last_status, the guide says $3"
  fi
}

# typed LOCATION LINE TYPE WORD: plughost takes WORD as an argument of TYPE.
typed() {
  case $3 in
    String) run call "$bin/textcodec$ext" vep_RemoveCRLF "$4" ;;
    Integer) run call "$bin/fieldtext$ext" Zo_NthField a , "$4" ;;
    Color) run call "$bin/fieldtext$ext" Zo_MakeStyle 0 '' 0 0 "$4" ;;
    *) run call "$bin/textcodec$ext" vep_Sound2String "$4" ;;
  esac
  if [ "$status" -ne 0 ] || [ -s "$tmp/err" ]; then
    fail "$1" "$2" "plughost refuses $4 as $3 (status $status): $(cat "$tmp/err")"
  else
    passed=$((passed + 1))
  fi
}

# opening_list LOCATION LINE PLUGIN WORDS: the opening list's part for PLUGIN
# names every method that plughost lists for it.
opening_list() {
  missing=
  for method in $(awk 'index($0, "(") { print substr($0, 1, index($0, "(") - 1) }' "$tmp/$3.list"); do
    case " $4 " in *" $method "*) ;; *) missing="$missing $method" ;; esac
  done
  if [ -n "$missing" ]; then
    fail "$1" "$2" "the opening list of $3.dll leaves out what plughost list shows:$missing"
  else
    passed=$((passed + 1))
  fi
}

unreadable() { fail "$1" "$2" "cannot read this example: $3"; }

for guide in $guides; do
  awk -v guide="$guide" -v fixture="$fixture" -f "$src/tests/guides_examples.awk" "$src/$guide" >"$tmp/plan" ||
    { echo "cannot read $guide"; exit 1; }
  if [ ! -s "$tmp/plan" ]; then
    fail "$guide" "" "no example found"
    continue
  fi
  before=$((passed + failed + skipped))
  last_status=
  rm -f "$tmp/file.name"
  . "$tmp/plan"
  echo "$guide: $((passed + failed + skipped - before)) examples"
done

echo "$passed passed, $failed failed, $skipped skipped (Windows only)"
[ "$failed" -eq 0 ]
