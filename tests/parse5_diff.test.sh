#!/bin/bash
# Differential test of the HTML parser: every corpus page and a table of tricky snippets
# are parsed by html-tree-dump and by parse5 (scripting enabled); the tree dumps must be
# identical.  Usage: tests/parse5_diff.test.sh <build-dir>
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:?usage: parse5_diff.test.sh <build-dir>}" && pwd)"
PAGES="$REPO/../shared/corpus/pages"
DIFFTEST="$REPO/tests/difftest"
TOOL="$BUILD/html-tree-dump"
SHOW_DIFFS=3

# Inputs on which parse5 8.1.1 lags the HTML Standard; this parser follows the standard.
# Each must differ (an identical dump means one side changed: look at it).
declare -A BEHIND=(
  [snippet-search-is-special.html]="parse5 leaves search out of the special elements, so an li inside search closes the li around it"
  [snippet-select-body-content.html]="parse5 still has the 'in select' modes that drop div, button, svg and formatting elements inside select (the standard parses select contents as body content since 2025)"
  [snippet-select-selectedcontent.html]="parse5 predates selectedcontent, which mirrors the selected option's contents"
)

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

if [[ -d "$PAGES" ]]; then
  for page in "$PAGES"/*; do
    ln -s "$page" "$WORK/in/page-$(basename "$page")"
  done
else
  echo "warning: no corpus at $PAGES; snippets only" >&2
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
declare -A differs=()
while read -r name; do
  name="${name%.dump}"
  differs[$name]=1
  [[ -n "${BEHIND[$name]:-}" ]] || different+=("$name")
done < <(diff -rq "$WORK/ref" "$WORK/ours" | sed -n 's|^Files .*/ref/\(.*\) and .* differ$|\1|p; s|^Only in .*: \(.*\)$|\1|p' | sort -u)
same=$((total - ${#differs[@]}))

echo "parse5 agreement: $same/$total identical, ${#BEHIND[@]} known differences where parse5 is behind:"
status=0
for name in "${!BEHIND[@]}"; do
  if [[ -n "${differs[$name]:-}" ]]; then
    echo "  $name: ${BEHIND[$name]}"
  else
    echo "  $name: listed as a known difference but identical to parse5" >&2
    status=1
  fi
done
if ((${#different[@]} == 0)); then
  exit $status
fi
echo "differing inputs (${#different[@]}): ${different[*]}"
for name in "${different[@]:0:$SHOW_DIFFS}"; do
  echo "==== $name (--- parse5, +++ ours)"
  diff -u "$WORK/ref/$name.dump" "$WORK/ours/$name.dump" | head -n 60 || true
done
exit 1
