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
WAIT_SECONDS = 30.0
TOLERANCE = 2                    # the window's pixel format may round a channel by one


class Screen:
    def __init__(self, shots):
        self.shots = shots
        self.count = 0
        os.makedirs(shots, exist_ok=True)

    def grab(self):
        """The editor's area of the screen as rows of RGB triples."""
        self.count += 1
        path = os.path.join(self.shots, "shot%03d.png" % self.count)
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+0+0" % (WIDTH, HEIGHT), path], check=True)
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


def click(x, y, button=1):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button),
                    "mousemove", str(REST[0]), str(REST[1])], check=True)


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--state")
    parser.add_argument("--note")
    parser.add_argument("--shots", default="shots")
    parser.add_argument("--save")
    args = parser.parse_args()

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

        click(*part_button(4))
        wait_for(screen, "a click on \"5\" makes part 5 current",
                 (part_button(4)[0], part_button(4)[1], ON), (part_button(0)[0], part_button(0)[1], ON, False))
        click(*layer_button(2))
        wait_for(screen, "a click on \"C\" makes layer C current",
                 (layer_button(2)[0], layer_button(2)[1], ON))
        click(*SOLO)
        wait_for(screen, "a click on \"Solo\" turns it on", (SOLO[0], SOLO[1], ON))

        click(*part_button(0))
        click(*layer_button(0))
        image = wait_for(screen, "back on part 1, layer A, Solo still on",
                         (part_button(0)[0], part_button(0)[1], ON), (layer_button(0)[0], layer_button(0)[1], ON),
                         (SOLO[0], SOLO[1], ON))
        if args.save:
            subprocess.run(["convert", image.path, args.save], check=True)
            print("saved", args.save)
    finally:
        host.terminate()
        try:
            host.wait(timeout=20)
        except subprocess.TimeoutExpired:
            host.kill()


if __name__ == "__main__":
    main()
