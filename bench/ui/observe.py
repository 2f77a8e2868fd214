# SPDX-License-Identifier: GPL-3.0-or-later
"""Times one key from outside the program: sends it with xdotool, then watches the screen
(checksums of the root window) and the process (its threads' states and CPU ticks in /proc)
until both have been still for a while. Prints one line:
  SECONDS PEAK_KIB SCREEN_S BUSY_S CHANGES
SECONDS is the later of the last screen change and the last busy moment after the key; PEAK_KIB
the process's VmHWM since the key (reset just before it); SCREEN_S and BUSY_S each of the two
moments alone; CHANGES how many different pictures the screen went through.
usage: observe.py PID QUIET_S LIMIT_S KEY...   (each KEY an xdotool key name)"""

import collections
import hashlib
import os
import subprocess
import sys
import threading
import time


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return -1


def ticks_and_running(pid):
    """The process's CPU ticks and whether one of its threads runs or waits on the disk."""
    running = False
    ticks = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return 0, False
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (FileNotFoundError, ProcessLookupError):
            continue
        # After the name: state, ppid, ... utime is field 14 and stime 15 of the whole line.
        running |= fields[0] in ("R", "D")
        ticks += int(fields[11]) + int(fields[12])
    return ticks, running


class ScreenWatch(threading.Thread):
    def __init__(self):
        super().__init__(daemon=True)
        self.stop = False
        self.last_change = None
        self.changes = 0
        self.lock = threading.Lock()

    def run(self):
        last = None
        while not self.stop:
            started = time.monotonic()
            shot = subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout
            digest = hashlib.md5(shot).digest()
            if last is not None and digest != last:
                with self.lock:
                    self.last_change = started
                    self.changes += 1
            last = digest
            time.sleep(0.005)


def main():
    pid, quiet, limit = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
    keys = sys.argv[4:]
    watch = ScreenWatch()
    watch.start()
    time.sleep(0.3)  # the first picture, before the key
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")  # VmHWM starts again from the present size
    ticks, _ = ticks_and_running(pid)
    key_at = time.monotonic()
    subprocess.run(["xdotool", "key", *keys], check=True)
    last_busy = key_at
    busy_in_row = 0
    recent = collections.deque([(key_at, ticks)])
    while True:
        now = time.monotonic()
        t, running = ticks_and_running(pid)
        recent.append((now, t))
        while recent[0][0] < now - 0.05:
            recent.popleft()
        # A thread seen running twice in a row, or two ticks charged within 50 ms, is work; one
        # sighting alone may be a timer's wake-up.
        busy_in_row = busy_in_row + 1 if running else 0
        if busy_in_row >= 2 or t - recent[0][1] >= 2:
            last_busy = now
        with watch.lock:
            screen = watch.last_change
        latest = max(last_busy, screen or key_at)
        if screen is not None and now - latest >= quiet:
            break
        if now - key_at > limit:
            print("observe: no still screen and idle process within the limit", file=sys.stderr)
            break
        time.sleep(0.004)
    watch.stop = True
    peak = status_kib(pid, "VmHWM")
    screen_s = (screen - key_at) if screen is not None else -1
    print(f"{latest - key_at:.3f} {peak} {screen_s:.3f} {last_busy - key_at:.3f} {watch.changes}")


if __name__ == "__main__":
    main()
