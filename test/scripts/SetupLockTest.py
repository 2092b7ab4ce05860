#!/usr/bin/env python3
"""Tests that scripts/setup.sh waits for a package manager lock held by another
install, then goes on, and gives up after its bound.

The real apt-get runs, but on a package root of its own (APT_CONFIG): its lists,
cache and dpkg status live in a temporary folder, so the machine's own locks and
packages are never touched. A shim dpkg-query reports one package, jq, missing;
the private dpkg status has it installed, so the install step takes the lock and
has nothing to do."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SETUP = os.path.join(HERE, "..", "..", "scripts", "setup.sh")

STATUS = """Package: jq
Status: install ok installed
Priority: optional
Section: utils
Maintainer: Nobody <nobody@example.org>
Architecture: all
Version: 1
Description: present in the private package root

"""

SHIMS = {
    # Every package present but jq.
    "dpkg-query": '#!/bin/sh\nfor last; do :; done\n'
                  '[ "$last" = jq ] && exit 1\nprintf "install ok installed"\n',
    # Runs unprivileged when the test is not root: the package root is ours.
    "sudo": '#!/bin/sh\nexec "$@"\n',
}


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)


class SetupLockTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="obk-setup-lock-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        r = self.root
        for d in ("state/lists/partial", "cache/archives/partial", "dpkg", "etc/sources.list.d",
                  "etc/apt.conf.d", "etc/preferences.d", "log"):
            os.makedirs(os.path.join(r, d))
        write(os.path.join(r, "etc/sources.list"), "")
        write(os.path.join(r, "etc/apt.conf"), "")
        write(os.path.join(r, "dpkg/status"), STATUS)
        self.lists_lock = os.path.join(r, "state/lists/lock")
        self.dpkg_lock = os.path.join(r, "dpkg/lock-frontend")
        config = {
            "Dir::State": "state", "Dir::State::status": "dpkg/status", "Dir::Cache": "cache",
            "Dir::Etc::main": "etc/apt.conf", "Dir::Etc::parts": "etc/apt.conf.d",
            "Dir::Etc::sourcelist": "etc/sources.list", "Dir::Etc::sourceparts": "etc/sources.list.d",
            "Dir::Etc::preferencesparts": "etc/preferences.d", "Dir::Log": "log",
            # Nothing is to be installed; should apt try, it must not reach the machine's dpkg.
            "Dir::Bin::dpkg": "/bin/false",
        }
        write(os.path.join(r, "apt.conf"),
              "".join('%s "%s";\n' % (k, v if v.startswith("/") else os.path.join(r, v))
                      for k, v in config.items()))
        for name, text in SHIMS.items():
            write(os.path.join(r, "bin", name), text, 0o755)

        # setup.sh finds the tree from its own place: a copy whose npm steps are already done.
        tree = os.path.join(r, "tree")
        os.makedirs(os.path.join(tree, "scripts"))
        shutil.copy(SETUP, os.path.join(tree, "scripts", "setup.sh"))
        icons = os.path.join(tree, "resources/InstrumentValueIcons/iconset")
        write(os.path.join(icons, "package.json"), "{}\n")
        os.makedirs(os.path.join(icons, "node_modules"))
        later = os.stat(os.path.join(icons, "package.json")).st_mtime + 10
        os.utime(os.path.join(icons, "node_modules"), (later, later))
        self.setup = os.path.join(tree, "scripts", "setup.sh")

    def hold(self, path):
        """Takes the lock as apt and dpkg do (an fcntl write lock); released by the returned call."""
        fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o640)
        fcntl.lockf(fd, fcntl.LOCK_EX)
        return lambda: os.close(fd)

    def start(self, wait_seconds):
        env = dict(os.environ)
        env.update({
            "APT_CONFIG": os.path.join(self.root, "apt.conf"),
            "PATH": os.path.join(self.root, "bin") + os.pathsep + env.get("PATH", ""),
            "OBK_SETUP_LOCK_WAIT": str(wait_seconds),
            "OBK_SETUP_LOCK_POLL": "0.2",
        })
        env.pop("OBK_SETUP_FUZZ", None)
        return subprocess.Popen(["bash", self.setup], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def read_until_waiting(self, process):
        seen = []
        for line in process.stdout:
            seen.append(line)
            if "waiting for it" in line:
                return seen
        self.fail("setup.sh never said it waits:\n" + "".join(seen) + process.stderr.read())

    def test_waits_for_a_held_lock_then_goes_on(self):
        for name, lock in (("lists lock (update)", self.lists_lock), ("dpkg lock (install)", self.dpkg_lock)):
            with self.subTest(name):
                release = self.hold(lock)
                process = self.start(600)
                try:
                    seen = self.read_until_waiting(process)
                    self.assertIn("up to 600 s", seen[-1])
                finally:
                    release()
                out, err = process.communicate(timeout=120)
                self.assertEqual(process.returncode, 0, "".join(seen) + out + err)
                self.assertIn("jq is already the newest version", out)

    def test_gives_up_after_its_bound(self):
        release = self.hold(self.dpkg_lock)
        self.addCleanup(release)
        process = self.start(1)
        out, err = process.communicate(timeout=120)
        self.assertEqual(process.returncode, 100, out + err)
        self.assertIn("waiting for it (up to 1 s)", out)
        self.assertIn("gave up after waiting 1 s", err)
        self.assertIn("Could not get lock", err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)
