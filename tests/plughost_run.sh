# Sourced by the shell tests that drive plughost. Expects $plughost, $runner
# (empty, or the program that runs plughost: cmake/wine-run for the Windows
# build) and the scratch folder $tmp.
#
# run ARGS...: runs plughost with ARGS; stdout into $tmp/out and stderr into
# $tmp/err, both without the CR that a Windows program puts before each LF,
# the exit status into $status. The raw stdout stays in $tmp/raw.
run() {
  if [ -n "$runner" ]; then "$runner" "$plughost" "$@"; else "$plughost" "$@"; fi >"$tmp/raw" 2>"$tmp/err.cr"
  status=$?
  tr -d '\r' <"$tmp/raw" >"$tmp/out"
  tr -d '\r' <"$tmp/err.cr" >"$tmp/err"
}
