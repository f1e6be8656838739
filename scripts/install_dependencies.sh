#!/usr/bin/env bash
# Installs everything Velkora needs to build, test and run on Debian 12.
# Idempotent: packages already present are skipped without touching apt.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  juce-modules-source juce-tools dpf-source
  libjpeg-dev libpng-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
  libx11-dev libxtst-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
  libgl-dev libwebkit2gtk-4.0-dev libgtk-3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev llvm-14
  fonts-lato xvfb xauth imagemagick sox
  zam-plugins
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

install_tooltip_font() {
  # The tooltip face comes from the npm registry, pinned by version and checksum.
  local root dir tarball want got
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  dir="$root/.deps/fonts"
  want=d6d11eb2088ce200b59f0fb620dba4f54c153b99fd2985c9708b0aa7037a1945
  if [ -f "$dir/SourceCodePro-Medium.otf" ] \
     && [ "$(sha256sum "$dir/SourceCodePro-Medium.otf" | cut -d' ' -f1)" = "$want" ]; then
    return 0
  fi
  command -v npm >/dev/null || { echo "npm is needed to fetch the source-code-pro font package" >&2; exit 1; }
  local work
  work="$(mktemp -d)"
  tarball="$(cd "$work" && npm pack --silent source-code-pro@2.42.0)"
  tar xzf "$work/$tarball" -C "$work" package/OTF/SourceCodePro-Medium.otf package/LICENSE.md
  got="$(sha256sum "$work/package/OTF/SourceCodePro-Medium.otf" | cut -d' ' -f1)"
  if [ "$got" != "$want" ]; then
    echo "source-code-pro 2.42.0: SourceCodePro-Medium.otf has checksum $got, expected $want" >&2
    rm -rf "$work"
    exit 1
  fi
  mkdir -p "$dir"
  cp "$work/package/OTF/SourceCodePro-Medium.otf" "$work/package/LICENSE.md" "$dir/"
  rm -rf "$work"
}

if [ ${#missing[@]} -eq 0 ]; then
  install_tooltip_font
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

install_tooltip_font
