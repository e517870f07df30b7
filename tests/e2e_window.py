#!/usr/bin/env python3
"""The viewer opens its window: titled "Field Viewer", 800 by 800, and the
black 100 by 100 field fills it, with no background pixel showing.

Runs under its own X server (DISPLAY is set by the caller)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image

VIEWER = os.path.abspath(os.environ["FIELD_VIEWER"])


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def xdotool(*args, timeout=20):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                          timeout=timeout, check=True).stdout


def screenshot(window, path):
    subprocess.run(["import", "-window", window, path], check=True, timeout=20)
    return Image.open(path).convert("RGB")


def main():
    workdir = tempfile.mkdtemp(prefix="e2e_window_")
    log = open(os.path.join(workdir, "viewer.log"), "w")
    viewer = subprocess.Popen([VIEWER], cwd=workdir, stdout=log, stderr=subprocess.STDOUT)
    try:
        window = xdotool("search", "--sync", "--onlyvisible", "--name", "^Field Viewer$").split()[0]
        geometry = xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=") for line in geometry.split())
        if (values["WIDTH"], values["HEIGHT"]) != ("800", "800"):
            fail(f"window is {values['WIDTH']} by {values['HEIGHT']}, want 800 by 800")

        # The first frames may still be on their way: wait until the picture
        # has been drawn everywhere, then require it to be all black.
        shot = os.path.join(workdir, "shot.png")
        deadline = time.monotonic() + 20
        while True:
            image = screenshot(window, shot)
            if image.size != (800, 800):
                fail(f"screenshot is {image.size}, want (800, 800)")
            colors = image.getcolors(maxcolors=1 << 20)
            if colors == [(800 * 800, (0, 0, 0))]:
                break
            if time.monotonic() > deadline:
                fail(f"window never showed only the black field; colors: {sorted(colors)[-5:]}")
        if viewer.poll() is not None:
            fail(f"viewer ended with status {viewer.returncode}")
    finally:
        viewer.kill()
        viewer.wait()
        log.close()
        shutil.rmtree(workdir, ignore_errors=True)
    print("window 800 by 800, titled Field Viewer, filled by the black field")


if __name__ == "__main__":
    main()
