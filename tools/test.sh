#!/usr/bin/env bash
# Builds Orvantide from nothing and runs every test: the release build, the Android library as the
# NDK would build it, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the web build in a real browser. Installs
# what is missing on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
orvantide_install_deps
bash tools/check-format.sh

jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"

# The Android library alone as the NDK's toolchain would build it, through its JVM tests (it takes
# the default build's assets and reference frames).
cmake --preset android-ndk
cmake --build --preset android-ndk -j"$jobs"
ctest --preset android-ndk -j"$jobs"

cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

bash tools/test-web.sh
