#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need; does nothing when all are there.
set -euo pipefail
PKGS=(cmake ninja-build g++ lld pkg-config ccache
      qt6-base-dev qt6-pdf-dev
      libsqlite3-dev zlib1g-dev libjpeg-dev libcurl4-openssl-dev libzip-dev libzint-dev libhpdf-dev libsodium-dev libfontconfig-dev
      poppler-utils zbar-tools unzip fonts-liberation2 fonts-wine fonts-dejavu-core python3-aiosmtpd openssl)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
