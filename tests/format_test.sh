#!/bin/sh
# The C and C++ sources of the tree against .clang-format: every *.c, *.cpp
# and *.h that git tracks or would track where the tree is a git checkout,
# else every one outside build/. Fails, naming each file that clang-format
# would change and its first places, when there is one. A table that reads
# better aligned by hand stands between "// clang-format off" and
# "// clang-format on".
#
# usage: format_test.sh CLANG_FORMAT SOURCEDIR
set -u
clang_format=$1 src=$2

if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "FAIL: no $clang_format to run (scripts/setup installs clang-format-14)"
  exit 1
fi
cd "$src" || exit 1
if [ ! -f .clang-format ]; then
  echo "FAIL: no .clang-format in $src"
  exit 1
fi

if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  files=$(git ls-files --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h' | LC_ALL=C sort -u)
else
  files=$(find . \( -path ./build -o -path ./.git \) -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print |
    sed 's|^\./||' | LC_ALL=C sort)
fi
if [ -z "$files" ]; then
  echo "FAIL: no C or C++ sources in $src"
  exit 1
fi

checked=0 changed=0
old_ifs=$IFS
IFS='
'
for f in $files; do
  [ -f "$f" ] || continue  # tracked, but deleted in the work tree
  checked=$((checked + 1))
  if ! out=$("$clang_format" --dry-run --Werror "$f" 2>&1); then
    changed=$((changed + 1))
    echo "FAIL: $f"
    printf '%s\n' "$out" | head -n 6 | sed 's/^/    /'
  fi
done
IFS=$old_ifs

if [ "$changed" -ne 0 ]; then
  echo "$changed of $checked files would change under $("$clang_format" --version);"
  echo "clang-format -i FILE... formats them in place"
  exit 1
fi
echo "$checked files as .clang-format has them"
