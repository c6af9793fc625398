#!/usr/bin/env python3
"""The editor in a real window: starts the window host on the X display this
runs under (xvfb-run), clicks the editor with xdotool and checks the screen's
pixels at the editor's coordinates. Every wait is for a state on screen, with
a generous limit, never a fixed sleep.

    window_test.py --host EXE [--state FILE] [--note CH:NOTE] [--shots DIR] [--save PNG] [--save-check]

--save-check also opens a multi with 200 MB of samples and clicks the editor
while the host saves that state on a thread of its own: the click must be
answered on screen within 100 ms, while the save still runs.
"""
import argparse
import base64
import ctypes
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time

WIDTH, HEIGHT = 1024, 640
PAGE_Y = 32
ON = (0xc0, 0x4c, 0x4d)          # the on colour as the toolkit paints a button face
ON_FOCUSED = (0xc0, 0x1a, 0x1a)  # ... and the face of an on button that holds the keyboard focus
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

    def grab_whole(self):
        """The whole screen, in screen coordinates."""
        self.count += 1
        path = os.path.join(self.shots, "screen%03d.png" % self.count)
        subprocess.run(["import", "-window", "root", path], check=True)
        ppm = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
        fields = ppm.split(maxsplit=4)
        return Image(int(fields[1]), int(fields[2]), fields[4], path)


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


class AnyOf:
    """Holds when one of the checks it wraps does."""

    def __init__(self, *checks):
        self.checks = checks

    def holds(self, image):
        return any(holds(image, check) for check in self.checks)


def holds(image, check):
    """(x, y, colour): the pixel has the colour; (x, y, colour, False): it has another."""
    if isinstance(check, (Somewhere, Absent, AnyOf)):
        return check.holds(image)
    x, y, want = check[:3]
    same = near(image.pixel(x, y), want)
    return same if len(check) == 3 else not same


def describe(image, check):
    if isinstance(check, AnyOf):
        return " and ".join(describe(image, c) for c in check.checks)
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


