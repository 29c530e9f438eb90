"""Installs the build into a temporary DESTDIR, then starts the installed
program through bin/sumquill on a private Xvfb with fresh settings: the window
shows with the icon and the desktop entry's window class, and the settings name
the installed packs and sounds.

    /usr/bin/python3 test_install.py BUILD_DIR
"""

import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_harness import (Failure, Program, Workspace, fail, log, private_runtime, start_xvfb,
                         wait_for)
from e2e_screen import Screen

TIMEOUT = 30
SOUNDS = ("wind.wav", "elevator.wav", "fall.wav", "wrong.wav", "correct.wav", "next.wav",
          "nose.wav")


def icon_sizes(cardinals):
    """The sizes of the pictures in a _NET_WM_ICON: width, height, then the pixels."""
    sizes = []
    while len(cardinals) >= 2:
        width, height = cardinals[0], cardinals[1]
        sizes.append((width, height))
        cardinals = cardinals[2 + width * height:]
    return sizes


def check_layout(build, usr):
    """The program and everything it finds beside itself in one folder, reached
    through a relative link that survives moving the tree."""
    link = os.path.join(usr, "bin", "sumquill")
    if not os.path.islink(link):
        fail("bin/sumquill is not a link")
    if os.readlink(link) != "../lib/sumquill/sumquill":
        fail(f"bin/sumquill points at {os.readlink(link)}")
    program_dir = os.path.join(usr, "lib", "sumquill")
    if not os.access(os.path.join(program_dir, "sumquill"), os.X_OK):
        fail("no program in lib/sumquill")
    # Every pack of the build, nineteen of them.
    packs = [os.path.basename(p) for p in glob.glob(os.path.join(build, "bin", "*.lng"))]
    if len(packs) != 19:
        fail(f"{len(packs)} language packs in the build, not 19")
    for name in packs + list(SOUNDS) + ["libsumquill_sound.so", "libsumquill_platform.so"]:
        if not os.path.isfile(os.path.join(program_dir, name)):
            fail(f"lib/sumquill/{name} is missing")
    return link, program_dir


def run(work, build):
    usr = os.path.join(work.path, "root", "usr")
    with open(os.path.join(work.path, "install.log"), "wb") as install_log:
        installed = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"],
                                   env=dict(os.environ, DESTDIR=os.path.join(work.path, "root")),
                                   stdout=install_log, stderr=subprocess.STDOUT)
    if installed.returncode != 0:
        fail("cmake --install failed: " + open(os.path.join(work.path, "install.log")).read())
    link, program_dir = check_layout(build, usr)

    display = start_xvfb(work)
    screen = Screen(display)
    work.on_exit(screen.close)
    # A runtime folder of its own: no audio server there, so the intro's sounds
    # reach none that other suites listen to. A Russian desktop: the first start
    # picks the Russian pack beside the program.
    program = Program(work, link, display, private_runtime(work))
    program.env["LANG"] = "ru_RU.UTF-8"
    process = program.start()

    def shown():
        for window in screen.windows():
            if screen.cardinals(window[0], "_NET_WM_PID")[:1] == [process.pid]:
                return window
        return None
    window = wait_for("the installed program's window", shown, TIMEOUT)[0]
    if not screen.names(window)[1]:
        fail("the window has no _NET_WM_NAME")

    # Docks group the window with its launcher by this class.
    desktop_files = glob.glob(os.path.join(usr, "share", "applications", "*.desktop"))
    if not desktop_files:
        fail("no desktop entry installed")
    with open(desktop_files[0]) as entry:
        classes = [line.split("=", 1)[1].strip() for line in entry
                   if line.startswith("StartupWMClass=")]
    if not classes:
        fail(f"no StartupWMClass in {desktop_files[0]}")
    if window.get_wm_class() != (classes[0], classes[0]):
        fail(f"window class {window.get_wm_class()}, desktop entry says {classes[0]}")
    sizes = icon_sizes(screen.cardinals(window, "_NET_WM_ICON"))
    if (32, 32) not in sizes:
        fail(f"the window carries no 32x32 icon: {sizes}")

    # Start-up wrote its defaults before the window showed: the installed files,
    # found beside the real program although it was started through the link.
    if not os.path.isfile(program.ini):
        fail(f"no settings file at {program.ini}")
    with open(program.ini, errors="replace") as ini:
        text = ini.read()
    for name in ("russkiy.lng",) + SOUNDS[:-1]:
        if "=" + os.path.join(program_dir, name) not in text:
            fail(f"settings do not name {os.path.join(program_dir, name)}")
    if build in text or os.path.realpath(build) in text:
        fail("settings name the build tree")

    if program.ended():
        fail(f"the program ended by itself ({program.ended()})")
    # Its platform library from beside itself, never the build tree's.
    with open(f"/proc/{process.pid}/maps") as maps:
        mapped = {line.split()[-1] for line in maps if "libsumquill_platform" in line}
    if mapped != {os.path.join(os.path.realpath(program_dir), "libsumquill_platform.so")}:
        fail(f"the platform library mapped from {sorted(mapped)}")
    # The sound module beside the real program loads, even with no audio server.
    if "plays no sounds" in program.log_tail(10000):
        fail("the sound module did not load: " + program.log_tail())
    log(f"installed program started from {link} and found its files")


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR")
    work = Workspace("sumquill-install.")
    try:
        run(work, os.path.abspath(sys.argv[1]))
        return 0
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        for path in sorted(glob.glob(os.path.join(work.path, "*.log"))):
            with open(path, errors="replace") as tail:
                lines = tail.readlines()[-20:]
            if lines:
                print(f"--- {os.path.basename(path)}\n" + "".join(lines), file=sys.stderr)
        return 1
    finally:
        work.close()


if __name__ == "__main__":
    sys.exit(main())
