#!/usr/bin/env bash
# A short libFuzzer run of the HTML parser + serializer under ASan/UBSan (about 30 seconds).
# Builds the target with fuzz/build.sh into <build-dir>/fuzz and seeds it with a copy of the
# corpus pages. Usage: tests/html_fuzz.test.sh <build-dir>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: html_fuzz.test.sh <build-dir>}" && pwd)"
pages="$root/../shared/corpus/pages"

fuzzer="$(bash "$root/fuzz/build.sh" "$build/fuzz" | tail -n 1)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
if [ -d "$pages" ]; then
  cp "$pages"/*.html "$work/seeds/"
fi
printf '<!DOCTYPE html><table><tr><td><svg><foreignObject><p>x</table>' > "$work/seeds/tricky.html"

if ! nice -n 5 "$fuzzer" -max_total_time="${QAE_FUZZ_SECONDS:-30}" -max_len=4096 -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 -dict="$root/fuzz/html.dict" -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$work/seeds" > "$work/log" 2>&1; then
  tail -n 60 "$work/log"
  for crash in "$work"/artifacts/*; do
    [ -f "$crash" ] && { echo "crashing input ($crash):"; base64 -w 76 "$crash" | head -n 40; }
  done
  exit 1
fi
grep -E '^(stat::number_of_executed_units|Done)' "$work/log" || tail -n 2 "$work/log"
