#!/usr/bin/env bash
# Builds the web page and prints what a first and a repeat visit transfer, and the levels package
# the map fetches later (see hosts/web/README.md); fails when a visit fetches that package early.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build-web.sh >/dev/null
[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm install --no-audit --no-fund --loglevel=error)
CHROMIUM="$(command -v chromium)" node tests/web/measure-size.mjs "$PWD/build-web/web"
