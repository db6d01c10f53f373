#!/usr/bin/env python3
"""The README against what it describes.

Every headless example in the README runs twice in one folder, first in the README's order and
then in reverse: each gives the same files both times (a worksheet command repeats whatever ran
before it) and leaves the hand-off file as it was. And every environment variable and option the
README documents for users appears in the manual page, and the README's layout names every
top-level folder of the tree.

    readme_check.py SUITE_DIR SOURCE_DIR
"""
import hashlib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

SUITE, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
RUNNER = os.path.join(SUITE, "voltwise-headless")
DATA_FILES = ("ZEMOBIN", "ZEMORES1", "ZEMORES2")
OUTPUTS = ("--shot", "--gif", "--text", "--csv")


def readme():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        return f.read()


def users_part(text):
    """The README up to its part for developers."""
    return text.split("\n## For developers", 1)[0]


def examples(text):
    """The runner's command lines, in the README's order: in code blocks and in `code`."""
    found = []
    for m in re.finditer(r"```[a-z]*\n(.*?)```|`([^`\n]+)`", text, re.S):
        for line in (m.group(1) or m.group(2) or "").splitlines():
            line = line.strip()
            at = line.find("voltwise-headless --")
            if at < 0 or "[" in line:  # the usage line
                continue
            found.append(shlex.split(line[at:])[1:])
    return found


def outputs(args):
    """The files a command line writes: its output options and {SHOT}/{TEXT} steps."""
    files = [args[i + 1] for i, a in enumerate(args[:-1]) if a in OUTPUTS]
    for i, a in enumerate(args[:-1]):
        if a == "--keys":
            files += re.findall(r"\{(?:SHOT|TEXT) ([^}]+)\}", args[i + 1])
    return files


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def write_tone(path, hz=440, seconds=2, rate=48000):
    import math
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(
            int(20000 * math.sin(2 * math.pi * hz * i / rate)).to_bytes(2, "little", signed=True)
            for i in range(rate * seconds)))


class ReadmeExamples(unittest.TestCase):
    def test_every_example_repeats_in_either_order(self):
        commands = examples(readme())
        self.assertGreaterEqual(len(commands), 5, commands)
        work = tempfile.mkdtemp(prefix="voltwise-readme-")
        try:
            for name in DATA_FILES:
                shutil.copy(os.path.join(SUITE, name), work)
            with open(os.path.join(work, "ZEMOPATH.TXT"), "w") as f:
                f.write(" 0\n 0\n 0\n 0\n")
            write_tone(os.path.join(work, "tone.wav"))
            handoff = digest(os.path.join(work, "ZEMOPATH.TXT"))
            results = {}
            order = list(range(len(commands)))
            for run in (order, order[::-1]):
                for i in run:
                    args = commands[i]
                    r = subprocess.run([RUNNER, *args], cwd=work, capture_output=True, text=True,
                                       timeout=300)
                    self.assertEqual(r.returncode, 0, "%s: %s" % (shlex.join(args), r.stderr))
                    files = outputs(args)
                    self.assertTrue(files, shlex.join(args))
                    got = [digest(os.path.join(work, f)) for f in files]
                    if i in results:
                        self.assertEqual(got, results[i], "%s gave other files the second time"
                                         % shlex.join(args))
                    results[i] = got
                    self.assertEqual(digest(os.path.join(work, "ZEMOPATH.TXT")), handoff,
                                     "%s changed the hand-off file" % shlex.join(args))
        finally:
            shutil.rmtree(work, ignore_errors=True)


class ManualPage(unittest.TestCase):
    def test_the_manual_page_has_every_variable_and_option_of_the_readme(self):
        text = users_part(readme())
        with open(os.path.join(SOURCE, "packaging", "voltwise.6"), encoding="utf-8") as f:
            man = f.read().replace("\\-", "-")
        variables = set(re.findall(r"\bVOLTWISE_[A-Z_]+\b", text))
        # Options of the suite's own commands: what cmake's and the like take is theirs.
        own = re.sub(r"\b(cmake|ctest|cpack|npm|node) [^`\n]*", "", text)
        options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", own))
        self.assertTrue(variables and options)
        missing = sorted(n for n in variables | options if not re.search(re.escape(n) + r"(?![\w-])", man))
        self.assertEqual(missing, [], "in the README but not in packaging/voltwise.6")
        self.assertIn("MIT", man)


class Layout(unittest.TestCase):
    def test_the_developers_layout_names_every_top_level_folder(self):
        # The folders git keeps files in; a tree without git (a source package) has no list.
        listed = subprocess.run(["git", "-C", SOURCE, "ls-files"], capture_output=True, text=True)
        if listed.returncode != 0:
            self.skipTest("the source tree is not a git checkout")
        folders = {path.split("/", 1)[0] for path in listed.stdout.splitlines() if "/" in path}
        layout = readme().split("\n## For developers", 1)[1].split("\n- Builds:", 1)[0]
        missing = sorted(f for f in folders if "`%s/`" % f not in layout)
        self.assertEqual(missing, [], "top-level folders the README's layout does not name")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
