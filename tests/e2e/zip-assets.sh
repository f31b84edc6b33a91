#!/usr/bin/env bash
# The whole game played from the asset tree packed as an Android package packs it (every entry
# stored, then 4-byte aligned by zipalign) must give the same event log and the same screenshots
# as from the folder.
#   zip-assets.sh HEADLESS ASSETS SCRIPT OUT
set -euo pipefail
headless=$1 assets=$2 script=$3 out=$4
command -v zipalign >/dev/null || { echo "zip-assets: zipalign is missing (tools/deps.sh installs it)" >&2; exit 1; }
rm -rf "$out" && mkdir -p "$out"
python3 - "$assets" "$out/stored.zip" <<'PY'
import os, sys, zipfile
root, target = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(target, "w", zipfile.ZIP_STORED) as z:
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            z.write(path, os.path.relpath(path, root))
PY
zipalign -f 4 "$out/stored.zip" "$out/assets.zip"
zipalign -c 4 "$out/assets.zip"
"$headless" --assets "$assets" --script "$script" --events "$out/folder.jsonl" --shots "$out/folder"
"$headless" --assets "$out/assets.zip" --script "$script" --events "$out/zip.jsonl" --shots "$out/zip"
cmp "$out/folder.jsonl" "$out/zip.jsonl"
diff -r "$out/folder" "$out/zip"
shots=$(ls "$out/zip" | wc -l)
[ "$shots" -gt 0 ] || { echo "zip-assets: the script took no shots" >&2; exit 1; }
echo "zip-assets: $(wc -l <"$out/zip.jsonl") events and $shots shots the same from $(du -h "$out/assets.zip" | cut -f1) of aligned zip"
