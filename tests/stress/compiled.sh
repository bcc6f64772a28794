#!/usr/bin/env bash
# The compiled executor of the stress run: tests/compiled_run.sh with
# the milder setting for the cases that keep megabytes alive, whose
# collections every few KiB would take minutes.
set -u
case $(basename "$1" .kep) in
  scale|small_dicts) export KEP_GC_STRESS=$KEP_GC_STRESS_MILD ;;
esac
exec "$(dirname "$0")/../compiled_run.sh" "$@"
