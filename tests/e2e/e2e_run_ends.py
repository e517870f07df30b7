#!/usr/bin/env python3
"""How a run ends when it does not reach its last step, and what it keeps:
SIGINT, SIGTERM and SIGHUP part way through a headless recording write the
movie so far (ffmpeg decodes it, its frames are those of an uninterrupted
run) and end with 128 + the signal; a second signal ends at once; the same
in the window, and a closed window (a window manager's close, or the window
destroyed by another client) ends with status 0 and the movie written.
Messages never cost the run: a reader of standard output that leaves
(`| true`, `| head -1`) leaves the movie whole and the status 0, and a movie
written to /dev/stdout holds no message byte. A PNG frame that cannot be
written (a full disk) ends the run at that step with status 1, the movie so
far written."""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_harness import Folder, TIMEOUT, Viewer, check, run, wait_until  # noqa: E402

HEAT = os.path.abspath(os.environ["HEAT_EXERCISE"])
CLOSE_WINDOW = os.path.abspath(os.environ["CLOSE_WINDOW"])
HEADLESS_ENV = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY")}
HEADLESS_ENV["LP_NUM_THREADS"] = "2"



def frame_md5s(path):
    """ffmpeg's checksum of every decoded frame, in order."""
    result = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "framemd5", "-"],
                            capture_output=True, text=True, timeout=TIMEOUT)
    check(result.returncode == 0, f"ffmpeg cannot decode {path}: {result.stderr}")
    return [line.split(",")[-1].strip() for line in result.stdout.splitlines()
            if line and not line.startswith("#")]


def headless(folder, *arguments, **popen):
    return subprocess.Popen([HEAT, "--headless", *arguments], cwd=folder, env=HEADLESS_ENV,
                            stdin=subprocess.DEVNULL, **popen)


def compressing_threads(pid):
    count = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                count += f.read().strip() == "movie-jpeg"
        except FileNotFoundError:  # a thread that just ended
            pass
    return count


def last_line(path):
    with open(path) as f:
        lines = f.read().splitlines()
    return lines[-1] if lines else ""


def check_interrupted_line(line, cause, movie, what):
    """' Interrupted by SIGINT at step N; written: heat.mov (F frames)...'
    Returns (N, F)."""
    prefix = f" Interrupted by {cause} at step " if cause else " The window was closed at step "
    check(line.startswith(prefix), f"{what}: last line {line!r}")
    step = int(line[len(prefix):].split(";")[0])
    marker = f"; written: {movie} ("
    check(marker in line, f"{what}: the line does not name {movie}: {line!r}")
    frames = int(line.split(marker)[1].split(" frames)")[0])
    return step, frames


def test_signals_part_way_keep_the_headless_recording(x):
    with Folder() as folder:
        reference = subprocess.run([HEAT, "--headless", "--steps", "60", "--record", "ref.mov"],
                                   cwd=folder, env=HEADLESS_ENV, capture_output=True, timeout=120)
        check(reference.returncode == 0, f"the reference run: {reference.stderr}")
        first_frames = frame_md5s(os.path.join(folder, "ref.mov"))
        for sent, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            name = signal.Signals(sent).name
            pngs = os.path.join(folder, f"pngs_{name}")
            with open(os.path.join(folder, "out.txt"), "w") as out:
                process = headless(folder, "--steps", "1000000", "--record", f"{name}.mov",
                                   "--png", pngs, "--png-every", "100", stdout=out,
                                   stderr=subprocess.PIPE)
                # A good part of a long recording, in about two seconds.
                wait_until(lambda: os.path.exists(os.path.join(pngs, "frame_000300.png")),
                           "300 steps", timeout=60)
                process.send_signal(sent)
                process.wait(timeout=TIMEOUT)
            check(process.returncode == status,
                  f"{name}: status {process.returncode}: {process.stderr.read()}")
            line = last_line(os.path.join(folder, "out.txt"))
            step, frames = check_interrupted_line(line, name, f"{name}.mov", name)
            check(step >= 300 and frames >= 300, f"{name}: {line!r}")
            pictures = len(os.listdir(pngs))
            check(line.endswith(f", {pictures} PNG files in {pngs}."), f"{name}: {line!r}")
            md5s = frame_md5s(os.path.join(folder, f"{name}.mov"))
            check(len(md5s) == frames, f"{name}: {len(md5s)} frames decode, the line says {frames}")
            check(md5s[:len(first_frames)] == first_frames,
                  f"{name}: the first frames differ from an uninterrupted run's")
            os.remove(os.path.join(folder, f"{name}.mov"))
            shutil.rmtree(pngs)


