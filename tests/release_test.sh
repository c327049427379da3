#!/usr/bin/env bash
# The release, as a user gets it: scripts/release run in two copies of the
# source tree, in folders of different names and lengths, gives the same zip
# byte for byte; the unpacked zip's checksums hold, its DLLs have the
# interface and version resource a host needs (dll_interface_test.sh), and
# its plughost.exe runs them under wine.
#
# usage: tests/release_test.sh (from the source tree; SOURCE_DATE_EPOCH
# defaults to the commit's time)
set -euo pipefail
cd "$(dirname "$0")/.."
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The files a clone would hold, with the work not yet committed; the two
# builds run side by side.
builds=()
for copy in a "second copy of the sources"; do
  mkdir -p "$work/$copy"
  git ls-files -co --exclude-standard -z | tar -c --null -T - | tar -x -C "$work/$copy"
  (cd "$work/$copy" && bash scripts/release >/dev/null) &
  builds+=("$!")
done
for build in "${builds[@]}"; do wait "$build" || fail "scripts/release failed"; done

zip_a=$(ls "$work/a"/build/release/*.zip)
name=$(basename "$zip_a")
zip_b="$work/second copy of the sources/build/release/$name"
version=$(sed -n 's/^project(plugins VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$name" = "fieldtext-textcodec-$version-win32.zip" ] ||
  fail "unexpected name $name"
cmp "$zip_a" "$zip_b" || fail "the two builds' zips differ"
! grep -l -F -e "$work" -e "$PWD" "$work/a"/build/release/bin/*.dll "$work/a"/build/release/bin/plughost.exe ||
  fail "a build path is left in these files"
sha256sum "$zip_a" | sed "s|  .*|  $name|"

unzip -q "$zip_a" -d "$work/unpacked"
cd "$work/unpacked"
expected="CHANGES.txt LICENSE.txt README.ja.txt README.txt SHA256SUMS.txt fieldtext.dll plughost.exe textcodec.dll"
[ "$(LC_ALL=C ls | tr '\n' ' ')" = "$expected " ] || fail "the zip holds: $(ls | tr '\n' ' ')"
sha256sum --quiet -c SHA256SUMS.txt || fail "SHA256SUMS.txt does not match"
[ "$(sed 's/  .*//' SHA256SUMS.txt | wc -l)" -eq 7 ] || fail "SHA256SUMS.txt does not list the 7 other files"

# The exports, imports, oldest system and version resource, as the build's
# own test checks them; then what only the release has.
objdump=i686-w64-mingw32-objdump
sh "$OLDPWD/tests/dll_interface_test.sh" --starts-on-xp "$objdump" "$version" fieldtext.dll textcodec.dll plughost.exe ||
  fail "the zip's DLLs or plughost.exe"
for file in fieldtext.dll textcodec.dll plughost.exe; do
  grep -qx "Time/Date[[:space:]]*$(TZ=UTC LC_ALL=C date -d "@$SOURCE_DATE_EPOCH" '+%a %b %e %H:%M:%S %Y')" <<<"$(TZ=UTC "$objdump" -p "$file")" ||
    fail "$file's time stamp is not SOURCE_DATE_EPOCH"
  ! grep -q '\.debug' <<<"$("$objdump" -h "$file")" || fail "$file is not stripped"
done

# The guides open in Notepad: CR-LF line ends only, the Japanese one with a
# UTF-8 byte order mark.
for doc in README.txt README.ja.txt CHANGES.txt LICENSE.txt; do
  [ "$(tr -cd '\n' < "$doc" | wc -c)" -eq "$(grep -c $'\r$' "$doc")" ] || fail "$doc has a line without CR-LF"
done
[ "$(head -c 3 README.ja.txt | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.ja.txt has no byte order mark"

# A short session of the zip's plughost on the zip's DLLs.
run() { "$OLDPWD/cmake/wine-run" plughost.exe "$@" | tr -d '\r'; }
check() {
  local want=$1; shift
  local got; got=$(run "$@")
  [ "$got" = "$want" ] || fail "plughost $*: got '$got', want '$want'"
}
grep -qx 'Zo_CountFields(source As String, separator As String) as Integer' <<<"$(run list fieldtext.dll)" ||
  fail "plughost list fieldtext.dll lacks Zo_CountFields"
check 'cd' call fieldtext.dll Zo_NthField 'ab,cd,ef' ',' 2
check 'cd' call fieldtext.dll Zo_FieldAt 'ab,cd,ef' ',' 4
check '7' call fieldtext.dll Zo_NextFieldtop 'ab,cd,ef' ',' 4
grep -qx 'Zo_CSVQuote(field As String, separator As String) as String' <<<"$(run list fieldtext.dll)" ||
  fail "plughost list fieldtext.dll lacks Zo_CSVQuote"
check 'b,c' call fieldtext.dll Zo_CSVFieldAt '\x22b,c\x22,d' ',' 1
check '7' call fieldtext.dll Zo_NextCSVFieldtop '\x22b,c\x22,d' ',' 1
check '11' call fieldtext.dll Zo_NextCSVRecordtop 'a,\x22b\r\nc\x22\r\nd' ',' 1
check '"a,b"' call fieldtext.dll Zo_CSVQuote 'a,b' ','
check '1' call fieldtext.dll Zo_CountFields '\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E,\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88,\xE3\x81\xA7\xE3\x81\x99' ','
check '3' call fieldtext.dll Zo_CountFields '\x93\xFA\x96\x7B\x8C\xEA,\x83\x65\x83\x4C\x83\x58\x83\x67,\x82\xC5\x82\xB7' ','
check 'SGVsbG8sIHdvcmxk' call textcodec.dll vep_Base64Encode 'Hello, world'
check 'onetwo' call textcodec.dll vep_RemoveCRLF 'one\r\ntwo'
echo "release: the same bytes from both builds; the zip's files check out"
