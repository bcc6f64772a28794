#!/usr/bin/env bash
# The env module (stdlib/env.kep) under kep0 and compiled, over the fixed
# environment of cases.conf.
set -u
cd "$(dirname "$0")/../.."
bash tests/run_cases.sh tests/env
