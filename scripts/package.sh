#!/usr/bin/env bash
# Builds the Debian package: installs the packages the build needs (scripts/deps.sh), builds the
# default preset, and packs its install rules with cpack into
# build/vimbra-uploader_<version>_<arch>.deb; then lints it (errors fail).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
cd build
cpack -G DEB
deb=$(ls -t vimbra-uploader_*.deb | head -n 1)
lintian --fail-on error "$deb"
echo "built build/$deb"
