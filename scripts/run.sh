#!/usr/bin/env bash
# Everything needed to run the program on a fresh Debian 12 machine: packages, build, start.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
exec build/bin/vimbra-uploader "$@"
