#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are not there yet:
# all of them, or with "demo" only those the demo needs. apt waits for a lock
# another apt holds rather than failing at once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
subset=${1:-}
if [[ -n "$subset" && "$subset" != demo ]]; then
  echo "usage: scripts/setup.sh [demo]" >&2
  exit 2
fi
missing=()
while read -r pkg tag _; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  [[ -n "$subset" && "${tag:-}" != "$subset" ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/packages.txt"
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  lock=(-o DPkg::Lock::Timeout=600)
  $sudo apt-get "${lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
