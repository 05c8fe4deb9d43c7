#!/usr/bin/env bash
# Installs what the build and the tests need, and nothing twice: Debian packages that are missing,
# then the npm packages from the lock file when node_modules does not match it.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git curl ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsecret-1-dev libcurl4-openssl-dev libfontconfig-dev
  nlohmann-json3-dev libbrotli-dev libsodium-dev libgtest-dev
  nodejs npm
)
if [ "${1:-}" = "--test" ]; then
  APT_PACKAGES+=(
    xvfb xauth webkit2gtk-driver xdotool imagemagick gnome-keyring gcr libsecret-tools dbus-x11
    minisign chromium poppler-utils openssl x11-utils
    libxml2-utils python3-docx libreoffice-writer-nogui img2pdf xclip python3-gi
    # Fonts the PDF's fallback faces are tested with: Latin, Cyrillic, Greek, Hebrew and Arabic (DejaVu),
    # Chinese in a font collection (WenQuanYi Micro Hei), Devanagari (Lohit) and Thai (TLWG Mono); faces
    # with the shaping features of Arabic, Persian, pointed Hebrew and Thai (Noto), Bengali and Tamil
    # (Lohit), Thai (TLWG); and HarfBuzz's own command-line shaper the PDF's glyphs are checked against.
    fonts-dejavu-core fonts-wqy-microhei fonts-lohit-deva fonts-tlwg-mono-ttf
    fonts-noto-core fonts-lohit-beng-bengali fonts-lohit-taml fonts-thai-tlwg libharfbuzz-bin
  )
fi

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A machine that already brings its own Node.js (newer than Debian's) keeps it.
if command -v node >/dev/null 2>&1; then
  keep=()
  for p in "${missing[@]}"; do [ "$p" = nodejs ] || [ "$p" = npm ] || keep+=("$p"); done
  missing=("${keep[@]}")
fi
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "installing Debian packages: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "Node.js 20.19 or newer is needed to build the page (found $(node --version))." >&2
  exit 1
fi

stamp=node_modules/.quillframe-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  npm ci --no-audit --no-fund
  echo "$want" > "$stamp"
fi
