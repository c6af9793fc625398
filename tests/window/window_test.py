#!/usr/bin/env python3
"""The editor in a real window: starts the window host on the X display this
runs under (xvfb-run), clicks the editor with xdotool and checks the screen's
pixels at the editor's coordinates. Every wait is for a state on screen, with
a generous limit, never a fixed sleep.

    window_test.py --host EXE [--state FILE] [--note CH:NOTE] [--shots DIR] [--save PNG]
"""
import argparse
import os
import subprocess
import sys
import time

WIDTH, HEIGHT = 1024, 640
PAGE_Y = 32
ON = (0xc0, 0x4c, 0x4d)          # the on colour as the toolkit paints a button face
BLACK = (0, 0, 0)
WAIT_SECONDS = 90.0               # generous: a loaded machine may be slow to start the host
TOLERANCE = 2                    # the window's pixel format may round a channel by one


class Screen:
    """The editor's area of the screen; origin is the editor's top-left corner on the screen."""

    def __init__(self, shots, origin=(0, 0)):
        self.shots = shots
        self.origin = origin
        self.count = 0
        os.makedirs(shots, exist_ok=True)

    def grab(self):
        """The editor's area of the screen as rows of RGB triples."""
        self.count += 1
        path = os.path.join(self.shots, "shot%03d.png" % self.count)
        crop = "%dx%d+%d+%d" % (WIDTH, HEIGHT, self.origin[0], self.origin[1])
        subprocess.run(["import", "-window", "root", "-crop", crop, "+repage", path], check=True)
        ppm = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
        fields = ppm.split(maxsplit=4)
        width, height, data = int(fields[1]), int(fields[2]), fields[4]
        return Image(width, height, data, path)


class Image:
    def __init__(self, width, height, data, path):
        self.width, self.height, self.data, self.path = width, height, data, path

    def pixel(self, x, y):
        offset = 3 * (y * self.width + x)
        return tuple(self.data[offset:offset + 3])


REST = (600, 20)                  # an empty spot of the top bar: the pointer waits there, hovering nothing


def click(screen, x, y, button=1):
    """Clicks at editor coordinates."""
    ox, oy = screen.origin
    subprocess.run(["xdotool", "mousemove", str(ox + x), str(oy + y), "click", str(button),
                    "mousemove", str(ox + REST[0]), str(oy + REST[1])], check=True)


def holds(image, check):
    """(x, y, colour): the pixel has the colour; (x, y, colour, False): it has another."""
    x, y, want = check[:3]
    same = all(abs(a - b) <= TOLERANCE for a, b in zip(image.pixel(x, y), want))
    return same if len(check) == 3 else not same


def wait_for(screen, description, *checks):
    """Grabs the screen until every check holds."""
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        image = screen.grab()
        misses = [(c[0], c[1], ("not " if len(c) > 3 else "") + str(c[2]), image.pixel(c[0], c[1]))
                  for c in checks if not holds(image, c)]
        if not misses:
            print("ok:", description)
            return image
        if time.monotonic() > deadline:
            for x, y, want, got in misses:
                print("FAIL: %s: pixel (%d, %d) is %s, expected %s (%s)" % (description, x, y, got, want, image.path))
            sys.exit(1)
        time.sleep(0.2)


def part_button(index):
    return 8 + 36 * index + 5, 7 + 9


def layer_button(index):
    return 4 + 24 * index + 3, PAGE_Y + 9


SOLO = (4 + 5, PAGE_Y + 24 + 9)


def stop(process):
    process.terminate()
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()


def window_geometry(name):
    """Position and size of the first window with the name, once it is mapped."""
    output = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", name, "getwindowgeometry", "--shell"],
                            check=True, capture_output=True, text=True, timeout=WAIT_SECONDS).stdout
    values = dict(line.split("=", 1) for line in output.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def check_standalone(executable, shots):
    """The Standalone app's window holds the 1024 x 640 editor below its title bar and plays the part buttons."""
    app = subprocess.Popen([executable])
    try:
        x, y, width, height = window_geometry("Zentraphine")
        border = (width - WIDTH) // 2
        if width - 2 * border != WIDTH or height < HEIGHT:
            print("FAIL: the Standalone window is %d x %d, not the fixed editor's size" % (width, height))
            sys.exit(1)
        screen = Screen(shots, (x + border, y + height - border - HEIGHT))
        wait_for(screen, "the Standalone app shows the editor on part 1",
                 (part_button(0)[0], part_button(0)[1], ON), (layer_button(0)[0], layer_button(0)[1], ON))
        click(screen, *part_button(6))
        wait_for(screen, "a click on \"7\" in the Standalone app makes part 7 current",
                 (part_button(6)[0], part_button(6)[1], ON), (part_button(0)[0], part_button(0)[1], ON, False))
    finally:
        stop(app)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--state")
    parser.add_argument("--note")
    parser.add_argument("--shots", default="shots")
    parser.add_argument("--save")
    parser.add_argument("--standalone", help="also open the Standalone app and click its editor")
    args = parser.parse_args()
    if args.standalone:
        check_standalone(args.standalone, os.path.join(args.shots, "standalone"))

    command = [args.host]
    if args.state:
        command += ["--state", args.state]
    if args.note:
        command += ["--note", args.note]
    host = subprocess.Popen(command)
    screen = Screen(args.shots)
    try:
        wait_for(screen, "the editor opens on part 1 and layer A",
                 (0, 0, BLACK), (600, 16, BLACK), (part_button(0)[0], part_button(0)[1], ON),
                 (layer_button(0)[0], layer_button(0)[1], ON))

        click(screen, *part_button(4))
        wait_for(screen, "a click on \"5\" makes part 5 current",
                 (part_button(4)[0], part_button(4)[1], ON), (part_button(0)[0], part_button(0)[1], ON, False))
        click(screen, *layer_button(2))
        wait_for(screen, "a click on \"C\" makes layer C current",
                 (layer_button(2)[0], layer_button(2)[1], ON))
        click(screen, *SOLO)
        wait_for(screen, "a click on \"Solo\" turns it on", (SOLO[0], SOLO[1], ON))

        click(screen, *part_button(0))
        click(screen, *layer_button(0))
        image = wait_for(screen, "back on part 1, layer A, Solo still on",
                         (part_button(0)[0], part_button(0)[1], ON), (layer_button(0)[0], layer_button(0)[1], ON),
                         (SOLO[0], SOLO[1], ON))
        if args.save:
            subprocess.run(["convert", image.path, args.save], check=True)
            print("saved", args.save)
    finally:
        stop(host)


if __name__ == "__main__":
    main()