class XServer:
    """Single pixels of the screen read straight from the X server, and a
    mouse button released through its test extension: a pixel read takes
    well under a millisecond, where a screenshot takes tens, and the release
    leaves at a known moment (an xdotool run itself takes 60-100 ms here,
    as long as the latency it would time)."""

    def __init__(self):
        self.xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.c_void_p
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.xlib.XGetPixel.restype = ctypes.c_ulong
        self.xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(None)
        if not self.display:
            print("FAIL: cannot open the X display")
            sys.exit(1)
        self.root = self.xlib.XDefaultRootWindow(self.display)
        self.xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xlib.XFlush.argtypes = [ctypes.c_void_p]

    def release_button(self, button=1):
        """Releases a mouse button where the pointer is, now."""
        self.xtest.XTestFakeButtonEvent(self.display, button, 0, 0)
        self.xlib.XFlush(self.display)

    def pixel(self, x, y):
        all_planes, z_pixmap = 0xffffffffffffffff, 2
        image = self.xlib.XGetImage(self.display, self.root, x, y, 1, 1, all_planes, z_pixmap)
        value = self.xlib.XGetPixel(image, 0, 0)
        self.xlib.XDestroyImage(image)
        return (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff


def shows_on(colour):
    """A button face in the on colour, plain or lit by the pointer over it."""
    red, green, _ = colour
    return red >= 0xb0 and red - green >= 0x50


SAMPLE_BYTES = 200 * 1024 * 1024           # 16-bit stereo: 52 428 800 frames
LATENCY_LIMIT = 0.1                        # seconds from the click to its answer on screen
SAVE_ATTEMPTS = 3
ANSWER_SECONDS = 60                        # a click not answered by then never will be


def write_large_multi(path):
    """A multi with one zone on part 1 (keys 24-96, where the demo multi's pad
    lies) holding SAMPLE_BYTES of 16-bit stereo samples (a repeating ramp),
    base64 inside the document as the instrument keeps it."""
    frames = SAMPLE_BYTES // 4
    piece = bytes(range(256)) * (3 * 4096)   # 3 MiB: a multiple of 3 bytes, so the pieces' base64 joins up
    head = ('<?xml version="1.0"?>\n<zentraphine><parts><part num="0"><samples><sample name="large_sample_200MB">'
            "<basenote>60</basenote><minnote>24</minnote><maxnote>96</maxnote>"
            "<minvelocity>0</minvelocity><maxvelocity>127</maxvelocity><outputbus>0</outputbus>"
            '<envelope type="amplitude"><attack>0</attack><decay>0</decay><sustain>1</sustain><release>0.1</release></envelope>'
            "<modmatrix>" + "<modslot><src>None</src><dest>None</dest></modslot>" * 5 + "</modmatrix>"
            "<wave><nchannels>2</nchannels><samplerate>48000</samplerate><nbits>16</nbits>"
            "<nsamples>%d</nsamples><loopstart>0</loopstart><loopend>%d</loopend><islooped>false</islooped><data>")
    with open(path, "wb") as out:
        out.write((head % (frames, frames)).encode())
        left = SAMPLE_BYTES
        while left > 0:
            chunk = piece[:min(left, len(piece))]
            out.write(base64.b64encode(chunk))
            left -= len(chunk)
        out.write(b"</data></wave></sample></samples></part></parts></zentraphine>\n")


class HostLog:
    """The lines the host prints, read on a thread of their own."""

    def __init__(self, stream):
        self.lines = queue.Queue()
        threading.Thread(target=self.read, args=(stream,), daemon=True).start()

    def read(self, stream):
        for line in stream:
            self.lines.put(line.strip())
        self.lines.put(None)

    def wait_for(self, prefix, timeout=WAIT_SECONDS):
        """The words after the prefix of the next line that starts with it."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                line = None
            if line is None:
                print("FAIL: the host printed no \"%s\" line" % prefix)
                sys.exit(1)
            if line.startswith(prefix):
                return line[len(prefix):].split()


def changed_area(before, after, left, right):
    """The bounding box (left, top, right, bottom) of the pixels that differ
    between two grabs of the whole screen, in a band of columns; None when none do."""
    rows = [y for y in range(0, after.height, 2) if any(after.pixel(x, y) != before.pixel(x, y) for x in range(left, right, 2))]
    if not rows:
        return None
    columns = [x for x in range(left, right, 2) if any(after.pixel(x, y) != before.pixel(x, y) for y in rows)]
    return columns[0], rows[0], columns[-1] + 1, rows[-1] + 1


def check_menu_inside_window(screen):
    """The destination menu of the modulation matrix's last row, near the
    window's bottom edge, opens inside the editor's window: every pixel the
    menu changes on the screen lies inside the window."""
    section_x, row_y = 402, PAGE_Y + 472 + 28 + 4 * 18 + 9
    enable, destination = (section_x + 6 + 4, row_y), (section_x + 374 + 60, row_y)   # beside the button's digit
    click(screen, *enable)
    switched_on = AnyOf((enable[0], enable[1], ON), (enable[0], enable[1], ON_FOCUSED))
    wait_for(screen, "the last modulation row is switched on", switched_on)
    rest_pointer(screen)
    before = screen.grab_whole()
    click(screen, *destination)
    band = (destination[0] - 160, destination[0] + 160)
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        area = changed_area(before, screen.grab_whole(), *band)
        if area is not None and area[3] - area[1] >= 6 * 16:   # six items
            break
        if time.monotonic() > deadline:
            print("FAIL: the destination menu of the last modulation row did not open")
            sys.exit(1)
        time.sleep(0.2)
    left, top, right, bottom = area
    if bottom > screen.origin[1] + HEIGHT or top < screen.origin[1]:
        print("FAIL: the destination menu covers rows %d to %d of the screen, beyond the editor's window (rows %d to %d)"
              % (top, bottom, screen.origin[1], screen.origin[1] + HEIGHT))
        sys.exit(1)
    print("ok: the destination menu opens inside the editor's window (rows %d to %d)" % (top, bottom))
    key(screen, "Escape")
    wait_for(screen, "the menu closes, the row stays on", switched_on)


def check_click_during_save(host_executable, shots):
    """While the host saves a 200 MB state on a thread of its own, a click on
    a part button is answered on screen within LATENCY_LIMIT, and the save is
    still running when it is. The click's answer is read from the X server
    pixel by pixel; the save's start and end come from the host's log on the
    same monotonic clock. A save that ends before the click is answered proves
    nothing, so the check is tried again (up to SAVE_ATTEMPTS times): an
    editor that waits for the save never passes, however often it is tried."""
    with tempfile.TemporaryDirectory(prefix="zen-window-") as folder:
        state = os.path.join(folder, "large-multi.xml")
        write_large_multi(state)
        host = subprocess.Popen([host_executable, "--component-state", state], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, text=True)
        log = HostLog(host.stdout)
        screen = Screen(os.path.join(shots, "save"))
        server = XServer()
        try:
            log.wait_for("editor shown")
            wait_for(screen, "the editor opens on part 1 with the large multi",
                     (part_button(0)[0], part_button(0)[1], ON), (120, KEYBOARD_Y + 400, GREY_ZONE))
            click(screen, 120, KEYBOARD_Y + 400)
            wait_for(screen, "a click selects the large zone", (120, KEYBOARD_Y + 400, SELECTED_ZONE), *section_bodies(True))
            check_menu_inside_window(screen)

            def timed_click(target, before_release=lambda: None):
                """Clicks the part button; the moments the release left and the editor showed the part on."""
                x, y = part_button(target)
                # The button acts when the mouse is released: xdotool presses
                # it first, and the release, sent at a known moment, is what
                # the clock times.
                subprocess.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"], check=True)
                before_release()
                clicked = time.monotonic()
                server.release_button()
                while not shows_on(server.pixel(x, y)):
                    if host.poll() is not None:
                        print("FAIL: the host ended (%d) before it answered the click on part %d" % (host.returncode, target + 1))
                        sys.exit(1)
                    if time.monotonic() - clicked > ANSWER_SECONDS:
                        print("FAIL: the click on part %d was not answered within %d s" % (target + 1, ANSWER_SECONDS))
                        sys.exit(1)
                    time.sleep(0.0005)
                answered = time.monotonic()
                subprocess.run(["xdotool", "mousemove", str(REST[0]), str(REST[1])], check=True)
                return clicked, answered

            clicked, answered = timed_click(1)
            print("with no save running, a click on part 2 was answered in %.1f ms" % (1000 * (answered - clicked)))
            current = 1
            for attempt in range(1, SAVE_ATTEMPTS + 1):
                target = 1 - current
                started = []

                def start_save():
                    host.stdin.write("save\n")
                    host.stdin.flush()
                    started.append(float(log.wait_for("save started")[0]))

                clicked, answered = timed_click(target, start_save)
                finished, size, outcome = log.wait_for("save finished")
                finished, size = float(finished), int(size)
                current = target
                latency = answered - clicked
                print("attempt %d: the save of %.1f MB took %.2f s; a click %.0f ms after its start was answered in %.1f ms, %.2f s before it ended"
                      % (attempt, size / 1e6, finished - started[0], 1000 * (clicked - started[0]), 1000 * latency, finished - answered))
                if outcome != "ok" or size < SAMPLE_BYTES:
                    print("FAIL: the save wrote %d bytes (%s), less than the samples alone" % (size, outcome))
                    sys.exit(1)
                if answered < finished and latency <= LATENCY_LIMIT:
                    print("ok: the editor answered a click within %d ms while the host saved its state" % (1000 * LATENCY_LIMIT))
                    return
            print("FAIL: in %d attempts no click was answered within %d ms while the save still ran"
                  % (SAVE_ATTEMPTS, 1000 * LATENCY_LIMIT))
            sys.exit(1)
        finally:
            stop(host)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--state")
    parser.add_argument("--note")
    parser.add_argument("--shots", default="shots")
    parser.add_argument("--save")
    parser.add_argument("--standalone", help="also open the Standalone app and click its editor")
    parser.add_argument("--save-check", action="store_true",
                        help="also click the editor while the host saves a 200 MB state in the background")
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
    if args.save_check:
        check_click_during_save(args.host, args.shots)


if __name__ == "__main__":
    main()
