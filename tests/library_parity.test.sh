#!/usr/bin/env bash
# The library gives what the program prints: for every corpus page, the library's example
# (lucidra::extract) and the program, with and without -t, must write the same bytes, and
# fail on the same pages with the same line (the example prefixes a page without an
# article with its title and exits with 2).
set -euo pipefail

build="${1:?usage: library_parity.test.sh <build-dir>}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pages="${QAE_CORPUS_DIR:-$repo/../shared/corpus/pages}"
for bin in quillory-article-extractor extract_file; do
  [[ -x "$build/$bin" ]] || { echo "library_parity: no $bin in $build" >&2; exit 1; }
done
if [[ ! -d "$pages" ]]; then
  if [[ "${QAE_SKIP_EXTERNAL_DATA:-}" == 1 ]]; then
    echo "library_parity: no corpus at $pages (skipped: QAE_SKIP_EXTERNAL_DATA=1)"
    exit 0
  fi
  echo "library_parity: no corpus at $pages (set QAE_SKIP_EXTERNAL_DATA=1 to skip)" >&2
  exit 1
fi

exec env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$repo/bench" python3 - "$build" "$pages" <<'PY'
import concurrent.futures, os, re, subprocess, sys
from page_config import config_json

build, pages_dir = sys.argv[1], sys.argv[2]
program, example = os.path.join(build, "quillory-article-extractor"), os.path.join(build, "extract_file")

def compare(name):
    path = os.path.join(pages_dir, name)
    with open(path, "rb") as f:
        data = f.read()
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        return name, None, True  # the configuration reader would change the bytes
    url = "https://%s/" % name[:-len(".html")].split("--")[0]
    for flags in ([], ["-t"]):
        p = subprocess.run([program, *flags, url], input=config_json(data), capture_output=True, timeout=60)
        e = subprocess.run([example, *flags, path, url], capture_output=True, timeout=60)
        if p.stdout != e.stdout:
            return name, "%s: outputs differ (%d and %d bytes)" % (flags, len(p.stdout), len(e.stdout)), False
        want = p.stderr.decode("utf-8", "replace").strip()
        got = re.sub(r'^no article in ".*": ', "", e.stderr.decode("utf-8", "replace").strip(), flags=re.S)
        if (p.returncode == 0) != (e.returncode == 0) or want != got:
            return name, "%s: program %d %r, library %d %r" % (flags, p.returncode, want, e.returncode, got), False
    return name, None, False

names = sorted(n for n in os.listdir(pages_dir) if n.endswith(".html"))
with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
    results = list(pool.map(compare, names))
failures = [(n, why) for n, why, _ in results if why]
skipped = sum(1 for _, _, s in results if s)
for n, why in failures:
    print("FAIL %s: %s" % (n, why))
print("library_parity: %d pages, %d the same, %d not UTF-8 (not compared)" %
      (len(names), len(names) - len(failures) - skipped, skipped))
sys.exit(1 if failures or len(names) == skipped else 0)
PY
