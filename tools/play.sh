#!/usr/bin/env bash
# Builds Orvantide and plays it in a window. On a machine with no display it plays the headless
# demo instead and says where its screenshots are. Installs what is missing on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
orvantide_install_deps

cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target orvantide_assets orvantide-headless
if cmake --build --preset default -j"$(nproc)" --target orvantide >/dev/null 2>&1 && \
   { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    status=0
    ./build/bin/orvantide "$@" || status=$?
    # 3: the window could not be opened after all; fall through to the demo.
    [ "$status" -ne 3 ] && exit "$status"
fi

echo "No display here: playing the headless demo instead."
rm -rf build/demo-shots
./build/bin/orvantide-headless --script tools/demo.txt --events build/demo-events.jsonl --shots build/demo-shots
echo "Screenshots of the demo: $(pwd)/build/demo-shots/ (events: $(pwd)/build/demo-events.jsonl)"
