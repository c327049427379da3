#!/bin/sh
# Each plug-in DLL exports REALPluginMain alone, under its undecorated name.
# Each DLL and program (plughost.exe) imports nothing but KERNEL32.dll and
# msvcrt.dll, so that it needs no other file beside it, and carries a version
# resource naming VERSION (the resource type RT_VERSION, whose fixed file
# version is VERSION's three numbers and a 0, and whose original file name is
# the file's), which Windows shows in the file's Properties. A file whose header
# says it starts on Windows 5.x (XP) imports none of the functions below,
# which came with Vista or later: its loader would refuse the file. With
# --starts-on-xp (the release), every file's header must say 5.x.
#
# usage: dll_interface_test.sh [--starts-on-xp] OBJDUMP VERSION FILE...   (VERSION: X.Y.Z; FILE: NAME.dll or NAME.exe)
set -u
xp=false
if [ "$1" = --starts-on-xp ]; then xp=true; shift; fi
objdump=$1 version=$2; shift 2
windres=${objdump%objdump}windres
fixed_version="$(printf '%s' "$version" | sed 's/\./, /g'), 0"
passed=0 failed=0

newer_than_xp='GetTickCount64 GetSystemTimePreciseAsFileTime GetErrorMode GetCurrentProcessorNumber
  GetThreadId GetProcessIdOfThread InitializeCriticalSectionEx
  InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
  WakeConditionVariable WakeAllConditionVariable
  InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
  ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
  InitOnceInitialize InitOnceExecuteOnce InitOnceBeginInitialize InitOnceComplete
  FlsAlloc FlsFree FlsGetValue FlsSetValue
  CreateEventExA CreateEventExW CreateMutexExA CreateMutexExW CreateSemaphoreExA CreateSemaphoreExW
  GetLocaleInfoEx LCIDToLocaleName LocaleNameToLCID GetUserDefaultLocaleName CompareStringEx LCMapStringEx
  QueryFullProcessImageNameA QueryFullProcessImageNameW GetFinalPathNameByHandleA GetFinalPathNameByHandleW
  CancelIoEx CreateSymbolicLinkA CreateSymbolicLinkW GetFileInformationByHandleEx SetFileInformationByHandle'

for file in "$@"; do
  name=$(basename "$file")
  if ! dump=$("$objdump" -p "$file"); then
    echo "FAIL: $name: objdump could not read it"; failed=$((failed + 1)); continue
  fi
  # The export address table's entries, and the names in the name table.
  entries=$(printf '%s\n' "$dump" | sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' | grep -c '^[[:space:]]*\[')
  names=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
  imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')

  case $name in
    *.dll)
      if [ "$entries" -eq 1 ] && [ "$names" = "REALPluginMain" ]; then
        passed=$((passed + 1))
      else
        echo "FAIL: $name exports $entries entries, named: $(printf '%s' "$names" | tr '\n' ' ')"; failed=$((failed + 1))
      fi ;;
  esac
  unexpected=$(printf '%s\n' $imports | grep -vx -e 'KERNEL32.dll' -e 'msvcrt.dll')
  if [ -n "$imports" ] && [ -z "$unexpected" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name imports: ${imports:-nothing}"; failed=$((failed + 1))
  fi
  # The oldest system the header names, against what the file imports.
  os=$(printf '%s\n' "$dump" | sed -n 's/^MajorOSystemVersion[[:space:]]*//p')
  subsystem=$(printf '%s\n' "$dump" | sed -n 's/^MajorSubsystemVersion[[:space:]]*//p')
  functions=$(printf '%s\n' "$dump" | sed -n '/^[[:space:]]*DLL Name: /,/^$/p' |
              sed -n 's/^[[:space:]]*[0-9a-f]*[[:space:]]*[0-9]*  \([A-Za-z_][A-Za-z0-9_]*\)$/\1/p')
  too_new=$(printf '%s\n' $functions | grep -Fx $(printf -- '-e %s ' $newer_than_xp) | tr '\n' ' ')
  if [ -z "$os" ] || [ -z "$subsystem" ] || [ -z "$functions" ]; then
    echo "FAIL: $name: no OS version, subsystem version or imported function found"; failed=$((failed + 1))
  elif $xp && [ "$os" -ne 5 ]; then
    echo "FAIL: $name needs a system newer than 5.x (it says $os.x)"; failed=$((failed + 1))
  elif [ "$os" -ge 6 ] && [ "$subsystem" -ge 6 ] || [ -z "$too_new" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name says it starts on Windows $os.x (subsystem $subsystem.x) but imports $too_new"
    failed=$((failed + 1))
  fi
  # An entry of the resource directory's type table (the first level, its
  # entries three spaces in) with the id of RT_VERSION (16); then the version
  # resource as windres reads it: its fixed file version and the original
  # file name in its string table.
  info=$("$windres" -i "$file" -O rc 2>/dev/null | sed -n '/^[0-9]* VERSIONINFO$/,/^END$/p')
  if ! printf '%s\n' "$dump" | sed -n '/^The .rsrc Resource Directory section/,/^$/p' |
       grep -q '^[0-9a-f]*   Entry: ID: 0x000010,' || [ -z "$info" ]; then
    echo "FAIL: $name has no version resource"; failed=$((failed + 1))
  elif ! printf '%s\n' "$info" | grep -qx " FILEVERSION $fixed_version"; then
    echo "FAIL: $name's version resource names $(printf '%s\n' "$info" | sed -n 's/^ FILEVERSION //p'), not $fixed_version"
    failed=$((failed + 1))
  elif ! printf '%s\n' "$info" | grep -q "VALUE \"OriginalFilename\", \"$name\""; then
    echo "FAIL: $name's version resource names another file"; failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
