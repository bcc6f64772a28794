#!/usr/bin/env bash
# Generated code, run from the repository root:
#   1. golden cases of this directory (literal data, relocations);
#   2. the fixed sequences of generated code against the GNU assembler
#      (skipped without binutils);
#   3. the configuration suite (tests/config/run.sh) with the generator
#      and the evaluators it writes compiled, tests/compiled_run.sh standing
#      in for kep0.
# Exits 1 when any part fails.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
kep0=bootstrap/kep0
here=tests/native
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
failed=0

VERBOSE=1 bash tests/run_cases.sh "$here" || failed=1

if command -v as > /dev/null && command -v objcopy > /dev/null && command -v nm > /dev/null; then
  if "$kep0" "$here/sequence_cases.kep" > "$tmp/sequences.txt"; then
    python3 tests/backend/compare_with_gas.py < "$tmp/sequences.txt" || failed=1
  else
    echo "FAIL sequence_cases.kep did not run"; failed=1
  fi
else
  echo "SKIP generated sequences against the GNU assembler: binutils not found"
fi
# The recursion guard keeps within the stack limit the process has, however
# small or unlimited: unbounded recursion is caught, never a signal. The
# stack's start moves by up to 8 KiB from run to run, and the arguments and
# the environment take their share of the limit, so each limit runs ten
# times, 32 KiB half of them with a 12 KB environment. At 16 KiB the limit
# may leave no room for any compiled frame: the first call, the library's
# own at the start included, raises RecursionError.
compiler/pure/kepc-direct tests/lang/recursion_caught.kep "$tmp/recursion" || failed=1
large=$(head -c 12000 /dev/zero | tr '\0' x)
for limit in unlimited 8192 2048 1024 512 64 32 24 20 16; do
  for run in 1 2 3 4 5 6 7 8 9 10; do
    environment=""
    [ $limit = 32 ] && [ $run -gt 5 ] && environment=$large
    (ulimit -s $limit && LARGE_ENVIRONMENT=$environment "$tmp/recursion") > "$tmp/recursion.out" 2>&1
    status=$?
    if [ "$limit" != 16 ]; then
      cmp -s tests/lang/recursion_caught.out "$tmp/recursion.out" && continue
    elif [ $status -le 1 ] && grep -q "^RecursionError\|^KEP runtime error: RecursionError" "$tmp/recursion.out"; then
      continue
    fi
    echo "FAIL recursion under ulimit -s $limit, run $run: status $status, $(head -3 "$tmp/recursion.out")"; failed=1; break
  done
done
echo "configuration cases, compiled:"
KEP0=$root/tests/compiled_run.sh KEP_IMAGE_CACHE=$tmp bash tests/config/run.sh || failed=1
exit $failed