def test_a_second_signal_ends_at_once(x):
    """The first signal makes the run write its movie; a second one while
    that write waits (for a reader of a FIFO that reads nothing) ends the
    program at once, by the signal."""
    with Folder() as folder:
        fifo = os.path.join(folder, "movie.fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)  # open, never read
        try:
            with open(os.path.join(folder, "out.txt"), "w") as out:
                process = headless(folder, "--steps", "1000000", "--record", fifo, "--png", "pngs",
                                   "--png-every", "100", stdout=out, stderr=subprocess.DEVNULL)
                wait_until(lambda: os.path.exists(os.path.join(folder, "pngs", "frame_000200.png")),
                           "200 steps", timeout=60)
                process.send_signal(signal.SIGINT)
                # 200 frames are far more than a pipe holds: once the first
                # bytes are in the FIFO, the write waits for the reader.
                wait_until(lambda: select.select([reader], [], [], 0)[0], "the movie being written")
                process.send_signal(signal.SIGINT)
                process.wait(timeout=TIMEOUT)
            check(process.returncode == -signal.SIGINT,
                  f"status {process.returncode} after the second SIGINT")
        finally:
            if process.poll() is None:
                process.kill()
            os.close(reader)


def test_messages_never_cost_the_run(x):
    with Folder() as folder:
        alone = subprocess.run([HEAT, "--headless", "--steps", "300", "--record", "alone.mov"],
                               cwd=folder, env=HEADLESS_ENV, capture_output=True, timeout=120)
        check(alone.returncode == 0, alone.stderr)
        expected_frames = frame_md5s(os.path.join(folder, "alone.mov"))
        for reader in ("true", "head -1"):
            shell = (f"'{HEAT}' --headless --steps 300 --record piped.mov | {reader};"
                     " echo \"status ${PIPESTATUS[0]}\" >&2")
            result = subprocess.run(["bash", "-c", shell], cwd=folder, env=HEADLESS_ENV,
                                    capture_output=True, text=True, timeout=120)
            check(result.stderr.strip().endswith("status 0"), f"| {reader}: {result.stderr}")
            md5s = frame_md5s(os.path.join(folder, "piped.mov"))
            check(md5s == expected_frames,
                  f"| {reader}: {len(md5s)} frames, not the {len(expected_frames)} of a run alone")
            os.remove(os.path.join(folder, "piped.mov"))

        # The movie on standard output, as a file and through a pipe: the
        # bytes of a movie written by name, messages on standard error.
        named = subprocess.run([HEAT, "--headless", "--steps", "20", "--record", "named.mov"],
                               cwd=folder, env=HEADLESS_ENV, capture_output=True, timeout=120)
        check(named.returncode == 0, named.stderr)
        with open(os.path.join(folder, "named.mov"), "rb") as f:
            expected = f.read()
        with open(os.path.join(folder, "out.mov"), "wb") as out:
            to_file = subprocess.run([HEAT, "--headless", "--steps", "20", "--record", "/dev/stdout"],
                                     cwd=folder, env=HEADLESS_ENV, stdout=out,
                                     stderr=subprocess.PIPE, text=True, timeout=120)
        check(to_file.returncode == 0, to_file.stderr)
        with open(os.path.join(folder, "out.mov"), "rb") as f:
            check(f.read() == expected, "the movie on standard output (a file) differs")
        check(" Writing movie /dev/stdout... done." in to_file.stderr,
              f"the messages: {to_file.stderr!r}")
        through_pipe = subprocess.run([HEAT, "--headless", "--steps", "20", "--record", "/dev/stdout"],
                                      cwd=folder, env=HEADLESS_ENV, capture_output=True,
                                      timeout=120)
        check(through_pipe.returncode == 0, through_pipe.stderr)
        check(through_pipe.stdout == expected, "the movie through a pipe differs")


def test_a_png_that_cannot_be_written_ends_the_run(x):
    if os.geteuid() != 0:
        print("skipped: not running as root, who alone may mount a small filesystem to fill")
        return
    with Folder() as folder:
        full = os.path.join(folder, "full")
        os.mkdir(full)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", full],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            print(f"skipped: cannot mount a tmpfs: {mounted.stderr.strip()}")
            return
        try:
            # 200 by 200 noisy-free heat pictures take some 10 to 40 KB each:
            # the 1 MB disk fills long before step 5000.
            result = subprocess.run([HEAT, "--headless", "--steps", "5000", "--record", "heat.mov",
                                     "--png", full, "--png-every", "10", "200"],
                                    cwd=folder, env=HEADLESS_ENV, capture_output=True, text=True,
                                    timeout=120)
            check(result.returncode == 1, f"status {result.returncode}")
            pictures = sorted(os.listdir(full))
            check(pictures, "no picture was written at all")
            first_missing = 10 * (len(pictures) + 1)
            check(pictures[-1] == f"frame_{first_missing - 10:06d}.png",
                  f"the pictures are not every tenth step from 10: {pictures[-3:]}")
            line = result.stdout.splitlines()[-1]
            expected = (f" The run ends at step {first_missing}: {full}/frame_{first_missing:06d}.png"
                        " could not be written (No space left on device); written: heat.mov (")
            check(line.startswith(expected), f"last line {line!r}")
            frames = int(line[len(expected):].split(" frames)")[0])
            check(line.endswith(f" frames), {len(pictures)} PNG files in {full}."), f"{line!r}")
            md5s = frame_md5s(os.path.join(folder, "heat.mov"))
            check(len(md5s) == frames and frames >= first_missing - 1,
                  f"{len(md5s)} frames decode, the line says {frames}, the run ended at "
                  f"{first_missing}")
        finally:
            subprocess.run(["umount", "-l", full])


def test_raw_frames_are_the_movies_frames(x):
    """--raw-frames writes exactly the frames the movie holds, numbered as
    the movie's frames and at its size: each PPM is within JPEG's error of
    the movie's frame of its number, and of no other size."""
    import numpy as np
    from PIL import Image
    with Folder() as folder:
        result = subprocess.run([HEAT, "--headless", "--steps", "30", "--every", "3", "--record",
                                 "heat.mov", "--raw-frames", "raw"], cwd=folder, env=HEADLESS_ENV,
                                capture_output=True, timeout=120)
        check(result.returncode == 0, result.stderr)
        decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", "heat.mov", "-f",
                                  "rawvideo", "-pix_fmt", "rgb24", "-"], cwd=folder,
                                 capture_output=True, timeout=TIMEOUT).stdout
        frames = np.frombuffer(decoded, np.uint8).reshape(-1, 800, 800, 3)
        names = sorted(os.listdir(os.path.join(folder, "raw")))
        check(names == [f"frame_{k:06d}.ppm" for k in range(len(frames))],
              f"{len(frames)} movie frames, raw frames {names[:3]}...{names[-2:]}")
        for k, name in enumerate(names):
            raw = np.asarray(Image.open(os.path.join(folder, "raw", name)).convert("RGB"))
            check(raw.shape == (800, 800, 3), f"{name}: {raw.shape}")
            difference = np.abs(raw.astype(int) - frames[k].astype(int)).mean()
            check(difference < 3, f"{name} is not the movie's frame {k}: mean difference {difference:.1f}")


