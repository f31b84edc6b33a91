#!/usr/bin/env bash
# Builds the game for the browser and serves it: open the printed address in a browser. Another
# device on the same network opens http://THIS_MACHINES_ADDRESS:8080/ after `--lan`.
#   bash tools/play-web.sh [--lan] [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
host=127.0.0.1
if [ "${1:-}" = "--lan" ]; then
    host=0.0.0.0
    shift
fi
port="${1:-8080}"
bash tools/build-web.sh
source tools/deps.sh
command -v node >/dev/null || ORVANTIDE_PACKAGES+=(nodejs)
orvantide_install_deps
if [ "$host" = 0.0.0.0 ]; then
    echo "On this network: http://$(hostname -I | awk '{print $1}'):$port/"
fi
exec node tests/web/serve.mjs build-web/web "$port" "$host"
