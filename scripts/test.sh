#!/usr/bin/env bash
# Everything needed to run all tests on a fresh Debian 12 machine: packages, build, tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
