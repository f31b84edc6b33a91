#!/usr/bin/env bash
# Fuzzes the readers with libFuzzer: each target for SECONDS (default 60), seeded with the built
# assets, the QA scripts and the inputs kept in tests/fuzz/regressions/. Needs clang (Debian's
# clang package); builds build-fuzz/ with the "fuzz" preset and reads seeds from build/assets
# (run `cmake --build build` first). Inputs that break a target land in build-fuzz/crashes/NAME/:
# copy each into tests/fuzz/regressions/NAME/ once it is fixed, so every test run replays it. No
# input may need more than 256 MB: past that libFuzzer stops with an out-of-memory crash.
#
#   bash tools/fuzz.sh [SECONDS] [NAME...]
#   NAME: plist atlas particle font png pngbuiltin inflate store script
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(plist atlas particle font png pngbuiltin inflate store script)

command -v clang++ >/dev/null || { echo "fuzz: clang++ is not installed (apt-get install clang)" >&2; exit 2; }
cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j"${FUZZ_JOBS:-6}" >/dev/null

seeds_for() {
    case "$1" in
        plist | atlas) find build/assets -name '*.plist' ;;
        particle) find build/assets -path '*particles*' -name '*.plist'; find assets/particles -name '*.plist' ;;
        font) find build/assets -name '*.fnt' ;;
        png | pngbuiltin) find build/assets -name '*.png' -size -64k ;;
        store) printf '%s\n' tests/fuzz/regressions/store/* ;;
        script) find tests/e2e/scripts -name '*.txt'; echo tools/demo.txt ;;
    esac 2>/dev/null || true
}

status=0
for name in "${names[@]}"; do
    corpus=build-fuzz/corpus/$name crashes=build-fuzz/crashes/$name
    mkdir -p "$corpus" "$crashes"
    seeds_for "$name" | while read -r f; do [ -f "$f" ] && cp "$f" "$corpus/seed-$(basename "$f")"; done
    log=build-fuzz/$name.log
    # The sanitizer's quarantine of freed memory would count towards the limit by itself.
    ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16} \
        build-fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=256 -max_len=200000 \
        -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "tests/fuzz/regressions/$name" >"$log" 2>&1 || true
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    found=$(find "$crashes" -type f | wc -l)
    printf 'fuzz %-9s %10s executions in %ss, %d crashing inputs\n' "$name" "$runs" "$seconds" "$found"
    [ "$found" -eq 0 ] || status=1
done
exit $status
