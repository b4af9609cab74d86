#!/usr/bin/env bash
# Suites that need the test data beside the checkout (../shared) must not pass quietly
# without it: pointed at a folder that does not exist, a unit suite's corpus test and the
# corpus end-to-end suite fail and name the folder; with QAE_SKIP_EXTERNAL_DATA=1 they pass
# and say that they skipped.
# Usage: bash tests/external_data.test.sh <build-dir>   (from the source root)
set -euo pipefail

build="$(cd "${1:?usage: external_data.test.sh <build-dir>}" && pwd)"
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/qae-external.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
missing="$scratch/no-such-corpus"

# expect <what> <status> <text> <command...>: the command exits with <status> (0, or
# "nonzero") and prints <text> on one of its two streams.
expect() {
  local what="$1" want="$2" text="$3" status=0
  shift 3
  env "$@" >"$scratch/out" 2>&1 || status=$?
  if [ "$want" = nonzero ]; then
    [ "$status" -ne 0 ] || { cat "$scratch/out"; fail "$what passed"; }
  else
    [ "$status" -eq "$want" ] || { cat "$scratch/out"; fail "$what exited with $status"; }
  fi
  grep -qF -- "$text" "$scratch/out" || { cat "$scratch/out"; fail "$what did not say \"$text\""; }
}

unit=("$build/tests/test_platform_html" --gtest_filter=Serializer.CorpusPagesRoundTrip)
[ -x "${unit[0]}" ] || fail "no ${unit[0]} (build the tests first)"
expect "a unit suite without its corpus" nonzero "missing test data folder $missing" \
  QAE_CORPUS_DIR="$missing" QAE_SKIP_EXTERNAL_DATA= "${unit[@]}"
expect "a unit suite without its corpus, skip asked" 0 "no test data at $missing (skipped" \
  QAE_CORPUS_DIR="$missing" QAE_SKIP_EXTERNAL_DATA=1 "${unit[@]}"

e2e=(bash "$src/tests/corpus_e2e.test.sh" "$build")
expect "corpus_e2e without its corpus" 1 "missing test data folder $missing" \
  QAE_CORPUS_DIR="$missing" QAE_SKIP_EXTERNAL_DATA= "${e2e[@]}"
expect "corpus_e2e without its corpus, skip asked" 0 "no test data at $missing (skipped" \
  QAE_CORPUS_DIR="$missing" QAE_SKIP_EXTERNAL_DATA=1 "${e2e[@]}"

echo "external data: missing folders fail and are named; QAE_SKIP_EXTERNAL_DATA=1 skips OK"
