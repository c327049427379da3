#!/bin/sh
# plughost's command line as a user meets it: listings, calls, raw output,
# the debugger output of a load without the start-up, and every kind of bad
# input, which must give exit status 2, one line on stderr and nothing on
# stdout; a plug-in that breaks the host's rules gives status 1 the same way.
#
# usage: plughost_cli_test.sh PLUGHOST BINDIR SUFFIX [RUNNER]
#   SUFFIX is the plug-ins' file suffix (.dll or .so); RUNNER, if given, runs
#   PLUGHOST (cmake/wine-run for the Windows build).
set -u
plughost=$1 bin=$2 ext=$3 runner=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0
fieldtext=$bin/fieldtext$ext textcodec=$bin/textcodec$ext

. "$(dirname "$0")/plughost_run.sh"

fail() {
  failed=$((failed + 1))
  echo "FAIL: $*"
  echo "  status $status; stdout:"; sed 's/^/    /' "$tmp/out"
  echo "  stderr:"; sed 's/^/    /' "$tmp/err"
}

# expect EXPECTED_STDOUT ARGS...: success, that output, nothing on stderr.
expect() {
  want=$1; shift
  run "$@"
  printf '%s\n' "$want" >"$tmp/want"
  if [ "$status" -eq 0 ] && cmp -s "$tmp/out" "$tmp/want" && [ ! -s "$tmp/err" ]; then
    passed=$((passed + 1))
  else
    fail "plughost $*"; echo "  expected:"; sed 's/^/    /' "$tmp/want"
  fi
}

# fails STATUS PATTERN ARGS...: that exit status, nothing on stdout, one line
# on stderr that holds PATTERN, in printable ASCII: the bytes it quotes are
# written \xNN, which every console shows alike.
fails() {
  want=$1 pattern=$2; shift 2
  run "$@"
  if [ "$status" -eq "$want" ] && [ ! -s "$tmp/out" ] && [ "$(wc -l <"$tmp/err")" -eq 1 ] &&
     grep -qF -- "$pattern" "$tmp/err" && ! LC_ALL=C grep -q '[^ -~]' "$tmp/err"; then
    passed=$((passed + 1))
  else
    fail "plughost $* (expected status $want and one line holding: $pattern)"
  fi
}

# bad PATTERN ARGS...: bad input, which the host or plughost refuses: status 2.
bad() { fails 2 "$@"; }

# What plughost lists: the interface version, then what each plug-in
# registers, as testsupport/ gives it for the C++ tests too.
declarations=$(dirname "$0")/../testsupport
fieldtext_list="interface version 5
$(cat "$declarations/fieldtext.declarations")"
textcodec_list="interface version 5
$(cat "$declarations/textcodec.declarations")"

# Listings and calls.
expect "$fieldtext_list" list "$fieldtext"
expect "$textcodec_list" list "$textcodec"
expect 'cd' call "$fieldtext" Zo_NthField 'ab,cd,ef' ',' 2
expect '' call "$fieldtext" Zo_NthField 'ab,cd,ef' ',' 4
expect '3' call "$fieldtext" zo_countfields 'ab,cd,ef' ','
expect '7' call "$fieldtext" Zo_NthFieldtop 'ab,cd,ef' ',' 3
expect '4' call "$fieldtext" Zo_Fieldtop 'ab,cd,ef' ',' 4
expect '1' call "$fieldtext" Zo_Fieldnumber 'ab,cd,ef' ',' -2147483648
expect '2' call "$fieldtext" Zo_CountFields 'x\x83\x5cy\x5cz' '\x5c'
expect '0' call "$fieldtext" Zo_GetFontID 'Arial'
expect '' call "$fieldtext" Zo_MakeStyle 1 'Arial' 0 12 '&hFF00ff'
expect '' call "$fieldtext" Zo_MakeStyle 1 'Arial' 0 12 16777215
expect 'YQBi' call "$textcodec" vep_Base64Encode 'a\x00b'
expect '\xFF\xFE\xFD' call "$textcodec" vep_Base64Decode '//79'
expect 'a\\b\r\x00' call "$textcodec" vep_RemoveCRLF 'a\r\n\\b\r\x00'
expect '' call "$textcodec" vep_Sound2String 0
expect '' call "$textcodec" vep_Sound2String -1
expect '' call "$textcodec" vep_Sound2String 2147483647

