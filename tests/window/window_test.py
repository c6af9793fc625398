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
WAIT_SECONDS = 180.0              # generous: a loaded machine may be slow to start a program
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


def near(a, b):
    return all(abs(p - q) <= TOLERANCE for p, q in zip(a, b))


class Somewhere:
    """A check that holds when some pixel of a rectangle (scanned every 2 pixels)
    has the colour, or with differs=True, has another colour."""

    def __init__(self, left, top, right, bottom, colour, differs=False):
        self.box, self.colour, self.differs = (left, top, right, bottom), colour, differs

    def holds(self, image):
        left, top, right, bottom = self.box
        return any(near(image.pixel(x, y), self.colour) != self.differs
                   for y in range(max(top, 0), min(bottom, image.height), 2)
                   for x in range(max(left, 0), min(right, image.width), 2))


def holds(image, check):
    """(x, y, colour): the pixel has the colour; (x, y, colour, False): it has another."""
    if isinstance(check, (Somewhere, Absent)):
        return check.holds(image)
    x, y, want = check[:3]
    same = near(image.pixel(x, y), want)
    return same if len(check) == 3 else not same


def describe(image, check):
    if isinstance(check, Absent):
        return "not expected: " + describe(image, check.check)
    if isinstance(check, Somewhere):
        return "no pixel of %s has %s colour %s" % (check.box, "another than" if check.differs else "the", check.colour)
    x, y, want = check[:3]
    return "pixel (%d, %d) is %s, expected %s%s" % (x, y, image.pixel(x, y), "not " if len(check) > 3 else "", want)


def rest_pointer(screen):
    """Moves the pointer off REST and back: on a busy machine the toolkit can
    miss the one move that left a button, which then stays drawn as hovered."""
    ox, oy = screen.origin
    subprocess.run(["xdotool", "mousemove", str(ox + REST[0] + 1), str(oy + REST[1]),
                    "mousemove", str(ox + REST[0]), str(oy + REST[1])], check=True)


def wait_for(screen, description, *checks):
    """Grabs the screen until every check holds."""
    started = time.monotonic()
    deadline = started + WAIT_SECONDS
    while True:
        image = screen.grab()
        misses = [describe(image, c) for c in checks if not holds(image, c)]
        if not misses:
            print("ok (%.1f s): %s" % (time.monotonic() - started, description))
            return image
        if time.monotonic() > deadline:
            for miss in misses:
                print("FAIL: %s: %s (%s)" % (description, miss, image.path))
            sys.exit(1)
        time.sleep(0.2)
        rest_pointer(screen)


def part_button(index):
    return 8 + 36 * index + 5, 7 + 9


def layer_button(index):
    return 4 + 24 * index + 3, PAGE_Y + 9


SOLO = (4 + 5, PAGE_Y + 24 + 9)
KEYBOARD_Y = PAGE_Y + 48
GREY_ZONE = (0x80, 0x80, 0x80)
SELECTED_ZONE = (0xff, 0x80, 0x40)
LOOP_MARKER = (0xff, 0xff, 0x00)
SECTION_BACKGROUND = (0x20, 0x40, 0x40)
MENU_BACKGROUND = (50, 62, 68)     # the toolkit's popup menu


def stop(process):
    process.terminate()
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()


def window_geometry(name):
    """Position and size of the first window with the name, once it is mapped."""
    try:
        output = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", name, "getwindowgeometry", "--shell"],
                                check=True, capture_output=True, text=True, timeout=WAIT_SECONDS).stdout
    except subprocess.TimeoutExpired:
        print("FAIL: no window named %s appeared within %d s" % (name, WAIT_SECONDS))
        sys.exit(1)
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


# The parameter sections (page coordinates, below their title bars).
SECTIONS = {
    "Sample": (194, 198, 204, 133), "Filter": (402, 198, 204, 133), "Output": (818, 198, 204, 133),
    "Name & Ranges": (194, 335, 204, 133), "LFO": (402, 335, 412, 133), "AEG": (194, 472, 100, 133),
    "EG2": (298, 472, 100, 133), "Modulation Matrix": (402, 472, 620, 133),
    "Playing": (610, 198, 204, 133), "Layering": (818, 335, 204, 133),
}


def section_bodies(showing):
    """Every section's body below its title: controls drawn (some pixel is not the
    section's background), or with showing=False, the background alone."""
    checks = [Somewhere(x + 2, PAGE_Y + y + 20, x + w - 2, min(PAGE_Y + y + h - 2, HEIGHT), SECTION_BACKGROUND, differs=True)
              for x, y, w, h in SECTIONS.values()]
    return checks if showing else [Absent(check) for check in checks]


