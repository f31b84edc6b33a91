#!/usr/bin/env bash
# Builds the web page and runs its browser tests: Debian's Chromium driven by playwright-core
# from npm (installed into tests/web/node_modules). Part of tools/test.sh; needs the default
# build's headless host and assets, which tools/test.sh has made by then.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
ORVANTIDE_PACKAGES+=(emscripten chromium)
# Node and npm may come from elsewhere than Debian; only a machine with neither gets Debian's.
command -v node >/dev/null || ORVANTIDE_PACKAGES+=(nodejs)
command -v npm >/dev/null || ORVANTIDE_PACKAGES+=(npm)
orvantide_install_deps
bash tools/build-web.sh
if [ ! -d tests/web/node_modules/playwright-core ]; then
    (cd tests/web && npm install --no-audit --no-fund --loglevel=error)
fi
cd tests/web
CHROMIUM="$(command -v chromium)" node --test --test-concurrency=1 web.test.mjs replay.test.mjs
