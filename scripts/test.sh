#!/usr/bin/env bash
# Everything needed to run all tests on a fresh Debian 12 machine: packages, build, tests.
# The soak run (label `soak`, minutes long) is left out unless an argument names it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
export QT_QPA_PLATFORM=offscreen
cd build
case " $* " in
*soak*) ctest --output-on-failure -j "$(nproc)" "$@" ;;
*) ctest --output-on-failure -j "$(nproc)" -LE soak "$@" ;;
esac
