#!/usr/bin/env python3
"""The Zentraphine instrument's saved state inside Ardour session files.

Ardour keeps a VST3 plug-in's state as a base64 VST3 preset in the <chunk>
of the plug-in's processor; the preset's "Comp" entry is the component state,
which a JUCE-built plug-in ends with a trailer of its wrapper (8 zero bytes,
private data, its size, "JUCEPrivateData"). What is left is exactly what the
processor's getStateInformation wrote.

usage: session_state.py SESSION.ardour [--dump FILE]     print (and save) the state
       session_state.py FIRST.ardour SECOND.ardour       both must hold the same state
       --root NAME   the state must be an XML document with this root element
Exits 1 when a file holds no such state, the states differ or a root is wrong."""

import argparse
import base64
import struct
import sys
import xml.etree.ElementTree as ElementTree

PLUGIN_NAME = "Zentraphine"
TRAILER_MAGIC = b"JUCEPrivateData"


def preset_entries(preset):
    if preset[0:4] != b"VST3":
        raise ValueError("the chunk is not a VST3 preset")
    list_offset = struct.unpack_from("<q", preset, 40)[0]
    if preset[list_offset:list_offset + 4] != b"List":
        raise ValueError("the preset has no chunk list")
    count = struct.unpack_from("<i", preset, list_offset + 4)[0]
    entries = {}
    for index in range(count):
        entry_id, offset, size = struct.unpack_from("<4sqq", preset, list_offset + 8 + index * 20)
        entries[entry_id] = preset[offset:offset + size]
    return entries


def strip_wrapper_trailer(component):
    tail = len(TRAILER_MAGIC) + 8
    if len(component) < tail + 8 or not component.endswith(TRAILER_MAGIC):
        return component
    private_size = struct.unpack_from("<Q", component, len(component) - tail)[0]
    end = len(component) - tail - private_size - 8
    return component[:end] if end >= 0 else component


def processor_state(session_file):
    root = ElementTree.parse(session_file).getroot()
    for processor in root.iter("Processor"):
        if processor.get("type") == "vst3" and processor.get("name") == PLUGIN_NAME:
            chunk = processor.find("vst3/chunk")
            if chunk is None or chunk.text is None:
                raise ValueError("the %s processor has no saved chunk" % PLUGIN_NAME)
            entries = preset_entries(base64.b64decode(chunk.text))
            if b"Comp" not in entries:
                raise ValueError("the preset has no component state")
            return strip_wrapper_trailer(entries[b"Comp"])
    raise ValueError("no %s VST3 processor in the session" % PLUGIN_NAME)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sessions", nargs="+")
    parser.add_argument("--dump")
    parser.add_argument("--root")
    args = parser.parse_args()
    if len(args.sessions) > 2:
        parser.error("one or two session files")

    try:
        states = [processor_state(session) for session in args.sessions]
    except (OSError, ValueError, ElementTree.ParseError, struct.error) as error:
        print("session_state: FAIL: %s" % error)
        return 1

    failed = False
    for session, state in zip(args.sessions, states):
        print("session_state: %s: %d bytes of processor state" % (session, len(state)))
        if args.root is not None:
            try:
                root = ElementTree.fromstring(state).tag
            except ElementTree.ParseError as error:
                root = "(not XML: %s)" % error
            if root != args.root:
                print("session_state: FAIL: %s: the state's root is %s, not %s" % (session, root, args.root))
                failed = True
    if args.dump:
        with open(args.dump, "wb") as stream:
            stream.write(states[0])
    if len(states) == 2 and states[0] != states[1]:
        print("session_state: FAIL: the two sessions hold different states")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