# Options also after the plug-in; after the method, every word is an argument.
run call "$fieldtext" --raw Zo_NthField 'ab,cd' ',' 2
if [ "$status" -eq 0 ] && [ "$(cat "$tmp/raw")" = cd ] && [ "$(wc -c <"$tmp/raw")" -eq 2 ] && [ ! -s "$tmp/err" ]; then
  passed=$((passed + 1))
else
  fail "plughost call PLUGIN --raw"
fi
expect '--raw' call "$textcodec" vep_RemoveCRLF --raw

# Text typed as it stands in a console of the Japanese code page 932
# (plughost_run.sh): the second byte &h5C of 表, ソ and 能 (&h95 &h5C,
# &h83 &h5C, &h94 &h5C) is no escape, and the escapes after them still work;
# 表示,予定 is two fields. What a message quotes of such a text is written
# \xNN, never raw.
japanese=1
expect '2' call "$fieldtext" Zo_CountFields '表示,予定' ','
expect '\x95\\\x83\\\x94\\\n,\\,' call "$textcodec" vep_RemoveCRLF '表ソ能\n,\\\x2c'
bad 'bad escape: a backslash before the byte \x8E at byte 1 (use' call "$fieldtext" Zo_CountFields 'a\示' ','
bad 'bad escape \q at byte 2 (use' call "$fieldtext" Zo_CountFields 'ソ\q' ','
bad 'registers no method Zo_\x95\' call "$fieldtext" 'Zo_表'
bad 'not an integer: "\x94\' call "$fieldtext" Zo_NthField a , '能'
bad 'cannot open \x95\.dll' list '表.dll'
japanese=0

# A String argument from a file, byte for byte: a text longer than a command
# line takes. \x40 is a text's own leading @.
printf 'a\000\\x41\r\n\203\\' >"$tmp/argument"
expect 'YQBceDQxDQqDXA==' call "$textcodec" vep_Base64Encode "@$tmp/argument"
: >"$tmp/empty"
expect '' call "$textcodec" vep_Base64Encode "@$tmp/empty"
expect '@x' call "$textcodec" vep_RemoveCRLF '\x40x'
bad 'cannot read the file' call "$textcodec" vep_Base64Encode "@$tmp/no_such_file"
bad 'no file named after the @' call "$textcodec" vep_Base64Encode @
bad 'not an integer' call "$fieldtext" Zo_NthField a , "@$tmp/argument"

# A Color result, printed as a decimal.
refused=$bin/refusedplugin$ext
expect '1056816' call "$refused" Shade '&h102030'
expect '16777215' call "$refused" Shade 16777215
expect '0' call "$refused" Shade '&h0'

# --raw writes the bytes as they are, without a line end.
run call --raw "$textcodec" vep_Base64Decode 'AA0KDQr/'
if [ "$status" -eq 0 ] && [ "$(od -An -tx1 "$tmp/raw" | tr -d ' \n')" = "000d0a0d0aff" ] && [ ! -s "$tmp/err" ]; then
  passed=$((passed + 1))
else
  fail "plughost call --raw: bytes $(od -An -tx1 "$tmp/raw")"
fi

# A load without the start-up (Windows only): the plug-in's one debugger
# message appears on stderr, once; the methods work as usual.
if [ "$ext" = ".dll" ]; then
  run list --no-startup "$textcodec"
  if [ "$status" -eq 0 ] && printf '%s\n' "$textcodec_list" | cmp -s - "$tmp/out" &&
     [ "$(cat "$tmp/err")" = "[Wexel] Error: Globals did not get instantiated as expected." ]; then
    passed=$((passed + 1))
  else
    fail "plughost list --no-startup"
  fi
  run call --no-startup "$textcodec" vep_Base64Encode 'Man'
  if [ "$status" -eq 0 ] && [ "$(cat "$tmp/out")" = "TWFu" ] && [ "$(wc -l <"$tmp/err")" -eq 1 ]; then
    passed=$((passed + 1))
  else
    fail "plughost call --no-startup"
  fi
