#!/usr/bin/env python3
"""Runs the page shapes, one process per run, and prints wall time, CPU time, peak RSS
and the ratio to the plain page of the same size, measured in the same run.

usage: bench/shapes/run.py [--sizes 1,2.5,5,10] [--shapes a,b,...] [--runs N]
                           NAME=PROGRAM [NAME=PROGRAM ...]

The page goes in as the configuration {"html": ...} on standard input with -t, as
callers run the program. With several programs, each run of a shape alternates between
them, so a change in the machine's speed falls on all of them alike; a page's figure is
the median of its runs.
"""
import argparse, os, statistics, sys, tempfile, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from catalogue import SHAPES, SIZES_MIB, page  # noqa: E402
from page_config import config_json  # noqa: E402

URL = "https://example.org/harbour"


def run_once(program, config_path):
    fd = os.open(config_path, os.O_RDONLY)
    devnull = os.open(os.devnull, os.O_WRONLY)
    err = tempfile.TemporaryFile()
    start = time.perf_counter()
    pid = os.posix_spawn(program, [program, "-t", URL], os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, fd, 0), (os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, err.fileno(), 2)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(fd)
    os.close(devnull)
    err.seek(0)
    message = err.read().decode("utf-8", "replace").strip()
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "rss": usage.ru_maxrss / 1024,
            "status": os.waitstatus_to_exitcode(status), "error": message}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default=",".join(str(s) for s in SIZES_MIB))
    ap.add_argument("--shapes", default="")
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()
    sizes = [float(s) for s in args.sizes.split(",")]
    wanted = [s for s in args.shapes.split(",") if s]
    shapes = [(n, u) for n, u in SHAPES if not wanted or n in wanted or n == "plain"]
    programs = [p.split("=", 1) for p in args.programs]

    scratch = tempfile.mkdtemp(prefix="shapes.")
    results = {}  # (program, shape, size) -> median figures
    print(f"load {os.getloadavg()[0]:.2f}", flush=True)
    for size in sizes:
        for name, unit in shapes:
            config = os.path.join(scratch, "page.json")
            with open(config, "wb") as f:
                f.write(config_json(page(unit, int(size * 1048576))))
            runs = {p: [] for p, _ in programs}
            for _ in range(args.runs):
                for pname, program in programs:
                    runs[pname].append(run_once(program, config))
            for pname, _ in programs:
                r = runs[pname]
                fig = {k: statistics.median(x[k] for x in r) for k in ("wall", "cpu", "rss")}
                fig["status"] = r[-1]["status"]
                fig["error"] = r[-1]["error"]
                results[(pname, name, size)] = fig
                plain = results.get((pname, "plain", size))
                ratio = fig["wall"] / plain["wall"] if plain else 1.0
                cpu_ratio = fig["cpu"] / plain["cpu"] if plain else 1.0
                note = "" if fig["status"] == 0 else f"  status {fig['status']}: {fig['error'][:60]}"
                print(f"{pname:8s} {name:14s} {size:5.1f} MiB  wall {fig['wall']:7.2f} s  cpu {fig['cpu']:7.2f} s"
                      f"  rss {fig['rss']:7.1f} MiB  x plain wall {ratio:5.2f} cpu {cpu_ratio:5.2f}{note}", flush=True)
    os.remove(os.path.join(scratch, "page.json"))
    os.rmdir(scratch)

    # One table for the notes: per shape and size, each program's CPU time, its ratio to
    # the plain page's CPU time, and its peak RSS.
    print("\n| shape | MiB | " + " | ".join(f"{p} CPU s | {p} x plain | {p} peak MiB" for p, _ in programs) + " |")
    print("|---|---:|" + "---:|---:|---:|" * len(programs))
    for name, _ in shapes:
        for size in sizes:
            cells = []
            for pname, _ in programs:
                fig, plain = results[(pname, name, size)], results[(pname, "plain", size)]
                mark = "" if fig["status"] == 0 else " (status %d)" % fig["status"]
                cells.append(f"{fig['cpu']:.2f}{mark} | {fig['cpu'] / plain['cpu']:.1f} | {fig['rss']:.0f}")
            print(f"| `{name}` | {size:g} | " + " | ".join(cells) + " |")

    # Growth from the smallest to the largest size, per input byte.
    if len(sizes) > 1:
        lo, hi = sizes[0], sizes[-1]
        print(f"\ngrowth per input byte from {lo} to {hi} MiB (cpu, rss):")
        for pname, _ in programs:
            for name, _ in shapes:
                a, b = results[(pname, name, lo)], results[(pname, name, hi)]
                cpu_g = (b["cpu"] / hi) / (a["cpu"] / lo) if a["cpu"] > 0 else 0
                rss_g = (b["rss"] / hi) / (a["rss"] / lo)
                print(f"{pname:8s} {name:14s} cpu {cpu_g:5.2f}  rss {rss_g:5.2f}")


if __name__ == "__main__":
    main()
