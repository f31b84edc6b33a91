#!/usr/bin/env bash
# Saved progress under SIGKILL: 1000 kills of processes writing the store in a loop (one writer,
# then two at once), then 1000 kills of the headless game completing the side bends, which
# unlocks level 2. After every kill the store must still read whole, with the level as the last
# complete write left it: not yet preset, preset to 1, or 2 from the finished exercise. Not part of tools/test.sh: it takes a few
# minutes of real time. Needs the default build (`cmake --build build`); ORVANTIDE_BIN and
# ORVANTIDE_ASSETS name other folders for the programs and the assets.
#
#   bash tools/store-kill.sh [KILLS]
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-1000}
bin=${ORVANTIDE_BIN:-build/bin}
assets=${ORVANTIDE_ASSETS:-build/assets}
"$bin"/store_kill_bench "$kills"

dir=$(mktemp -d /tmp/orvantide-kill-host-XXXXXX)
trap 'rm -rf "$dir"' EXIT
script=$dir/sidebend.txt
{
    echo "wait 3.9"
    for i in $(seq 1 10); do printf 'tap 137 70\nwait 0.15\ntap 464 70\nwait 0.15\n'; done
    echo "wait 1"
} >"$script"

damaged=0 finished=0
for i in $(seq 1 "$kills"); do
    store=$dir/save.json
    rm -f "$store"
    "$bin"/orvantide-headless --assets "$assets" --store "$store" --preset UserConsent=true --preset level=1 \
        --start SideBend --script "$script" --events /dev/null >/dev/null 2>&1 &
    pid=$!
    sleep "0.$(printf '%03d' $((RANDOM % 400)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -f "$store" ] || continue
    # A kill while the presets are being written leaves the last of them that completed.
    if level=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d.get("level", "absent"))' "$store" 2>/dev/null) &&
        { [ "$level" = absent ] || [ "$level" = 1 ] || [ "$level" = 2 ]; }; then
        [ "$level" = 2 ] && finished=$((finished + 1))
    else
        damaged=$((damaged + 1))
        echo "kill $i: damaged store: $(head -c 200 "$store")" >&2
    fi
done
echo "store kill: $kills headless games killed ($finished after saving level 2), $damaged stores damaged"
[ "$damaged" -eq 0 ]
