#!/bin/bash
# Differential test of the HTML parser: every corpus page and a table of tricky snippets
# are parsed by html-tree-dump and by parse5 (scripting enabled); the tree dumps must be
# identical.  Usage: tests/parse5_diff.test.sh <build-dir>
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:?usage: parse5_diff.test.sh <build-dir>}" && pwd)"
PAGES="${QAE_CORPUS_DIR:-$REPO/../shared/corpus/pages}"
DIFFTEST="$REPO/tests/difftest"
TOOL="$BUILD/html-tree-dump"
SHOW_DIFFS=3

if [[ ! -x "$TOOL" ]]; then
  echo "missing $TOOL (build the html-tree-dump target)" >&2
  exit 1
fi
if [[ ! -d "$DIFFTEST/node_modules/parse5" ]]; then
  (cd "$DIFFTEST" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/in" "$WORK/ref" "$WORK/ours"

source "$REPO/tests/support/external_data.sh"
if want_external_dir parse5_diff "$PAGES" "the snippets"; then
  for page in "$PAGES"/*; do
    ln -s "$page" "$WORK/in/page-$(basename "$page")"
  done
fi
node "$DIFFTEST/snippets.js" "$WORK/in"
node "$DIFFTEST/dump.js" "$WORK/ref" "$WORK"/in/*

if ! timeout 120 "$TOOL" -o "$WORK/ours" "$WORK"/in/*; then
  echo "html-tree-dump failed or hung (over 120 s)" >&2
  exit 1
fi

# One diff over both directories (spawning a compare per input is slow on a busy machine).
total=$(find "$WORK/in" -mindepth 1 | wc -l)
different=()
while read -r name; do
  different+=("${name%.dump}")
done < <(diff -rq "$WORK/ref" "$WORK/ours" | sed -n 's|^Files .*/ref/\(.*\) and .* differ$|\1|p; s|^Only in .*: \(.*\)$|\1|p' | sort -u)
same=$((total - ${#different[@]}))

echo "parse5 agreement: $same/$total identical"
if ((${#different[@]} == 0)); then
  exit 0
fi
echo "differing inputs (${#different[@]}): ${different[*]}"
for name in "${different[@]:0:$SHOW_DIFFS}"; do
  echo "==== $name (--- parse5, +++ ours)"
  diff -u "$WORK/ref/$name.dump" "$WORK/ours/$name.dump" | head -n 60 || true
done
exit 1
