#!/bin/sh
# Each plug-in DLL exports REALPluginMain alone, under its undecorated name,
# and imports nothing but KERNEL32.dll and msvcrt.dll, so that a host can load
# it with no other file beside it. Each carries a version resource, which
# Windows shows in the file's Properties.
#
# usage: dll_interface_test.sh OBJDUMP DLL...
set -u
objdump=$1; shift
passed=0 failed=0

for dll in "$@"; do
  name=$(basename "$dll")
  if ! dump=$("$objdump" -p "$dll"); then
    echo "FAIL: $name: objdump could not read it"; failed=$((failed + 1)); continue
  fi
  # The export address table's entries, and the names in the name table.
  entries=$(printf '%s\n' "$dump" | sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' | grep -c '^[[:space:]]*\[')
  names=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
  imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')

  if [ "$entries" -eq 1 ] && [ "$names" = "REALPluginMain" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name exports $entries entries, named: $(printf '%s' "$names" | tr '\n' ' ')"; failed=$((failed + 1))
  fi
  unexpected=$(printf '%s\n' $imports | grep -vx -e 'KERNEL32.dll' -e 'msvcrt.dll')
  if [ -n "$imports" ] && [ -z "$unexpected" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name imports: ${imports:-nothing}"; failed=$((failed + 1))
  fi
  # A type entry of the resource directory with the id of RT_VERSION (16).
  if printf '%s\n' "$dump" | sed -n '/^The .rsrc Resource Directory section/,/^$/p' |
       grep -q '^[0-9a-f]*   Entry: ID: 0x000010,'; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name has no version resource"; failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
