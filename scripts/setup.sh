#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Mervolin needs.
# Idempotent: when everything is present it installs nothing.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config ccache git
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev libicu-dev
  libcairo2-dev libfreetype-dev libfontconfig-dev
  libxkbcommon-dev xkb-data
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-multimedia-dev
  libgl-dev libvulkan-dev
  libcurl4-openssl-dev
  libsodium-dev  # checks the signature of downloaded updates
  libpulse-dev  # sound output (the sound server's simple API)
  libasound2-dev  # sound output straight to the audio device when no sound server answers
  pulseaudio    # a private sound server with a null sink for the playback test
  fonts-liberation2 fonts-urw-base35 fonts-dejavu-core fonts-wqy-microhei
  hyphen-en-us hyphen-de hyphen-fr hyphen-es hyphen-ru
  # word lists the spellcheckers' lexicons are compiled from, and the thesaurus data
  wamerican wbritish scowl hunspell-en-us hunspell-de-de hunspell-fr hunspell-es hunspell-ru
  mythes-en-us codespell
  xdg-utils poppler-utils unzip python3
  tango-icon-theme  # the toolbar button images are made from its 16x16 icons
  python3-olefile  # an independent reader of the compound files the tests write
  python3-docx     # an independent reader of the DOCX files the tests read and write
  libreoffice-writer-nogui  # converts the DOCX and Word files we write to text, headless
  epubcheck        # checks the EPUB books we write (pulls a Java runtime)
  default-jre-headless  # runs the HTML checker (tools/htmlcheck) over the pages we write
  xvfb xdotool x11-apps netpbm xclip openbox
  clang clang-14 libclang-rt-14-dev llvm-14 lld-14
)

# npm fetches the HTML checker; a Node.js that brings its own npm is kept (Debian's npm
# package conflicts with it).
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The HTML checker the page tests run: the npm package pinned in tools/htmlcheck, installed
# into that folder (never globally).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ ! -f "$ROOT/tools/htmlcheck/node_modules/vnu-jar/build/dist/vnu.jar" ]; then
  (cd "$ROOT/tools/htmlcheck" && npm ci --no-audit --no-fund --ignore-scripts) ||
    echo "setup: the HTML checker could not be installed; its test will skip" >&2
fi
