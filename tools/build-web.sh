#!/usr/bin/env bash
# Builds the game for the browser into build-web/web/ (index.html and everything it loads; any
# static file server can serve the folder). Needs Debian's emscripten and the built assets, which
# it makes first with the default build when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
ORVANTIDE_PACKAGES+=(emscripten)
orvantide_install_deps
# Debian's emscripten works offline with these (see the shared machine notes).
export NODE_PATH=/usr/share/nodejs
export EM_NODE_JS="$(command -v node)"
if [ ! -f build/assets/sounds/bg.mp3 ]; then
    cmake --preset default >/dev/null
    cmake --build build -j"$(nproc)" --target orvantide_assets
fi
# The page preloads a copy of the tree with its sounds compressed for the browser.
/usr/bin/python3 tools/stage-web-assets.py build/assets build-web/assets
emcmake cmake -S hosts/web -B build-web -DCMAKE_BUILD_TYPE=Release -DORVANTIDE_ASSETS_DIR="$PWD/build-web/assets" >/dev/null
cmake --build build-web -j"${ORVANTIDE_JOBS:-$(nproc)}"
node tools/compress-web.mjs build-web/web
echo "web build: $PWD/build-web/web/index.html ($(du -sh build-web/web | cut -f1))"
