#!/usr/bin/env bash
# Builds the web page and prints the frames a second it draws, scene by scene, in Chromium at a
# phone's size with 3 and with 1 device pixels per CSS pixel (see hosts/web/README.md's speed
# section). Not a test: the figures depend on the machine. Arguments go to
# tests/web/measure-fps.mjs (--runs N, --seconds S, --settle S, --scenes A,B, --scales 3,1, a build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build-web.sh >/dev/null
[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm install --no-audit --no-fund --loglevel=error)
CHROMIUM="$(command -v chromium)" node tests/web/measure-fps.mjs "$@"
