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
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import cpu_ns, mapped  # noqa: E402

GOAL = 1.2
WINE = os.environ.get("WENLO_WINE", "/usr/lib/wine/wine64")


def run_once(program, title, env):
    """CPU seconds (user + system) and peak memory (KiB) of one start of program until its window is up."""
    proc = subprocess.Popen([WINE, program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 120
    while not mapped(env["DISPLAY"], title):
        if proc.poll() is not None or time.monotonic() > deadline:
            raise SystemExit(f"{program}: no window named {title!r} (exit status {proc.returncode})")
        time.sleep(0.01)
    last, still = cpu_ns(proc.pid), 0
    while still < 3:
        time.sleep(0.05)
        now = cpu_ns(proc.pid)
        still = still + 1 if now == last else 0
        last = now
    proc.send_signal(signal.SIGTERM)
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0
    # Until the window is gone, the next start could find it.
    while mapped(env["DISPLAY"], title):
        time.sleep(0.01)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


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
    run_once(bare, "Bare22", env)  # warms the file cache and wine's own start for both
    run_once(program, "Wenlo1", env)
    cpu_ratios, mem_ratios, bare_cpu, ours_cpu = [], [], [], []
    print(f"{'pair':>4} {'bare CPU ms':>11} {'ours CPU ms':>11} {'ratio':>6} "
          f"{'bare KiB':>9} {'ours KiB':>9} {'ratio':>6}")
    for i in range(pairs):
        b_cpu, b_mem = run_once(bare, "Bare22", env)
        o_cpu, o_mem = run_once(program, "Wenlo1", env)
        bare_cpu.append(b_cpu)
        ours_cpu.append(o_cpu)
        cpu_ratios.append(o_cpu / b_cpu)
        mem_ratios.append(o_mem / b_mem)
        print(f"{i + 1:>4} {b_cpu * 1e3:>11.1f} {o_cpu * 1e3:>11.1f} {cpu_ratios[-1]:>6.3f} "
              f"{b_mem:>9} {o_mem:>9} {mem_ratios[-1]:>6.3f}", flush=True)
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