def small_disk(folder, size="1m"):
    """A tmpfs of `size` mounted on folder/full, or None (with the reason
    printed) where it cannot be mounted."""
    full = os.path.join(folder, "full")
    os.mkdir(full)
    if os.geteuid() != 0:
        print("skipped: not running as root, who alone may mount a small filesystem to fill")
        return None
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", full],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        print(f"skipped: cannot mount a tmpfs: {mounted.stderr.strip()}")
        return None
    return full


def fill(folder, leave):
    space = os.statvfs(folder)
    with open(os.path.join(folder, "filler"), "wb") as f:
        f.write(b"\0" * (space.f_bavail * space.f_frsize - leave))


def test_a_movie_through_a_link_onto_a_full_disk(x):
    """headless and in the window: the movie's name is a link to a movie on
    a full disk. The write fails with its cause, the movie the link leads
    to stays byte for byte, the link stays a link, nothing is left beside
    it; in the window the frames are kept for another 'm'."""
    with Folder() as folder:
        full = small_disk(folder)
        if full is None:
            return
        try:
            earlier = os.path.join(full, "real.mov")
            made = subprocess.run([HEAT, "--headless", "--steps", "5", "--record", earlier],
                                  cwd=folder, env=HEADLESS_ENV, capture_output=True, timeout=60)
            check(made.returncode == 0, made.stderr)
            with open(earlier, "rb") as f:
                before = f.read()
            os.symlink(earlier, os.path.join(folder, "heat.mov"))
            fill(full, 16 * 1024)
            result = subprocess.run([HEAT, "--headless", "--steps", "300", "--record", "heat.mov"],
                                    cwd=folder, env=HEADLESS_ENV, capture_output=True, text=True,
                                    timeout=120)
            check(result.returncode == 1, f"headless: status {result.returncode}")
            check(result.stdout.endswith(" Writing movie heat.mov... failed: the file could not be"
                                         " written completely (No space left on device); the"
                                         " earlier heat.mov is kept.\n"), f"{result.stdout!r}")
            with open(earlier, "rb") as f:
                check(f.read() == before, "headless: the movie the link leads to changed")
            check(os.path.islink(os.path.join(folder, "heat.mov")), "the link is gone")
            # real.json: the manifest of the run that made real.mov.
            check(sorted(os.listdir(full)) == ["filler", "real.json", "real.mov"],
                  f"left: {os.listdir(full)}")

            workdir = tempfile.mkdtemp(prefix="e2e_run_ends_window_")
            os.symlink(earlier, os.path.join(workdir, "movie.mov"))
            with Viewer(x, workdir=workdir) as v:
                v.point(400, 400)
                v.key("m")
                v.wait_for_output(" Starting to capture movie. \n")
                wait_until(lambda: compressing_threads(v.process.pid) > 0, "the first frames")
                started = time.monotonic()
                wait_until(lambda: time.monotonic() - started >= 0.5, "half a second of capture")
                v.key("m")
                wait_until(lambda: "frames are kept" in v.output(), f"the kept frames: {v.output()!r}")
                check(" Writing movie movie.mov... failed: the file could not be written completely"
                      " (No space left on device); the earlier movie.mov is kept.\n" in v.output(),
                      f"window: {v.output()!r}")
                with open(earlier, "rb") as f:
                    check(f.read() == before, "window: the movie the link leads to changed")
                check(os.path.islink(v.path("movie.mov")), "window: the link is gone")
                check(sorted(os.listdir(full)) == ["filler", "real.json", "real.mov"],
                      f"left: {os.listdir(full)}")
        finally:
            subprocess.run(["umount", "-l", full])


