#!/usr/bin/env python3
"""ffmpeg's Motion-JPEG encoder on one thread, on the same kind of 800 by 800
frames as bench_QUICKTIME_MOVIE's MovieFrame800 case (100 by 100 cells of
smoothly drifting colours), written into a QuickTime file. Prints
`ref-ffmpeg:MovieFrame800 <seconds per frame>`: the difference between a
long and a short run, over the frames between them, so that ffmpeg's start
does not count; the fastest of several repetitions."""
import os
import subprocess
import tempfile
import time

import numpy as np

W = H = 800
DISTINCT = 60
SHORT, LONG = 30, 330
REPETITIONS = 5


def frames():
    """The 60 distinct frames, top row first, as one block of RGB bytes."""
    y, x = np.mgrid[0:H, 0:W]
    cx, cy = x // 8, (H - 1 - y) // 8   # rows of the benchmark count from the bottom
    out = []
    for index in range(DISTINCT):
        t = 0.1 * index
        r = 127.5 + 127.5 * np.sin(0.11 * cx + t)
        g = 127.5 + 127.5 * np.sin(0.07 * cy - t)
        b = 127.5 + 127.5 * np.sin(0.05 * (cx + cy) + 2 * t)
        out.append(np.stack([r, g, b], axis=-1).astype(np.uint8).tobytes())
    return out


def encode(data, count, path):
    """Seconds for ffmpeg to encode `count` frames from a pipe."""
    command = ["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
               "-s", f"{W}x{H}", "-r", "30", "-i", "-", "-threads", "1", "-c:v", "mjpeg",
               "-q:v", "2", "-pix_fmt", "yuvj420p", path]
    payload = b"".join(data[i % DISTINCT] for i in range(count))
    start = time.perf_counter()
    subprocess.run(command, input=payload, check=True)
    return time.perf_counter() - start


def main():
    data = frames()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "ref.mov")
        best = min((encode(data, LONG, path) - encode(data, SHORT, path)) / (LONG - SHORT)
                   for _ in range(REPETITIONS))
    print(f"ref-ffmpeg:MovieFrame800 {best:.6g}")


if __name__ == "__main__":
    main()
