#!/usr/bin/env bash
# Same answer over the real-page corpus: for every page, the article HTML and text that
# lucidra gives (a batch line, and lucidra extract --format html / text) are byte for byte
# what quillory-article-extractor prints for the page with the same URL; a page the first
# program fails fails in lucidra with the same message.
set -euo pipefail

build="${1:?usage: lucidra_same_answer.test.sh <build-dir>}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pages="${QAE_CORPUS_DIR:-$repo/../shared/corpus/pages}"
if [[ ! -d "$pages" ]]; then
  echo "lucidra_same_answer: no corpus at $pages (skipped)"
  exit 0
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"

exec env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$repo/bench" python3 - "$build" "$pages" <<'PY'
import concurrent.futures, json, os, subprocess, sys, tempfile
from page_config import config_json

build, pages_dir = sys.argv[1:3]
first = os.path.join(build, "quillory-article-extractor")
lucidra = os.path.join(build, "lucidra")
names = sorted(n for n in os.listdir(pages_dir) if n.endswith(".html"))

def url_of(name):
    return "https://%s/" % name[:-len(".html")].split("--")[0]

def first_program(name):
    with open(os.path.join(pages_dir, name), "rb") as f:
        config = config_json(f.read())
    out = {}
    for fmt, flags in (("html", []), ("text", ["-t"])):
        p = subprocess.run([first, *flags, url_of(name)], input=config, capture_output=True, timeout=120)
        out[fmt] = (p.returncode, p.stdout, p.stderr.decode("utf-8", "replace").rstrip("\n"))
    for fmt in ("html", "text"):
        p = subprocess.run([lucidra, "extract", "--format", fmt, "--url", url_of(name),
                            os.path.join(pages_dir, name)], capture_output=True, timeout=120)
        out["extract-" + fmt] = (p.returncode, p.stdout, p.stderr.decode("utf-8", "replace").rstrip("\n"))
    return name, out

with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
    expected = dict(pool.map(first_program, names))

with tempfile.TemporaryDirectory() as tmp:
    listing = os.path.join(tmp, "pages.tsv")
    with open(listing, "w") as f:
        for n in names:
            f.write("%s\t%s\n" % (os.path.join(pages_dir, n), url_of(n)))
    p = subprocess.run([lucidra, "batch", "--jobs", "2", "--timeout", "60", listing], capture_output=True, timeout=1200)
    if p.returncode != 0:
        sys.exit("lucidra batch failed: " + p.stderr.decode("utf-8", "replace"))
    lines = [json.loads(l) for l in p.stdout.decode("utf-8").splitlines()]

faults = []
if len(lines) != len(names):
    faults.append("%d lines for %d pages" % (len(lines), len(names)))
articles = 0
for name, line in zip(names, lines):
    (hrc, html, herr), (trc, text, terr) = expected[name]["html"], expected[name]["text"]
    if line["input"] != os.path.join(pages_dir, name):
        faults.append("%s: line out of order (%s)" % (name, line["input"]))
        continue
    for fmt in ("html", "text"):
        rc, out, err = expected[name][fmt]
        erc, eout, eerr = expected[name]["extract-" + fmt]
        if (erc, eout, eerr) != (rc, out, err):
            faults.append("%s: lucidra extract --format %s differs: status %d vs %d, error %r vs %r"
                          % (name, fmt, erc, rc, eerr, err))
    if hrc != 0:
        if line.get("error") != herr:
            faults.append("%s: first program failed with %r, the batch line says %r" % (name, herr, line.get("error")))
        continue
    if "error" in line:
        faults.append("%s: batch line failed: %s" % (name, line["error"]))
        continue
    articles += 1
    if line["html"].encode("utf-8") != html:
        faults.append("%s: batch HTML differs" % name)
    want_text = text if trc == 0 else b""
    if trc != 0 and terr != "extracted article is empty":
        faults.append("%s: first program failed -t with %r" % (name, terr))
    if line["text"].encode("utf-8") != want_text:
        faults.append("%s: batch text differs" % name)

for f in faults[:30]:
    print(f)
print("lucidra_same_answer: %d pages, %d articles compared, %d differences" % (len(names), articles, len(faults)))
sys.exit(1 if faults else 0)
PY
