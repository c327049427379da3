# Sourced by the shell tests that drive plughost. Expects $plughost, $runner
# (empty, or the program that runs plughost: cmake/wine-run for the Windows
# build) and the scratch folder $tmp.
#
# run ARGS...: runs plughost with ARGS; stdout into $tmp/out and stderr into
# $tmp/err, both without the CR that a Windows program puts before each LF,
# the exit status into $status. The raw stdout stays in $tmp/raw.
#
# With japanese=1, the words are text typed in a console that uses the
# Japanese code page 932, written in UTF-8 here: natively they go to
# plughost as Shift_JIS bytes; under wine as they are, in a Japanese locale,
# which gives wine the ANSI code page 932 and plughost the same bytes. The
# locale is made below $tmp with localedef if the machine lacks it.
run() {
  if [ "${japanese:-0}" = 1 ] && [ -z "$runner" ]; then
    n=$#
    for word; do set -- "$@" "$(printf '%s' "$word" | iconv -f UTF-8 -t CP932)"; done
    shift "$n"
  fi
  if [ "${japanese:-0}" = 1 ] && [ -n "$runner" ]; then
    if [ -z "${LOCPATH:-}" ] && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-*8'; then
      mkdir -p "$tmp/locale"
      localedef -i ja_JP -f UTF-8 "$tmp/locale/ja_JP.UTF-8" >/dev/null 2>&1 ||
        echo "plughost_run.sh: cannot make the locale ja_JP.UTF-8 (localedef, package locales)" >&2
      LOCPATH=$tmp/locale
      export LOCPATH
    fi
    saved_locale=${LC_ALL-unset}
    LC_ALL=ja_JP.UTF-8
    export LC_ALL
  fi
  if [ -n "$runner" ]; then "$runner" "$plughost" "$@"; else "$plughost" "$@"; fi >"$tmp/raw" 2>"$tmp/err.cr"
  status=$?
  if [ "${japanese:-0}" = 1 ] && [ -n "$runner" ]; then
    if [ "$saved_locale" = unset ]; then unset LC_ALL; else LC_ALL=$saved_locale; fi
  fi
  tr -d '\r' <"$tmp/raw" >"$tmp/out"
  tr -d '\r' <"$tmp/err.cr" >"$tmp/err"
}
