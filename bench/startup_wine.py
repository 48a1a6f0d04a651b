#!/usr/bin/env python3
"""Windows start-up under wine: wenlo.exe from exec until its first window is mapped and painted, against
a bare Win32 window with 22 standard controls (bench/win32/bare_window.cpp), pair by pair.

    scripts/wine-session.sh BUILD_DIR bench/startup_wine.py BUILD_DIR [PAIRS]     (default 30 pairs)

Runs inside the wine session of a Windows build folder (its prefix, wineserver and wine's services already
up, a private X server). Each start is one wine process, which becomes the Windows process itself; a run
ends when its window is mapped (xwininfo) and the process then stays idle for 150 ms, as in startup.py. The
process is then stopped with SIGTERM and reaped with wait4: processor time of all its threads (user +
system) and its peak resident memory. The wineserver's own work for either program is not counted. Prints
each pair, the medians of the ratios program / bare window and the quartiles of each program's processor
time (wine now and then spends some 70-90 ms more on a start of either). Goal: at most 1.2 in processor time.
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import run_pairs  # noqa: E402

GOAL = 1.2
WINE = os.environ.get("WENLO_WINE", "/usr/lib/wine/wine64")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-windows-x64"
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    program = os.path.join(build, "bin", "wenlo.exe")
    bare = os.path.join(build, "bench", "bench_bare_window.exe")
    for p in (program, bare):
        if not os.path.isfile(p):
            raise SystemExit(f"{p} is missing: build the targets wenlo and bench_bare_window")
    for name in ("DISPLAY", "WINEPREFIX"):
        if name not in os.environ:
            raise SystemExit(f"{name} is not set: run this inside scripts/wine-session.sh")
    env = dict(os.environ)
    bare_cpu, ours_cpu, bare_mem, ours_mem = run_pairs([WINE, bare], [WINE, program], env, pairs, patience=120)
    cpu_ratios = [o / b for o, b in zip(ours_cpu, bare_cpu)]
    mem_ratios = [o / b for o, b in zip(ours_mem, bare_mem)]
    cpu, mem = statistics.median(cpu_ratios), statistics.median(mem_ratios)
    q = statistics.quantiles(cpu_ratios, n=4)
    print(f"median ratio over {pairs} pairs: CPU {cpu:.3f} (quartiles {q[0]:.3f} .. {q[2]:.3f}), "
          f"peak memory {mem:.3f} (goal: CPU at most {GOAL})")
    # Wine sometimes spends some 70-90 ms more on a start, in either program: the quartiles of each
    # program's own times show that apart from the pairs.
    for name, times in (("bare window", bare_cpu), ("wenlo.exe", ours_cpu)):
        q = statistics.quantiles(times, n=4)
        print(f"{name}: CPU ms lower quartile {q[0] * 1e3:.1f}, median {q[1] * 1e3:.1f}, upper quartile "
              f"{q[2] * 1e3:.1f}")
    return 0 if cpu <= GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
