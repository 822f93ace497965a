#!/usr/bin/env bash
# Installs what is missing, builds, and starts QVNStock in the working folder (default ./company).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
build=${QVN_BUILD_DIR:-$root/build}
work=${QVN_WORK_DIR:-$root/company}
mkdir -p "$work"
cd "$work"
exec "$build/src/apps/QVNStock" "$@"
