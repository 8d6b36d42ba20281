#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing tdsview need, when any
# of them is missing. Sourced by ./run and ./test.
tds_install_deps() {
  local want=(cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev libgtest-dev
              libbenchmark-dev console-setup-linux libgensio-dev
              libkissfft-dev libzip-dev "$@")
  local missing=()
  local p
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures (once) and builds a tree: tds_build DIR [cmake options...]; with TDS_TARGETS
# set (names separated by blanks), only those targets.
tds_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$TDS_ROOT" -B "$dir" "$@" >/dev/null || return 1
  fi
  local targets=()
  [ -n "${TDS_TARGETS:-}" ] && targets=(--target $TDS_TARGETS)
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
