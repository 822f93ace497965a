#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/ (or $QVN_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
build=${QVN_BUILD_DIR:-$root/build}
# QVN_CMAKE_OPTIONS: further -D options for the first configure, as CI gives them.
if [ ! -f "$build/build.ninja" ]; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QVN_CMAKE_OPTIONS:-}
fi
cmake --build "$build" --parallel "$(nproc)"
