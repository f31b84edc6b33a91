#!/usr/bin/env bash
# Times the desktop game's launch, from the command line read to the first frame on screen, over
# several runs and prints each and the median. Uses the display it is given, else a private Xvfb.
# Not part of the test command: the figure depends on the machine and its load.
#   bash tools/bench-launch.sh [RUNS] [-- extra orvantide options, e.g. --start CarResuceScene]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
shift || true
[[ "${1:-}" == "--" ]] && shift
game=build/bin/orvantide
[[ -x $game ]] || { echo "bench-launch: build first (cmake --preset default && cmake --build build)" >&2; exit 1; }

xvfb_pid=
if [[ -z "${DISPLAY:-}" ]]; then
    command -v Xvfb >/dev/null || { echo "bench-launch: no DISPLAY and no Xvfb" >&2; exit 1; }
    export DISPLAY=:$((90 + RANDOM % 900))
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    sleep 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"; [[ -n $xvfb_pid ]] && kill $xvfb_pid 2>/dev/null || true' EXIT
printf 'wait 0.2\nquit\n' > "$work/quit.txt"
times=()
for ((i = 0; i < runs; i++)); do
    # A fresh store each run, so every launch opens the same first screen.
    line=$(SDL_AUDIODRIVER=dummy "$game" --store "$work/store-$i.json" --script "$work/quit.txt" \
               --report-fps "$@" 2>&1 | grep -m1 'first frame on screen' || true)
    [[ -n $line ]] || { echo "bench-launch: run $i printed no launch line" >&2; exit 1; }
    echo "$line"
    times+=("$(sed -E 's/.* ([0-9.]+) ms after start.*/\1/' <<<"$line")")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "median of %d launches: %.1f ms\n", NR, (NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2)}'
