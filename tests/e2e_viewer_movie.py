#!/usr/bin/env python3
"""Movie capture in the real window: 'm' starts, 'm' writes movie.mov, which
ffprobe and ffmpeg read back; a second capture replaces the file; 'q' during
a capture writes nothing."""
import json
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_harness import (TIMEOUT, Viewer, check, is_background, run,  # noqa: E402
                            wait_until, window_of_cell)

STARTED = " Starting to capture movie. \n"
WRITTEN = " Writing movie movie.mov... done.\n"

# A captured frame is 800 rows of 2400 bytes, each row a heap block of its
# own (2416 bytes with the allocator's header).
ROW_BYTES = 800 * 3
FRAME_BYTES_MIN = 800 * ROW_BYTES
FRAME_BYTES_MAX = 800 * (ROW_BYTES + 32)


def paint_square(v, x0, y0, side):
    """Paints side x side cells from cell (x0, y0) with one shift-drag."""
    cells = [(x, y) for y in range(y0, y0 + side) for x in range(x0, x0 + side)]
    v.drag(window_of_cell(*cells[0]), [window_of_cell(*c) for c in cells[1:]], shift="held")


def probe(path):
    result = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
         "-show_entries", "stream=codec_name,width,height,r_frame_rate,avg_frame_rate,"
         "nb_frames,nb_read_frames", "-of", "json", path],
        capture_output=True, text=True, timeout=TIMEOUT)
    check(result.returncode == 0, f"ffprobe cannot read {path}: {result.stderr}")
    streams = json.loads(result.stdout)["streams"]
    check(len(streams) == 1, f"{len(streams)} video streams in {path}")
    return streams[0]


def decode(path):
    """Every frame of the movie as ffmpeg decodes it: frames x 800 x 800 x 3."""
    result = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        capture_output=True, timeout=60)
    check(result.returncode == 0, f"ffmpeg cannot decode {path}: {result.stderr.decode()}")
    check(len(result.stdout) % (800 * 800 * 3) == 0, "decoded bytes are not whole frames")
    return np.frombuffer(result.stdout, np.uint8).reshape(-1, 800, 800, 3)


def check_movie(path, screen, frames_at_least, what):
    """The movie's stream facts, and every decoded frame against what the
    window showed during the capture. Returns the number of frames."""
    stream = probe(path)
    check(stream["codec_name"] == "mjpeg", f"{what}: codec {stream['codec_name']}")
    check((stream["width"], stream["height"]) == (800, 800),
          f"{what}: {stream['width']} x {stream['height']}")
    check(stream["r_frame_rate"] == "30/1" and stream["avg_frame_rate"] == "30/1",
          f"{what}: frame rates {stream['r_frame_rate']}, {stream['avg_frame_rate']}")
    frames = int(stream["nb_frames"])
    check(int(stream["nb_read_frames"]) == frames,
          f"{what}: {stream['nb_read_frames']} frames decode, the file lists {frames}")
    check(frames >= frames_at_least, f"{what}: {frames} frames, at least {frames_at_least} taken")

    decoded = decode(path)
    check(len(decoded) == frames, f"{what}: ffmpeg gave {len(decoded)} of {frames} frames")
    screen = screen.astype(int)
    for index, frame in enumerate(decoded):
        difference = np.abs(frame.astype(int) - screen)
        # Motion-JPEG at quality 95: close everywhere, exact nowhere.
        check(difference.mean() < 0.5 and difference.max() <= 48,
              f"{what}: frame {index} differs from the window by {difference.mean():.2f} "
              f"on average, {difference.max()} at most")
    return frames


def reset_peak_memory(v):
    """Lets VmHWM start again from the current resident size."""
    with open(f"/proc/{v.process.pid}/clear_refs", "w") as f:
        f.write("5")


def test_capture_writes_movie_and_second_capture_replaces_it(x):
    with Viewer(x) as v:
        paint_square(v, 20, 20, 12)
        v.point(400, 400)
        screen = v.wait_for_picture(lambda image: (image[800 - 8 * 26, 8 * 26] == [255, 0, 0]).all()
                                    and (image[800 - 8 * 31 - 4, 8 * 31 + 4] == [255, 0, 0]).all(),
                                    "the painted square")
        check(v.files() == [], f"files before any capture: {v.files()}")

        # The capture's frames stay in memory until it ends: the growth of
        # the process tells how many frames have been taken.
        reset_peak_memory(v)
        before = v.memory_kb("VmRSS") * 1024
        v.key("m")
        v.wait_for_output(STARTED)
        # Twelve frames' worth of growth: at least ten frames beside the
        # grab's temporary buffer and the list of rows.
        wait_until(lambda: v.memory_kb("VmRSS") * 1024 - before >= 12 * FRAME_BYTES_MAX,
                   "ten captured frames")
        v.key("m")
        v.wait_for_output(STARTED + WRITTEN)
        peak = v.memory_kb("VmHWM") * 1024 - before
        first = check_movie(v.path("movie.mov"), screen, 10, "first capture")
        # As many frames as the capture took: all of them were held at the
        # peak, together with at most a frame's temporary buffers or two.
        check(first * FRAME_BYTES_MIN <= peak <= (first + 3) * FRAME_BYTES_MAX,
              f"the file has {first} frames, the capture held {peak / FRAME_BYTES_MAX:.1f}")
        check(v.files() == ["movie.mov"], f"files after the capture: {v.files()}")
        first_stat = os.stat(v.path("movie.mov"))

        # Pan 100 pixels to the right: the second movie shows the moved
        # picture, with the background in the 80 pixels on the left.
        v.drag((400, 400), [(500, 400)])
        screen = v.wait_for_picture(lambda image: is_background(image[:, :80]).all()
                                    and (image[:, 80:] != 26).all(), "the moved picture")
        resident = v.memory_kb("VmRSS") * 1024
        v.key("m")
        v.wait_for_output(STARTED + WRITTEN + STARTED)
        # The freed frames of the first capture are used again first.
        wait_until(lambda: v.memory_kb("VmRSS") * 1024 - resident >= 5 * FRAME_BYTES_MAX,
                   "five more captured frames")
        v.key("m")
        v.wait_for_output(STARTED + WRITTEN + STARTED + WRITTEN)
        check(v.files() == ["movie.mov"], f"files after the second capture: {v.files()}")
        check_movie(v.path("movie.mov"), screen, 3, "second capture")
        second_stat = os.stat(v.path("movie.mov"))
        check(second_stat.st_size != first_stat.st_size or
              second_stat.st_mtime_ns != first_stat.st_mtime_ns, "movie.mov was not rewritten")
        check(v.output() == STARTED + WRITTEN + STARTED + WRITTEN, f"output {v.output()!r}")


def test_quit_during_capture_writes_no_movie(x):
    with Viewer(x) as v:
        v.point(400, 400)
        before = v.memory_kb("VmRSS") * 1024
        v.key("m")
        v.wait_for_output(STARTED)
        wait_until(lambda: v.memory_kb("VmRSS") * 1024 - before >= 3 * FRAME_BYTES_MAX,
                   "three captured frames")
        v.key("q")
        status = v.wait_for_exit()
        check(status == 0, f"'q' during a capture ended with status {status}")
        check(v.files() == [], f"files after quitting a capture: {v.files()}")
        check(v.output() == STARTED, f"output {v.output()!r}")


if __name__ == "__main__":
    run([test_capture_writes_movie_and_second_capture_replaces_it,
         test_quit_during_capture_writes_no_movie])
