#!/bin/sh
# The format check (format_test.sh) on a tree made for it, with the
# project's .clang-format: a file as clang-format has it, a table kept
# between clang-format off and on, a misformatted file in build/, which is
# no source, and misformatted sources. It must fail the tree and name the
# misformatted sources alone, and pass it once they are mended; the same
# with the tree as a git checkout, where it asks git for the sources.
#
# usage: format_selftest.sh CHECK CLANG_FORMAT SOURCEDIR
set -u
check=$1 clang_format=$2 src=$3
failed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# No git checkout above the tree counts, wherever the temporary folder is.
GIT_CEILING_DIRECTORIES=$(dirname "$tmp")
export GIT_CEILING_DIRECTORIES

cp "$src/.clang-format" "$tmp/"
mkdir -p "$tmp/build" "$tmp/lib"
printf 'int Sum(int a, int b) { return a + b; }\n' >"$tmp/good.cpp"
{
  echo 'const int kTable[] = {'
  echo '    // clang-format off'
  echo '    1,  2,'
  echo '    30, 40,'
  echo '    // clang-format on'
  echo '};'
} >"$tmp/fenced.h"
printf 'int  Made ( ) {return 1;}\n' >"$tmp/build/made.cpp"
printf 'int  Sum(int a,int b){return a+b;}\n' >"$tmp/lib/bad.c"
printf '#pragma once\nint   Twice(int a);\n' >"$tmp/lib/bad.h"

# expect STATUS FAILS...: the check on the tree exits with STATUS (0 or 1)
# and its FAIL lines name exactly the files FAILS.
expect() {
  want=$1
  shift
  out=$(sh "$check" "$clang_format" "$tmp" 2>&1)
  status=$?
  named=$(printf '%s\n' "$out" | sed -n 's/^FAIL: //p' | tr '\n' ' ')
  names=""
  for f in "$@"; do names="$names$f "; done
  if [ "$status" -ne "$want" ] || [ "$named" != "$names" ]; then
    echo "FAIL: expected status $want naming ${names:-none}; got $status naming ${named:-none}:"
    printf '%s\n' "$out" | sed 's/^/    /'
    failed=$((failed + 1))
  fi
}

expect 1 lib/bad.c lib/bad.h
"$clang_format" -i "$tmp/lib/bad.c" "$tmp/lib/bad.h"
expect 0

# As a git checkout: build/ ignored, a source not yet added checked too.
if command -v git >/dev/null 2>&1; then
  printf '/build/\n' >"$tmp/.gitignore"
  git -C "$tmp" init -q
  git -C "$tmp" add .gitignore good.cpp fenced.h lib/bad.c lib/bad.h
  printf 'int  Sum(int a,int b){return a+b;}\n' >"$tmp/lib/keep.c"
  expect 1 lib/keep.c
  rm "$tmp/lib/keep.c"
  expect 0
fi

[ "$failed" -eq 0 ] && echo "the format check names the misformatted sources alone"
[ "$failed" -eq 0 ]
