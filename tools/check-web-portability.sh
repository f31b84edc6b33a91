#!/usr/bin/env bash
# Compiles the runtime and the game (syntax only) with emscripten's clang and libc++ 13, the C++
# library of the later web build, so a use of something it lacks shows up before that build
# exists. Needs Debian's emscripten package (large, so the test command does not install it).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v em++ >/dev/null || { echo "em++ not found: apt-get install emscripten"; exit 1; }
export NODE_PATH=/usr/share/nodejs
# Only the declarations of our three C libraries are needed for a syntax check.
headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
for h in png.h pngconf.h pnglibconf.h zlib.h pugixml.hpp pugiconfig.hpp; do cp "/usr/include/$h" "$headers/"; done
cp "$(ls /usr/include/$(gcc -dumpmachine)/zconf.h /usr/include/zconf.h 2>/dev/null | head -n 1)" "$headers/"
failed=0
for f in runtime/*/*.cpp game/*/*.cpp; do
    em++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I. -isystem "$headers" "$f" || failed=1
done
[ "$failed" -eq 0 ] && echo "runtime and game compile with emscripten's libc++"
exit "$failed"