class Absent:
    """Holds when the check it wraps does not."""

    def __init__(self, check):
        self.check = check

    def holds(self, image):
        return not holds(image, self.check)


def check_zone_map(screen):
    """The demo multi's pad covers keys 24-96 at all velocities: on the zone map
    it fills columns 64-191 of the visible keyboard."""
    inside_zone = (120, KEYBOARD_Y + 400)
    wave_centre = (196 + 414, PAGE_Y + 98)
    wait_for(screen, "the pad zone is drawn grey over the zone map, every section hides its controls",
             (inside_zone[0], inside_zone[1], GREY_ZONE), *section_bodies(False))

    click(screen, *inside_zone)
    # Its loop starts at frame 1744 of 11336: column 1 + 1744 * 826 // 11336 of the wave view.
    loop_start_x = 196 + 1 + 1744 * 826 // 11336
    image = wait_for(screen, "a click selects the zone: orange, its wave, loop marker and sections shown",
                     (inside_zone[0], inside_zone[1], SELECTED_ZONE),
                     (loop_start_x, wave_centre[1], LOOP_MARKER),
                     *section_bodies(True))
    check_delete_and_undo(screen, inside_zone)

    ox, oy = screen.origin
    subprocess.run(["xdotool", "mousemove", str(ox + inside_zone[0]), str(oy + inside_zone[1]), "click", "3"], check=True)
    # The toolkit places the menu beside the pointer, where it fits.
    menu = Somewhere(inside_zone[0] - 150, inside_zone[1] - 150, inside_zone[0] + 150, inside_zone[1] + 150, MENU_BACKGROUND)
    wait_for(screen, "a right click opens the zone's menu beside the pointer", menu)
    subprocess.run(["xdotool", "key", "Escape", "mousemove", str(ox + REST[0]), str(oy + REST[1])], check=True)
    return wait_for(screen, "the menu closes and the zone stays selected",
                    (inside_zone[0], inside_zone[1], SELECTED_ZONE), (loop_start_x, wave_centre[1], LOOP_MARKER))


def key(screen, name):
    """Presses a key (or a chord such as ctrl+z) with the pointer resting on the editor."""
    ox, oy = screen.origin
    subprocess.run(["xdotool", "mousemove", str(ox + REST[0]), str(oy + REST[1]), "key", name], check=True)


def check_delete_and_undo(screen, inside_zone):
    """The zone was just selected with a first click (after clicks on part,
    layer and Solo buttons): Delete takes it away; Ctrl+Z brings it back
    selected, Ctrl+Shift+Z deletes it again, Ctrl+Y after another Ctrl+Z too."""
    key(screen, "Delete")
    gone = wait_for(screen, "Delete takes the selected zone away", (inside_zone[0], inside_zone[1], GREY_ZONE, False),
                    (inside_zone[0], inside_zone[1], SELECTED_ZONE, False))
    key(screen, "ctrl+z")
    wait_for(screen, "Ctrl+Z brings the zone back, selected", (inside_zone[0], inside_zone[1], SELECTED_ZONE))
    key(screen, "ctrl+shift+z")
    wait_for(screen, "Ctrl+Shift+Z deletes it again", (inside_zone[0], inside_zone[1], GREY_ZONE, False))
    key(screen, "ctrl+z")
    wait_for(screen, "Ctrl+Z once more brings it back", (inside_zone[0], inside_zone[1], SELECTED_ZONE))
    key(screen, "ctrl+y")
    wait_for(screen, "Ctrl+Y deletes it again", (inside_zone[0], inside_zone[1], GREY_ZONE, False))
    key(screen, "ctrl+z")
    return wait_for(screen, "and the zone is back for good, selected", (inside_zone[0], inside_zone[1], SELECTED_ZONE))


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
        click(screen, *SOLO)
        image = wait_for(screen, "back on part 1 and layer A, Solo off again",
                         (part_button(0)[0], part_button(0)[1], ON), (layer_button(0)[0], layer_button(0)[1], ON),
                         (SOLO[0], SOLO[1], ON, False))
        if args.state:
            image = check_zone_map(screen)
        if args.save:
            subprocess.run(["convert", image.path, args.save], check=True)
            print("saved", args.save)
    finally:
        stop(host)


if __name__ == "__main__":
    main()
