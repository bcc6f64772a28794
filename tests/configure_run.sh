#!/usr/bin/env bash
# configure_run.sh ENTRY: runs a configuration as `kep-configure ENTRY
# OUTPUT` and the evaluator it writes give it, both under kep0, so that a
# configuration stands as a case wherever a suite runs programs. The
# evaluator is written to .NAME-evaluator.kep beside ENTRY (NAME.kep), over
# a stale one as an earlier run leaves it, and removed after the run.
#   - When the generator refuses, its report and status are the result,
#     and it must have removed the stale evaluator.
#   - Otherwise the evaluator's output and status are the result, and its
#     text must be NAME.evaluator's where that file is beside ENTRY.
# A breach of either rule is reported on standard error, after the run's.
#
# Sourced, it only defines stale_evaluator FILE, which writes the first
# lines of an evaluator to FILE, as an earlier run leaves one.
stale_evaluator() {
  printf 'load json\n\nfunction priority(value):\n' > "$1"
}

[ "${BASH_SOURCE[0]}" = "$0" ] || return 0
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
entry=$1
base=${entry%.kep}
evaluator="$(dirname "$entry")/.$(basename "$base")-evaluator.kep"
report=$(mktemp -d); trap 'rm -rf "$report"; rm -f "$evaluator"' EXIT
stale_evaluator "$evaluator"
"$root/bootstrap/kep0" "$root/stdlib/configure.kep" "$entry" "$evaluator" > "$report/out" 2> "$report/err"
status=$?
if [ $status != 0 ]; then
  cat "$report/out"; cat "$report/err" >&2
  [ -e "$evaluator" ] && echo "configure_run: the refused run left its evaluator" >&2
  exit $status
fi
if [ -f "$base.evaluator" ] && ! cmp -s "$evaluator" "$base.evaluator"; then
  echo "configure_run: the evaluator differs from $base.evaluator:" >&2
  diff "$base.evaluator" "$evaluator" | head -20 >&2
fi
"$root/bootstrap/kep0" "$evaluator"
