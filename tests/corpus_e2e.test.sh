#!/usr/bin/env bash
# End to end over the real-page corpus: the built program gets each page's HTML through
# standard input ({"html": ...}) with https://<site>/ as URL, and must either exit 0 with a
# non-empty article, or exit 1 with exactly one line that is one of the program's messages.
# A sanitizer build (QAE_SANITIZE=ON in the build dir) runs the same way under ASan/UBSan.
set -euo pipefail

build="${1:?usage: corpus_e2e.test.sh <build-dir>}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pages="${QAE_CORPUS_DIR:-$repo/../shared/corpus/pages}"
bin="$build/quillory-article-extractor"

if [[ ! -x "$bin" ]]; then
  echo "corpus_e2e: no program at $bin" >&2
  exit 1
fi
source "$repo/tests/support/external_data.sh"
require_external_dir corpus_e2e "$pages"

sanitized=0
if grep -q '^QAE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then sanitized=1; fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

exec env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$repo/bench" python3 - "$bin" "$pages" "$sanitized" <<'PY'
import concurrent.futures, os, re, subprocess, sys, time
from page_config import config_json

bin_path, pages_dir, sanitized = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
# Lines the program may end with (exit status 1) on a page it cannot extract.
allowed = [re.compile(p) for p in (
    r"extracting article: failed to parse input: .+",
    r"extracting article: documents too large: \d+ elements",
    r"(extracting article: )?context deadline exceeded",
    r"rendering article: the Node field is nil",
    r"rendering article: extracted output exceeds size limit",
    r"extracted article is empty",
)]

def run(name):
    site = name[:-len(".html")].split("--")[0]
    with open(os.path.join(pages_dir, name), "rb") as f:
        stdin = config_json(f.read())
    start = time.monotonic()
    try:
        p = subprocess.run([bin_path, f"https://{site}/"], input=stdin, capture_output=True,
                           timeout=180 if sanitized else 60)
    except subprocess.TimeoutExpired:
        return name, "timed out", 0
    took = time.monotonic() - start
    err = p.stderr.decode("utf-8", "replace")
    if p.returncode == 0:
        if not p.stdout.strip():
            return name, "exit 0 with an empty article", took
        if err:
            return name, "exit 0 but wrote to standard error: " + err[:300], took
        return name, None, took
    lines = err.splitlines()
    if p.returncode == 1 and len(lines) == 1 and not p.stdout and any(r.fullmatch(lines[0]) for r in allowed):
        return name, "ok-error:" + lines[0], took
    return name, f"exit {p.returncode}, stderr: {err[:2000]}", took

names = sorted(n for n in os.listdir(pages_dir) if n.endswith(".html"))
failures, errors, slowest = [], [], (0, "")
with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
    for name, problem, took in pool.map(run, names):
        slowest = max(slowest, (took, name))
        if problem is None:
            continue
        if problem.startswith("ok-error:"):
            errors.append((name, problem[len("ok-error:"):]))
        else:
            failures.append((name, problem))

print(f"corpus_e2e: {len(names)} pages, {len(names) - len(failures) - len(errors)} articles, "
      f"{len(errors)} with a program message, {len(failures)} failures; slowest {slowest[1]} {slowest[0]:.2f}s")
for name, msg in errors:
    print(f"  message  {name}: {msg}")
for name, msg in failures:
    print(f"  FAILED   {name}: {msg}")
sys.exit(1 if failures or not names else 0)
PY
