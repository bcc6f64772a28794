#!/usr/bin/env bash
# Collector suite, run from the repository root: the golden cases of this
# directory under kep0 and compiled, those of compiled/ (raw addresses and
# native libraries, which only compiled programs have) compiled,
# exhausted memory in a compiled program, and a List grown by appends and
# a million Tuples kept, each within a bound on its address space. Exits 1
# on a failure.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
failed=0
VERBOSE=1 bash tests/run_cases.sh tests/gc tests/gc/compiled || failed=1

# A program that keeps more than its address space holds ends with the
# allocator's report and status 70, however often it collects.
echo "-- exhausted memory, compiled"
. tests/case_check.sh
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
compiler/pure/kepc-direct tests/gc/keep_all.kep "$tmp/keep_all" || failed=1
expect_failure tests/gc/keep_all.kep 70 "KEP runtime error: MemoryError: allocator or object table exhausted" \
  bash -c 'ulimit -v 300000; exec "$0"' "$tmp/keep_all" || failed=1

# A List of 10^7 Ints grown by appends alone fits in 250 MB of address
# space: its 80 MB of items and a doubled buffer's room, no old copies.
echo "-- a List grown by appends alone, compiled"
compiler/pure/kepc-direct tests/gc/append_growth.kep "$tmp/append_growth" || failed=1
out=$(bash -c 'ulimit -v 250000; exec "$0"' "$tmp/append_growth" 2>&1)
if [ "$out" != "10000000 0 4999999 9999999" ]; then
  echo "FAIL tests/gc/append_growth.kep: $out"; failed=1
fi

# A million pairs, Tuple literals of two items, fit in 130 MB of address
# space: 64 bytes each, where a Tuple with room for eight items took 112.
echo "-- a million Tuples of two items kept, compiled"
compiler/pure/kepc-direct tests/gc/tuple_pairs.kep "$tmp/tuple_pairs" || failed=1
out=$(bash -c 'ulimit -v 130000; exec "$0"' "$tmp/tuple_pairs" 2>&1)
if [ "$out" != "1000000 1000000 (999999, 1000000)" ]; then
  echo "FAIL tests/gc/tuple_pairs.kep: $out"; failed=1
fi
exit $failed
