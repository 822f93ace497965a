#!/usr/bin/env bash
# Installs what is missing, builds, and starts QVNStock in the working folder (default ./company):
#   - a company database is made in <working folder>/data when there is none ("qvnserver --init"); the ADMIN
#     password is QVN_ADMIN_PASSWORD when set, otherwise one is made and shown once;
#   - the shipped default settings and the marker "lastserv.dat" are laid out in the working folder (files
#     already there are kept), and the settings folder "uls" is made;
#   - QVNStock then starts the company's local qvnserver and offers the login dialog.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
build=${QVN_BUILD_DIR:-$root/build}
work=${QVN_WORK_DIR:-$root/company}
mkdir -p "$work"
work=$(cd "$work" && pwd)
data="$work/data"

shopt -s nullglob nocaseglob
tables=("$data"/*.ff2)
shopt -u nullglob nocaseglob
if [ ${#tables[@]} -eq 0 ]; then
  company=${QVN_COMPANY_NAME:-My Company}
  if [ -n "${QVN_ADMIN_PASSWORD:-}" ]; then
    # Handed over on standard input, so it never shows in the process list.
    printf '%s\n' "$QVN_ADMIN_PASSWORD" |
      "$build/src/apps/qvnserver" --init "$data" --company "$company" --admin-password -
    echo "The user ADMIN logs in with the password given in QVN_ADMIN_PASSWORD."
  else
    "$build/src/apps/qvnserver" --init "$data" --company "$company"
  fi
fi

for f in "$root"/src/shell/start/defaults/*; do
  [ -e "$work/$(basename "$f")" ] || cp -p "$f" "$work/"
done
[ -e "$work/lastserv.dat" ] || : > "$work/lastserv.dat"
# The workstation's settings folder, as a set-up makes it (QVNStock warns when it finds it missing).
mkdir -p "$work/uls"

cd "$work"
exec "$build/src/apps/QVNStock" "$@"
