#!/usr/bin/env bash
# Builds the installable packages: build/packages/velmora-pro_VERSION_ARCH.deb
# and build-windows/packages/VelmoraPro-Setup-VERSION.exe.
# Usage: package.sh [linux|windows]   (both without an argument)
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-both}
case "$which" in
  linux | windows | both) ;;
  *) echo "usage: $0 [linux|windows]" >&2; exit 64 ;;
esac
[ "$which" = windows ] || ./scripts/build.sh deb_package
[ "$which" = linux ] || ./scripts/build-windows.sh windows_installer
ls -l build/packages/*.deb build-windows/packages/*.exe 2>/dev/null || true
