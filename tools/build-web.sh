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
# The link step packs the tree but does not know its files: a changed tree relinks.
if [ -f build-web/web/orvantide.data ] && [ -n "$(find build-web/assets -newer build-web/web/orvantide.data -print -quit)" ]; then
    rm -f build-web/web/orvantide.js
fi
emcmake cmake -S hosts/web -B build-web -DCMAKE_BUILD_TYPE=Release -DORVANTIDE_ASSETS_DIR="$PWD/build-web/assets" >/dev/null
cmake --build build-web -j"${ORVANTIDE_JOBS:-$(nproc)}"
# The installed app's icons, drawn from the heroine's picture on the game's blue; the maskable
# one keeps her inside the circle a launcher may cut. Eight bits a channel, as a browser shows
# them, then stored as the asset tool stores pictures.
icons=build-web/web/icons
if [ ! -f "$icons/maskable-512.png" ] || [ assets/art/main/2.svg -nt "$icons/maskable-512.png" ] ||
    [ assets/tool/assettool/png.py -nt "$icons/maskable-512.png" ]; then
    mkdir -p "$icons"
    tmp="$(mktemp -d)"
    rsvg-convert -w 520 -h 960 assets/art/main/2.svg -o "$tmp/mia.png"
    /usr/bin/convert "$tmp/mia.png" -crop 470x460+25+10 +repage "$tmp/head.png"
    /usr/bin/convert -size 512x512 xc:'#264a8c' \( "$tmp/head.png" -resize 470x460 \) -gravity south -composite -depth 8 "$tmp/icon-512.png"
    /usr/bin/convert "$tmp/icon-512.png" -resize 192x192 -depth 8 "$tmp/icon-192.png"
    /usr/bin/convert -size 512x512 xc:'#264a8c' \( "$tmp/head.png" -resize 330x330 \) -gravity center -composite -depth 8 "$tmp/maskable-512.png"
    /usr/bin/python3 assets/tool/build_assets.py --recompress "$tmp"/icon-512.png "$tmp"/icon-192.png "$tmp"/maskable-512.png
    mv "$tmp"/icon-512.png "$tmp"/icon-192.png "$tmp"/maskable-512.png "$icons"/
    rm -rf "$tmp"
fi
node tools/offline-web.mjs hosts/web/sw.js build-web/web
node tools/compress-web.mjs build-web/web
echo "web build: $PWD/build-web/web/index.html ($(du -sh build-web/web | cut -f1))"