else
  bad 'Windows only' list --no-startup "$textcodec"
fi

# Calls the host itself refuses (status 2), and a plug-in that breaks the
# host's rules (status 1).
expect "interface version 5
Odd() as Sound
Nine(a As Integer, b As Integer, c As Integer, d As Integer, e As Integer, f As Integer, g As Integer, h As Integer, i As Integer) as Integer
NoRoutine() as Integer
Shade(c As Color) as Color
Copied() as Integer" list "$refused"
bad 'Odd: the host cannot take a result of this type' call "$refused" Odd
bad 'Nine: the host calls methods of at most 8 arguments' call "$refused" Nine 1 2 3 4 5 6 7 8 9
fails 1 'NoRoutine has no routine' call "$refused" NoRoutine
fails 1 "Copied: its record or declaration lies outside the plug-in's module image" call "$refused" Copied

# Bad input.
printf 'no module at all\n' >"$tmp/text$ext"
bad 'cannot open' list "$bin/no_such_plugin$ext"
bad "$tmp/text$ext is no loadable module (" list "$tmp/text$ext"
# The system's text names the file where it has an insert for it.
if grep -q '%1' "$tmp/err"; then fail "plughost list of no module: the message leaves %1 in"; fi
bad 'exports no REALPluginMain' list "$bin/notaplugin$ext"
bad 'registers no method Zo_Nothing' call "$fieldtext" Zo_Nothing
bad 'takes 2 arguments, got 1' call "$fieldtext" Zo_CountFields 'a'
bad 'takes 2 arguments, got 3' call "$fieldtext" Zo_CountFields 'a' ',' 1
bad 'takes 1 argument, got 0' call "$textcodec" vep_Base64Encode
bad 'integer out of range' call "$fieldtext" Zo_NthField 'a' ',' 2147483648
bad 'integer out of range' call "$fieldtext" Zo_NthField 'a' ',' -2147483649
bad 'not an integer' call "$fieldtext" Zo_NthField 'a' ',' 1x
bad 'bad escape' call "$fieldtext" Zo_CountFields 'a\q' ','
bad 'bad escape' call "$textcodec" vep_Base64Encode 'a\x4'
bad 'bad escape' call "$textcodec" vep_Base64Encode 'a\'
bad 'colour out of range: 16777216 (use &h0 to &hFFFFFF, or 0 to 16777215)' call "$fieldtext" Zo_MakeStyle 1 'Arial' 0 12 16777216
bad 'colour out of range: &h1000000 (use &h0 to &hFFFFFF, or 0 to 16777215)' call "$fieldtext" Zo_MakeStyle 1 'Arial' 0 12 '&h1000000'
bad 'not a colour' call "$fieldtext" Zo_MakeStyle 1 'Arial' 0 12 '&hx'
bad 'unknown option --bogus' call --bogus "$fieldtext" Zo_GetFontID x
bad 'unknown option --bogus' call "$fieldtext" --bogus Zo_GetFontID x
bad 'unknown option --raw' list --raw "$fieldtext"
bad 'unknown command' show "$fieldtext"
bad 'no plug-in given' list
bad 'no method given' call "$fieldtext"
bad 'nothing more' list "$fieldtext" extra
# No arguments at all: the usage on stderr, as for other usage errors.
run
if [ "$status" -eq 2 ] && [ ! -s "$tmp/out" ] && head -n 1 "$tmp/err" | grep -q '^usage: plughost list'; then
  passed=$((passed + 1))
else
  fail "plughost without arguments (expected status 2 and the usage on stderr)"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
