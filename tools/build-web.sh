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
[ -f build/CMakeCache.txt ] || cmake --preset default >/dev/null
if [ ! -f build/assets/sounds/bg.mp3 ]; then
    cmake --build build -j"$(nproc)" --target orvantide_assets
fi
# The headless host lists which pictures each screen shows, from the game's own tables; it is
# brought up to date each time (a no-op when it is), as a stale list could hold back a picture
# that level 1 shows.
cmake --build build -j"$(nproc)" --target orvantide-headless >/dev/null
mkdir -p build-web/web
name_file=build-web/levels-package.txt
linked_name=build-web/linked-package-name
build/bin/orvantide-headless --assets build/assets --list-pictures >build-web/pictures.txt
# The page preloads a copy of the tree with its sounds compressed for the browser, and fetches
# the pictures only later levels show as one package when the level map first asks for them.
/usr/bin/python3 tools/stage-web-assets.py build/assets build-web/assets --pictures build-web/pictures.txt \
    --later build-web/later --package-dir build-web/web --name-file "$name_file"
# The link step packs the tree and the package's name but does not know its files: a changed
# tree relinks, and so does a name that changed, came or went since the last link (kept beside
# the build as it was linked).
linked_same_name() {
    if [ -f "$name_file" ]; then cmp -s "$name_file" "$linked_name"; else [ ! -f "$linked_name" ]; fi
}
if [ -f build-web/web/orvantide.data ] &&
    { [ -n "$(find build-web/assets -newer build-web/web/orvantide.data -print -quit)" ] || ! linked_same_name; }; then
    rm -f build-web/web/orvantide.js
fi
emcmake cmake -S hosts/web -B build-web -DCMAKE_BUILD_TYPE=Release -DORVANTIDE_ASSETS_DIR="$PWD/build-web/assets" \
    -DORVANTIDE_PACKAGE_NAME_FILE="$PWD/$name_file" >/dev/null
cmake --build build-web -j"${ORVANTIDE_JOBS:-$(nproc)}"
if [ -f "$name_file" ]; then cp "$name_file" "$linked_name"; else rm -f "$linked_name"; fi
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