def as_nobody():
    """For preexec_fn: the child drops root for the user nobody."""
    import pwd
    nobody = pwd.getpwnam("nobody")
    os.setgroups([])
    os.setgid(nobody.pw_gid)
    os.setuid(nobody.pw_uid)


def nobody_can_run(program):
    """Whether the user nobody reaches and runs the program: not when the
    build lies in a private folder (a clone in root's home, or in mktemp -d)."""
    try:
        return subprocess.run([program, "--help"], capture_output=True, timeout=60,
                              preexec_fn=as_nobody).returncode == 0
    except PermissionError:
        return False


def test_destinations_are_checked_before_the_first_step(x):
    """Each bad destination gives status 2 and one line with its real cause
    before any step: no PNG of step 1 is ever written."""
    with Folder() as folder:
        os.chmod(folder, 0o755)
        os.mkdir(os.path.join(folder, "a_folder"))
        locked = os.path.join(folder, "locked")
        os.mkdir(locked)
        with open(os.path.join(locked, "movie.mov"), "wb") as f:
            f.write(b"earlier")
        os.chmod(os.path.join(locked, "movie.mov"), 0o666)
        os.chmod(locked, 0o555)
        shared = os.path.join(folder, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        with open(os.path.join(shared, "theirs.mov"), "wb") as f:
            f.write(b"root's movie")
        os.chmod(os.path.join(shared, "theirs.mov"), 0o666)
        pngs = os.path.join(folder, "pngs")
        os.mkdir(pngs)
        os.chmod(pngs, 0o777)
        root = os.geteuid() == 0
        as_another = root and nobody_can_run(HEAT)
        cases = [
            ("a folder as the movie's name", ["--record", "a_folder"], False,
             "bad value 'a_folder' for --record: it is a folder, not a file name"),
            ("a name too long", ["--record", "n" * 300 + ".mov"], False,
             f"bad value '{'n' * 300}.mov' for --record: File name too long"),
        ]
        if as_another:
            cases += [
                ("a folder the user cannot write", ["--record", "/e2e_run_ends_probe.mov"], True,
                 "bad value '/e2e_run_ends_probe.mov' for --record: Permission denied"),
                ("a writable movie in a read-only folder", ["--record", "locked/movie.mov"], True,
                 "bad value 'locked/movie.mov' for --record: its folder may not be written"),
                ("another user's movie in a sticky folder", ["--record", "shared/theirs.mov"], True,
                 "bad value 'shared/theirs.mov' for --record: the file belongs to another user and"
                 " its folder is sticky, so it cannot be replaced (Operation not permitted)"),
                ("a PNG folder the user cannot write", ["--png", "a_folder"], True,
                 "bad value 'a_folder' for --png: Permission denied"),
            ]
        elif root:
            print(f"note: the user nobody cannot run {HEAT} (a folder on its path is private);"
                  " the cases as another user did not run")
        else:
            print("note: the cases as another user need root; only the others ran")
        for what, options, unprivileged, expected in cases:
            result = subprocess.run([HEAT, "--headless", "--steps", "1000000", *options,
                                     "--raw-frames", "pngs", "--png", "pngs", "--png-every", "1"]
                                    if "--png" not in options else
                                    [HEAT, "--headless", "--steps", "1000000", *options,
                                     "--png-every", "1"],
                                    cwd=folder, env=HEADLESS_ENV, capture_output=True, text=True,
                                    timeout=60, preexec_fn=as_nobody if unprivileged else None)
            check(result.returncode == 2, f"{what}: status {result.returncode}: {result.stderr!r}")
            lines = result.stderr.splitlines()
            check(len(lines) == 1 and lines[0].startswith("example_heat: " + expected),
                  f"{what}: {result.stderr!r}")
            check(os.listdir(pngs) == [], f"{what}: a step was taken: {os.listdir(pngs)}")
        with open(os.path.join(locked, "movie.mov"), "rb") as f:
            check(f.read() == b"earlier", "the movie in the read-only folder changed")
        check(not os.path.exists("/e2e_run_ends_probe.mov"), "a probe was left in /")
        check(sorted(os.listdir(shared)) == ["theirs.mov"], f"left in the shared folder: "
                                                             f"{os.listdir(shared)}")
        os.chmod(locked, 0o755)


def test_a_fifo_among_the_frame_names_is_refused(x):
    with Folder() as folder:
        os.mkdir(os.path.join(folder, "pngs"))
        os.mkfifo(os.path.join(folder, "pngs", "frame_000020.png"))
        result = subprocess.run([HEAT, "--headless", "--steps", "100", "--record", "heat.mov",
                                 "--png", "pngs", "--png-every", "10"], cwd=folder,
                                env=HEADLESS_ENV, capture_output=True, text=True, timeout=60)
        check(result.returncode == 1, f"status {result.returncode}")
        line = result.stdout.splitlines()[-1]
        expected = (" The run ends at step 20: pngs/frame_000020.png could not be written (it is"
                    " a FIFO, not a regular file); written: heat.mov (")
        check(line.startswith(expected) and line.endswith(" frames), 1 PNG files in pngs."),
              f"last line {line!r}")
        frames = int(line[len(expected):].split(" ")[0])
        check(frames >= 19, f"{frames} frames by step 20")
        check(len(frame_md5s(os.path.join(folder, "heat.mov"))) == frames, "the movie so far")


def test_interrupting_or_closing_the_window_keeps_the_recording(x):
    ways = [
        ("SIGINT", lambda v: v.process.send_signal(signal.SIGINT), 130),
        ("a window manager's close", lambda v: subprocess.run([CLOSE_WINDOW, v.window],
                                                               env=v.x.env, check=True), 0),
        ("the window destroyed", lambda v: v.xdotool("windowclose", v.window), 0),
    ]
    for what, end, status in ways:
        with Viewer(x, program=HEAT, arguments=["--run", "--record", "heat.mov"],
                    first_frame=lambda image: True) as v:
            # The heat exercise's steps print nothing: once frames are being
            # compressed, a second more of the run.
            wait_until(lambda: compressing_threads(v.process.pid) > 0, "the first frames")
            started = time.monotonic()
            wait_until(lambda: time.monotonic() - started >= 1.0, "a second of the run")
            end(v)
            code = v.wait_for_exit()
            check(code == status, f"{what}: status {code}; output {v.output()!r}")
            line = v.output().splitlines()[-1]
            step, frames = check_interrupted_line(line, "SIGINT" if status else None, "heat.mov",
                                                  what)
            md5s = frame_md5s(v.path("heat.mov"))
            check(len(md5s) == frames and frames >= 10,
                  f"{what}: {len(md5s)} frames decode, the line says {frames} (step {step})")


if __name__ == "__main__":
    run([test_signals_part_way_keep_the_headless_recording,
         test_a_second_signal_ends_at_once,
         test_messages_never_cost_the_run,
         test_a_png_that_cannot_be_written_ends_the_run,
         test_raw_frames_are_the_movies_frames,
         test_a_movie_through_a_link_onto_a_full_disk,
         test_destinations_are_checked_before_the_first_step,
         test_a_fifo_among_the_frame_names_is_refused,
         test_interrupting_or_closing_the_window_keeps_the_recording])
