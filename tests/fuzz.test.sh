#!/usr/bin/env bash
# A short libFuzzer run of every fuzz target under ASan/UBSan: one minute each by default
# (QAE_FUZZ_SECONDS changes it). Builds the targets once with fuzz/build.sh into
# <build-dir>/fuzz and seeds them from fuzz/seeds/<target>/ and, for the page-shaped targets,
# the corpus pages. The fuzz build is its own clang ASan build, so a sanitizer build dir
# skips this test rather than building and running it a second time.
#
# The seed is fixed (QAE_FUZZ_SEED, default 1): the same seeds and the same code then take
# the same mutation path, so the test command replays the beginning of the long recorded runs
# instead of gambling on new ground; finding new faults is the long runs' job (fuzz/README.md).
# QAE_FUZZ_TARGETS (names without "_fuzz", space-separated) runs only those targets, and
# QAE_FUZZ_KEEP=<dir> keeps each target's corpus, artifacts and log there.
# Usage: tests/fuzz.test.sh <build-dir>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: fuzz.test.sh <build-dir>}" && pwd)"
pages="${QAE_CORPUS_DIR:-$root/../shared/corpus/pages}"
seconds="${QAE_FUZZ_SECONDS:-60}"
seed="${QAE_FUZZ_SEED:-1}"

if grep -q '^QAE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "skipped: the fuzz targets are run from the release build dir"
  exit 0
fi

source "$root/tests/support/external_data.sh"
page_seeds=0
if want_external_dir fuzz "$pages" "fuzzing without page seeds"; then page_seeds=1; fi

wanted=()
for name in ${QAE_FUZZ_TARGETS:-}; do wanted+=("${name}_fuzz"); done
# Built first, apart: a failed build must fail the suite, not leave it fuzzing nothing.
if ! built="$(bash "$root/fuzz/build.sh" "$build/fuzz" "${wanted[@]}")"; then
  echo "fuzz targets FAILED to build"
  exit 1
fi
mapfile -t fuzzers <<< "$built"
if [ -z "${fuzzers[0]:-}" ]; then
  echo "no fuzz target was built"
  exit 1
fi

if [ -n "${QAE_FUZZ_KEEP:-}" ]; then
  mkdir -p "$QAE_FUZZ_KEEP"
  work="$(cd "$QAE_FUZZ_KEEP" && pwd)"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
status=0
for fuzzer in "${fuzzers[@]}"; do
  target="$(basename "$fuzzer")"
  name="${target%_fuzz}"
  dir="$work/$name"
  mkdir -p "$dir/seeds" "$dir/corpus" "$dir/artifacts"
  [ -d "$root/fuzz/seeds/$name" ] && cp "$root/fuzz/seeds/$name"/* "$dir/seeds/"
  options=(-max_len=4096)
  case "$name" in
    html) options+=(-dict="$root/fuzz/html.dict")
          printf '<!DOCTYPE html><table><tr><td><svg><foreignObject><p>x</table>' > "$dir/seeds/tricky.html" ;;
    engine) options=(-max_len=65536 -dict="$root/fuzz/html.dict") ;;
    url|cookie|mime|config) options=(-max_len=1024) ;;
  esac
  # Page seeds: all corpus pages for the parser and the decoders; every eighth page for the
  # engine, whose first pass over its seeds would otherwise take most of its time.
  if [ "$page_seeds" = 1 ]; then
    case "$name" in
      html|encoding) cp "$pages"/*.html "$dir/seeds/" ;;
      engine) ls "$pages"/*.html | awk 'NR % 8 == 1' | xargs cp -t "$dir/seeds/" ;;
    esac
  fi

  if nice -n 5 "$fuzzer" -max_total_time="$seconds" -seed="$seed" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      "${options[@]}" -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$dir/seeds" > "$dir/log" 2>&1; then
    echo "$target: $(grep -E '^stat::number_of_executed_units' "$dir/log" | tr -s ' ' | cut -d' ' -f2) executions, clean"
  else
    status=1
    echo "$target FAILED"
    tail -n 60 "$dir/log"
    for crash in "$dir"/artifacts/*; do
      [ -f "$crash" ] && { echo "input ($crash):"; base64 -w 76 "$crash" | head -n 40; }
    done
  fi
done
exit "$status"
