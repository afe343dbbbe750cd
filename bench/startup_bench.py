"""Start-up of kestrel_desktop: from process start to the first painted frame of the sign-in screen.

    startup_bench.py DESKTOP_BINARY [--runs N]

Each run starts the program signed out, with KESTREL_FIRST_FRAME_PROBE=exit: the sign-in screen's
first frame writes the program's start-up marks (CLOCK_MONOTONIC) to stderr and ends it. One unmeasured
run warms the file cache first. Prints the median of each mark from the process start and the median
to the first frame, against the aim of 300 ms."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

AIM_MS = 300.0


def one_run(binary, env):
    started = time.monotonic_ns()
    done = subprocess.run([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          timeout=60)
    ended = time.monotonic_ns()
    marks = {}
    for line in done.stderr.splitlines():
        if line.startswith("kestrel-startup: "):
            parts = line.split()
            name = " ".join(parts[1:-1])
            marks[name] = (int(parts[-1]) - started) / 1e6
    frame = [k for k in marks if k.startswith("first-frame")]
    if not frame:
        sys.exit(f"startup_bench: no first frame reported (exit {done.returncode}):\n{done.stderr[-2000:]}")
    marks["process-exit"] = (ended - started) / 1e6
    return marks


def main(argv):
    if len(argv) < 2:
        sys.exit("usage: startup_bench.py DESKTOP_BINARY [--runs N]")
    binary = argv[1]
    runs = int(argv[argv.index("--runs") + 1]) if "--runs" in argv else 10
    home = tempfile.mkdtemp(prefix="kestrel-startup-bench.")
    try:
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
                   XDG_CACHE_HOME=f"{home}/.cache", KESTREL_FIRST_FRAME_PROBE="exit")
        if not (env.get("DISPLAY") or env.get("WAYLAND_DISPLAY") or env.get("QT_QPA_PLATFORM")):
            env["QT_QPA_PLATFORM"] = "offscreen"
        one_run(binary, env)
        results = [one_run(binary, env) for _ in range(runs)]
    finally:
        shutil.rmtree(home, ignore_errors=True)
    names = list(results[0].keys())
    print(f"startup_bench: {binary}, median of {runs} runs, ms from process start "
          f"(platform {env['QT_QPA_PLATFORM'] if 'QT_QPA_PLATFORM' in env else 'default'})")
    previous = 0.0
    for name in sorted(names, key=lambda n: statistics.median(r.get(n, 0) for r in results)):
        at = statistics.median(r[name] for r in results if name in r)
        print(f"  {name:<36} {at:8.1f}   (+{at - previous:6.1f})")
        previous = at
    frame_name = next(n for n in names if n.startswith("first-frame"))
    frame = statistics.median(r[frame_name] for r in results)
    spread = sorted(r[frame_name] for r in results)
    print(f"\nfirst frame of the sign-in screen: median {frame:.1f} ms (min {spread[0]:.1f}, max {spread[-1]:.1f}); "
          f"aim < {AIM_MS:.0f} ms: {'within the aim' if frame < AIM_MS else 'ABOVE the aim'}")


if __name__ == "__main__":
    main(sys.argv)
