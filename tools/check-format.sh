#!/usr/bin/env bash
# Fails when a C++ file of ours is not as clang-format writes it (.clang-format at the root), so
# formatting never becomes a diff of its own in someone's change. Part of tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find runtime game hosts tests bench -name node_modules -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
clang-format --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files as clang-format writes them"
