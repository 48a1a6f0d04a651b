#!/usr/bin/env python3
"""Start-up as a user feels it: the whole process, from exec until its window is mapped and painted.

    bench/startup.py [BUILD_DIR] [PAIRS]      (default: build, 30 pairs)
    bench/startup.py --instructions [BUILD_DIR]

Starts a private X server (Xvfb) and runs, pair by pair, the bare window (bench/bench_bare_window: a Qt
window of the same size with 22 labels) and the program (bin/wenlo), each as a fresh process; then, the same
way, the program against stock Qt widgets of the layout's kinds, typefaces and places without the program's
own work (bench/bench_bare_kinds_window), which shows how much of the difference is the program's own. A run
ends when its window is mapped (xwininfo) and the process then stays idle for 150 ms (its threads' run times in
/proc/PID/task/*/schedstat stop growing); the process is then stopped with SIGTERM and reaped with wait4,
whose resource usage, as /usr/bin/time reports it, gives the CPU time of all its threads (user + system)
and its peak resident memory. Prints each pair and the medians of the ratios program / bare window.
Goal: at most 1.05 for both against the 22 labels.

With --instructions, each of the three is started once under valgrind's callgrind instead, which counts
the instructions it executes until its window is up: a figure that does not change from run to run.
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 1.05


def start_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1024x24"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def mapped(display, title):
    out = subprocess.run(["xwininfo", "-display", display, "-name", title], capture_output=True, text=True)
    return "IsViewable" in out.stdout


def cpu_ns(pid):
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return total


def run_once(command, title, env, patience=60):
    """CPU seconds (user + system) and peak memory (KiB) of one start of command until its window is up."""
    log = tempfile.TemporaryFile()
    proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.monotonic() + patience
    while not mapped(env["DISPLAY"], title):
        if proc.poll() is not None or time.monotonic() > deadline:
            log.seek(0)
            raise SystemExit(f"{command[-1]}: no window named {title!r} (exit status {proc.returncode}):\n"
                             + log.read().decode(errors="replace"))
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


def run_pairs(bare, program, env, pairs, patience=60, bare_title="Bare22"):
    """Starts the bare window (titled bare_title) and the program ("Wenlo1") by turns, after one warming
    start of each, and prints each pair. Returns the processor times (s) and peak memories (KiB) of each, in
    order."""
    run_once(bare, bare_title, env, patience)  # warms the file cache for both
    run_once(program, "Wenlo1", env, patience)
    bare_cpu, ours_cpu, bare_mem, ours_mem = [], [], [], []
    print(f"{'pair':>4} {'bare CPU ms':>11} {'ours CPU ms':>11} {'ratio':>6} "
          f"{'bare KiB':>9} {'ours KiB':>9} {'ratio':>6}")
    for i in range(pairs):
        b_cpu, b_mem = run_once(bare, bare_title, env, patience)
        o_cpu, o_mem = run_once(program, "Wenlo1", env, patience)
        bare_cpu.append(b_cpu)
        ours_cpu.append(o_cpu)
        bare_mem.append(b_mem)
        ours_mem.append(o_mem)
        print(f"{i + 1:>4} {b_cpu * 1e3:>11.1f} {o_cpu * 1e3:>11.1f} {o_cpu / b_cpu:>6.3f} "
              f"{b_mem:>9} {o_mem:>9} {o_mem / b_mem:>6.3f}", flush=True)
    return bare_cpu, ours_cpu, bare_mem, ours_mem


def summary(name, bare_cpu, ours_cpu, bare_mem, ours_mem):
    cpu_ratios = [o / b for o, b in zip(ours_cpu, bare_cpu)]
    mem_ratios = [o / b for o, b in zip(ours_mem, bare_mem)]
    cpu, mem = statistics.median(cpu_ratios), statistics.median(mem_ratios)
    quartiles = statistics.quantiles(cpu_ratios, n=4)
    print(f"against {name}, median ratio over {len(cpu_ratios)} pairs: CPU {cpu:.3f} (quartiles "
          f"{quartiles[0]:.3f} .. {quartiles[2]:.3f}), peak memory {mem:.3f}; medians: CPU "
          f"{statistics.median(bare_cpu) * 1e3:.1f} / {statistics.median(ours_cpu) * 1e3:.1f} ms, memory "
          f"{statistics.median(bare_mem)} / {statistics.median(ours_mem)} KiB", flush=True)
    return cpu, mem


def instructions(command, title, env):
    """Instructions the process executes (valgrind's callgrind) from exec until its window is up and idle:
    the same for every run, unlike processor time."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        run_once(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + command, title, env, 300)
        with open(out) as f:
            for line in f:
                if line.startswith("summary:") or line.startswith("totals:"):
                    return int(line.split()[1])
    raise SystemExit(f"{command[-1]}: callgrind wrote no total")


def main():
    args = sys.argv[1:]
    counting = "--instructions" in args
    if counting:
        args.remove("--instructions")
    build = args[0] if args else "build"
    pairs = int(args[1]) if len(args) > 1 else 30
    program = os.path.join(build, "bin", "wenlo")
    bare = os.path.join(build, "bench", "bench_bare_window")
    kinds = os.path.join(build, "bench", "bench_bare_kinds_window")
    for p in (program, bare, kinds):
        if not os.access(p, os.X_OK):
            raise SystemExit(f"{p} is missing: build the target bench_startup")
    server, display = start_x_server()
    try:
        with tempfile.TemporaryDirectory() as runtime:
            os.chmod(runtime, 0o700)
            # A fixed world for both: the same display, locale and run-time folder, no session bus.
            env = {"PATH": "/usr/bin:/bin", "DISPLAY": display, "LC_ALL": "C.UTF-8", "HOME": runtime,
                   "XDG_RUNTIME_DIR": runtime}
            if counting:
                counts = {title: instructions([p], title, env)
                          for p, title in ((bare, "Bare22"), (kinds, "BareKinds"), (program, "Wenlo1"))}
                print(f"instructions until the window is up: 22 labels {counts['Bare22']:,}, stock widgets of "
                      f"the layout {counts['BareKinds']:,}, the program {counts['Wenlo1']:,}; ratios "
                      f"{counts['Wenlo1'] / counts['Bare22']:.3f} and {counts['Wenlo1'] / counts['BareKinds']:.3f}")
                return 0
            print("The program against the bare window of 22 labels (the goal):")
            cpu, mem = summary("22 labels", *run_pairs([bare], [program], env, pairs))
            print("The program against stock widgets of the layout's kinds, typefaces and places:")
            summary("stock widgets of the layout", *run_pairs([kinds], [program], env, pairs,
                                                              bare_title="BareKinds"))
    finally:
        server.terminate()
        server.wait()
    print(f"goal: at most {GOAL} against the 22 labels in both: "
          f"{'met' if cpu <= GOAL and mem <= GOAL else 'not met'}")
    return 0 if cpu <= GOAL and mem <= GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
