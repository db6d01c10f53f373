"""Recordings of the headless runner (--gif) decoded by Pillow: the file's form, its frames and
delays on the virtual clock, its first and last frames against the runner's shots of the same
points scaled to the recording's size, bad input, and the README's animation made again.
Usage: gif_check.py SUITE_DIR SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    from PIL import Image, ImageSequence
except ImportError:
    print("SKIPPED: Pillow is missing (Debian package python3-pil)")
    sys.exit(77)

SUITE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/suite"
SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else "."
# The animation in the README, made as docs/README.md says.
DOC_GIF = ("docs/power/transformer.gif", "ZEMOJ001", "{ENTER}{IDLE 45}{UP}{UP}{IDLE 45}{DOWN}{DOWN}{DOWN}{IDLE 45}",
           "640x480")
RUNNER = os.path.join(SUITE, "voltwise-headless")
DATA_FILES = ("ZEMOBIN", "ZEMORES1", "ZEMORES2")
TRANSFORMER = "{DOWN}" * 9 + "{RIGHT}{ENTER}{ENTER}"


class Run:
    """A fresh suite folder and runs of the headless runner in it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="voltwise-gif-")
        for name in DATA_FILES:
            shutil.copy(os.path.join(SUITE, name), self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def __call__(self, *args, keys="", program="ZEMOMENU"):
        with open(self.path("ZEMOPATH.TXT"), "w") as f:
            f.write(" 0\n 0\n 0\n 0\n")
        program = [program] if program else []
        return subprocess.run([RUNNER, "--dir", self.dir, "--keys", keys, *args, *program],
                              capture_output=True, text=True, timeout=120)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def frames(path):
    with Image.open(path) as im:
        return [(f.info.get("duration"), f.convert("RGB").tobytes())
                for f in ImageSequence.Iterator(im)]


def scaled_shot(path, size):
    with Image.open(path) as im:
        return im.convert("RGB").resize(size, Image.NEAREST).tobytes()


class Recording(unittest.TestCase):
    def setUp(self):
        self.run = Run()

    def tearDown(self):
        self.run.close()

    def record(self, keys, *args):
        gif = self.run.path("run.gif")
        r = self.run("--gif", gif, *args, keys=keys)
        self.assertEqual(r.returncode, 0, r.stderr)
        return gif

    def test_file_form_looping_and_palette(self):
        gif = self.record("{IDLE 10}")
        with open(gif, "rb") as f:
            self.assertEqual(f.read(6), b"GIF89a")
        with Image.open(gif) as im:
            self.assertEqual(im.size, (1280, 960))
            self.assertEqual(im.info.get("loop"), 0)  # for ever
            self.assertLessEqual(len(im.getpalette()) // 3, 32)
            self.assertLessEqual(len(im.convert("RGB").getcolors(64)), 16)

    def test_unchanged_frames_merge_into_longer_delays(self):
        # Key polls take 1 ms: the menu stands still for 101 ms, the bar moves, and it stands
        # still again until the run ends at 202 ms. Frames fall every 40 ms.
        gif = self.record("{IDLE 100}{DOWN}{IDLE 100}")
        got = frames(gif)
        self.assertEqual([d for d, _ in got], [120, 120])
        self.assertNotEqual(got[0][1], got[1][1])
        # A second of stillness is one frame of 26 steps.
        self.assertEqual([d for d, _ in frames(self.record("{IDLE 1000}"))], [1040])
        # Longer than a frame's delay can say (655.35 s): the rest goes on in a second frame.
        self.assertEqual([d for d, _ in frames(self.record("{IDLE 700000}"))], [655350, 44690])

    def test_a_recording_of_a_page_opened_by_name_begins_at_that_page(self):
        gif, shot = self.run.path("open.gif"), self.run.path("open.png")
        r = self.run("--open", "transformer", "--gif", gif, keys="{WAIT 0.5}", program=None)
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.run("--open", "transformer", "--shot", shot, program=None)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(frames(gif)[0][1], scaled_shot(shot, (1280, 960)))

    def test_moving_page_first_and_last_frames_match_the_shots(self):
        # Pillow's nearest takes pixel centres as the recording does; these sizes put no centre
        # exactly on the edge of a screen pixel, where rounding could go either way.
        for size in ((1280, 960), (640, 350), (1024, 768)):
            with self.subTest(size=size):
                args = [] if size == (1280, 960) else ["--gif-size", "%dx%d" % size]
                first, last = self.run.path("first.png"), self.run.path("last.png")
                gif = self.run.path("run.gif")
                self.assertEqual(self.run("--shot", first).returncode, 0)
                r = self.run("--gif", gif, "--shot", last, *args, keys=TRANSFORMER + "{IDLE 60}")
                self.assertEqual(r.returncode, 0, r.stderr)
                got = frames(gif)
                with Image.open(gif) as im:
                    self.assertEqual(im.size, size)
                self.assertEqual(got[0][1], scaled_shot(first, size))
                self.assertEqual(got[-1][1], scaled_shot(last, size))
                # The waveforms move on each frame: one frame every 40 ms over the 60 passes
                # of 1/60 s and a 1 ms poll (about 1.06 s).
                self.assertTrue(all(d == 40 for d, _ in got[:-1]), [d for d, _ in got])
                self.assertIn(len(got), range(26, 29))
                self.assertTrue(all(a[1] != b[1] for a, b in zip(got, got[1:])))

    def test_bad_input_one_line_status_1_nothing_left(self):
        missing = self.run.path("no-such-folder/run.gif")
        cases = [
            (["--gif", missing], missing),
            (["--gif", "/dev/full"], "/dev/full"),
            (["--gif", self.run.path("a.gif"), "--gif-size", "639x480"], "--gif-size"),
            (["--gif", self.run.path("a.gif"), "--gif-size", "1280x1921"], "--gif-size"),
            (["--gif", self.run.path("a.gif"), "--gif-size", "2561x960"], "--gif-size"),
            (["--gif", self.run.path("a.gif"), "--gif-size", "1280"], "--gif-size"),
            (["--gif", self.run.path("a.gif"), "--gif-size", "axb"], "--gif-size"),
        ]
        for args, named in cases:
            with self.subTest(args=args):
                r = self.run(*args, keys=TRANSFORMER + "{IDLE 30}")
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertIn(named, r.stderr)
                left = sorted(set(os.listdir(self.run.dir)) - set(DATA_FILES + ("ZEMOPATH.TXT",)))
                self.assertEqual(left, [])
        self.assertFalse(os.path.exists("/dev/full.part"))

    def test_the_readme_animation_is_up_to_date(self):
        name, program, keys, size = DOC_GIF
        gif = self.run.path("doc.gif")
        r = self.run("--gif", gif, "--gif-size", size, keys=keys, program=program)
        self.assertEqual(r.returncode, 0, r.stderr)
        got, committed = frames(gif), frames(os.path.join(SOURCE, name))
        self.assertEqual(len(got), len(committed))
        for i, (a, b) in enumerate(zip(got, committed)):
            self.assertEqual(a, b, "frame %d of %s differs: make it again (docs/README.md)" % (i, name))


if __name__ == "__main__":
    unittest.main(verbosity=2)
