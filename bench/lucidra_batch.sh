#!/usr/bin/env bash
# lucidra batch throughput: the corpus pages repeated to N pages (default 10 000), read from
# files with their URLs ("PATH<TAB>URL" lines), one JSON line each into a file.
#
#   bench/lucidra_batch.sh [--pages N] [--jobs J] [--per-page-runs] <build-dir>
#
# Reports wall time and pages per second, the CPU time of all its processes, and the
# memory of the whole batch (parent and workers, resident sets summed) sampled every
# 100 ms: its peak in each tenth of the run, so a batch whose memory grew with the pages
# done would show it.
# --per-page-runs also runs the first program once per corpus page (bench/run_corpus.sh
# --runs 1) just before, for the one-process-per-page figure of the same moment.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pages_dir="${QAE_CORPUS_DIR:-$repo/../shared/corpus/pages}"
total=10000 jobs=2 per_page=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --pages) total="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --per-page-runs) per_page=1; shift ;;
    -*) echo "lucidra_batch: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
build="${1:?usage: lucidra_batch.sh [--pages N] [--jobs J] [--per-page-runs] <build-dir>}"

if [[ $per_page == 1 ]]; then
  echo "== one process per page (quillory-article-extractor, bench/run_corpus.sh --runs 1)"
  report="$("$repo/bench/run_corpus.sh" --runs 1 "$build")"
  echo "$report"
  # Pages per second of the runs themselves, spawn to exit (with --runs 1 the sum of the
  # per-page medians is the sum of the runs).
  echo "$report" | python3 -c "
import re, sys
text = sys.stdin.read()
pages = int(re.search(r'pages: (\d+)', text).group(1))
wall = float(re.search(r'total \(sum of per-page medians\): ([\d.]+) s', text).group(1))
print('one process per page: %.1f pages/s (%d pages, one after another, %.2f s)' % (pages / wall, pages, wall))"
fi

echo "== lucidra batch --jobs $jobs, $total pages"
exec /usr/bin/python3 - "$build/lucidra" "$pages_dir" "$total" "$jobs" <<'PY'
import os, resource, subprocess, sys, tempfile, time

lucidra, pages_dir, total, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
names = sorted(n for n in os.listdir(pages_dir) if n.endswith(".html"))
scratch = tempfile.mkdtemp(prefix="lucidra_batch.")
listing, out = os.path.join(scratch, "pages.tsv"), os.path.join(scratch, "out.jsonl")
with open(listing, "w") as f:
    for i in range(total):
        n = names[i % len(names)]
        f.write("%s\thttps://%s/\n" % (os.path.join(pages_dir, n), n[:-5].split("--")[0]))

def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"): return int(line.split()[1])
    except OSError: pass
    return 0

def family(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [pid] + [int(c) for c in f.read().split()]
    except OSError: return [pid]

before = resource.getrusage(resource.RUSAGE_CHILDREN)
start = time.perf_counter()
p = subprocess.Popen([lucidra, "batch", "--jobs", jobs, "--out", out, listing])
samples = []  # (seconds, summed RSS KiB)
while p.poll() is None:
    samples.append((time.perf_counter() - start, sum(rss_kib(q) for q in family(p.pid))))
    time.sleep(0.1)
wall = time.perf_counter() - start
after = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
lines = sum(1 for _ in open(out, "rb"))
size = os.path.getsize(out)
errors = sum(1 for l in open(out, "rb") if l.startswith(b'{"input":') and b'"error":' in l[:4096] and b'"url":' not in l[:4096])
if p.returncode != 0 or lines != total:
    sys.exit("lucidra batch failed: exit %d, %d lines" % (p.returncode, lines))
tenths = [max([r for t, r in samples if k * wall / 10 <= t < (k + 1) * wall / 10] or [0]) for k in range(10)]
print("pages: %d (%d failed), output %.1f MB" % (lines, errors, size / 1e6))
print("wall %.2f s: %.1f pages/s; CPU (all processes) %.2f s: %.2f ms per page" % (wall, total / wall, cpu, cpu * 1000 / total))
print("memory (parent + workers, RSS summed), peak of each tenth of the run, MiB: " +
      " ".join("%.0f" % (r / 1024) for r in tenths) + " (%d samples)" % len(samples))
os.remove(out); os.remove(listing); os.rmdir(scratch)
PY
