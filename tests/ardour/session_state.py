#!/usr/bin/env python3
"""The Zentraphine instrument's saved state inside Ardour session files.

--format vst3 (the default): Ardour keeps a VST3 plug-in's state as a base64 VST3 preset in the <chunk>
of the plug-in's processor; the preset's "Comp" entry is the component state,
which a JUCE-built plug-in ends with a trailer of its wrapper (8 zero bytes,
private data, its size, "JUCEPrivateData"). What is left is exactly what the
processor's getStateInformation wrote.

--format lv2: Ardour keeps an LV2 plug-in's state in a state folder beside
the session, plugins/<processor id>/<state-dir>/state.ttl, which the session
file names; the plug-in keeps what getStateInformation wrote there as one
string property, <URI>:StateText, a Turtle string literal.

usage: session_state.py [--format vst3|lv2] SESSION.ardour ...
       session_state.py SESSION.ardour [--dump FILE]     print (and save) the state
       session_state.py FIRST.ardour SECOND.ardour       both must hold the same state
       --root NAME     the state must be an XML document with this root element
       --expect FILE   the state must be exactly the bytes of FILE
       session_state.py SESSION.ardour --inject FILE     make FILE the saved state
Exits 1 when a file holds no such state, the states differ, a root is wrong
or the state is not the expected one.

--inject rewrites only the base64 text of the instrument's chunk: the preset's
"Comp" entry becomes FILE's bytes followed by the wrapper trailer it had, the
other entries stay, and the rest of the session file is left byte for byte as
Ardour wrote it. On reload Ardour hands that component state to the plug-in
exactly as if the plug-in had saved it. For an LV2 plug-in --inject rewrites
only the string literal in state.ttl, and the session file stays as it is."""

import argparse
import base64
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

PLUGIN_NAME = "Zentraphine"
TRAILER_MAGIC = b"JUCEPrivateData"
LV2_STATE_KEY = "<https://zentraphine.org/plugins/zentraphine:StateText>"


PRESET_HEADER_SIZE = 48   # "VST3", version, 32-character class id, offset of the chunk list


def preset_entries(preset):
    """The preset's chunks in list order, as (id, bytes) pairs."""
    if preset[0:4] != b"VST3":
        raise ValueError("the chunk is not a VST3 preset")
    list_offset = struct.unpack_from("<q", preset, 40)[0]
    if preset[list_offset:list_offset + 4] != b"List":
        raise ValueError("the preset has no chunk list")
    count = struct.unpack_from("<i", preset, list_offset + 4)[0]
    entries = []
    for index in range(count):
        entry_id, offset, size = struct.unpack_from("<4sqq", preset, list_offset + 8 + index * 20)
        entries.append((entry_id, preset[offset:offset + size]))
    return entries


def build_preset(header, entries):
    """A preset with the header's version and class id and these chunks, laid out in order."""
    body = b"".join(data for _, data in entries)
    list_offset = PRESET_HEADER_SIZE + len(body)
    table = b"List" + struct.pack("<i", len(entries))
    offset = PRESET_HEADER_SIZE
    for entry_id, data in entries:
        table += struct.pack("<4sqq", entry_id, offset, len(data))
        offset += len(data)
    return header[0:40] + struct.pack("<q", list_offset) + body + table


def split_wrapper_trailer(component):
    """(processor state, wrapper trailer); the trailer is empty when there is none."""
    tail = len(TRAILER_MAGIC) + 8
    if len(component) < tail + 8 or not component.endswith(TRAILER_MAGIC):
        return component, b""
    private_size = struct.unpack_from("<Q", component, len(component) - tail)[0]
    end = len(component) - tail - private_size - 8
    return (component[:end], component[end:]) if end >= 0 else (component, b"")


def instrument_chunk(session_file):
    """The base64 text of the instrument's saved chunk."""
    root = ElementTree.parse(session_file).getroot()
    for processor in root.iter("Processor"):
        if processor.get("type") == "vst3" and processor.get("name") == PLUGIN_NAME:
            chunk = processor.find("vst3/chunk")
            if chunk is None or chunk.text is None:
                raise ValueError("the %s processor has no saved chunk" % PLUGIN_NAME)
            return chunk.text.strip()
    raise ValueError("no %s VST3 processor in the session" % PLUGIN_NAME)


def component_state(preset):
    for entry_id, data in preset_entries(preset):
        if entry_id == b"Comp":
            return data
    raise ValueError("the preset has no component state")


def processor_state(session_file):
    return split_wrapper_trailer(component_state(base64.b64decode(instrument_chunk(session_file))))[0]


def inject_state(session_file, state):
    chunk_text = instrument_chunk(session_file)
    preset = base64.b64decode(chunk_text)
    entries = []
    for entry_id, data in preset_entries(preset):
        if entry_id == b"Comp":
            data = state + split_wrapper_trailer(data)[1]
        entries.append((entry_id, data))
    if b"Comp" not in [entry_id for entry_id, _ in entries]:
        raise ValueError("the preset has no component state")
    new_text = base64.b64encode(build_preset(preset, entries)).decode("ascii")

    with open(session_file, "r", encoding="utf-8") as stream:
        session = stream.read()
    if session.count(chunk_text) != 1:
        raise ValueError("the instrument's chunk text is not unique in %s" % session_file)
    with open(session_file, "w", encoding="utf-8") as stream:
        stream.write(session.replace(chunk_text, new_text))
    if processor_state(session_file) != state:
        raise ValueError("the injected state does not read back")


def lv2_state_file(session_file):
    """The state.ttl the session file names for the instrument."""
    root = ElementTree.parse(session_file).getroot()
    for processor in root.iter("Processor"):
        if processor.get("type") == "lv2" and processor.get("name") == PLUGIN_NAME:
            lv2 = processor.find("lv2")
            if lv2 is None or not lv2.get("state-dir"):
                raise ValueError("the %s processor names no state folder" % PLUGIN_NAME)
            return os.path.join(os.path.dirname(os.path.abspath(session_file)), "plugins",
                                processor.get("id"), lv2.get("state-dir"), "state.ttl")
    raise ValueError("no %s LV2 processor in the session" % PLUGIN_NAME)


TURTLE_ESCAPES = {"t": "\t", "b": "\b", "n": "\n", "r": "\r", "f": "\f", '"': '"', "'": "'", "\\": "\\"}


def lv2_literal(turtle):
    """(start, end, text) of the state property's string literal in state.ttl:
    where the literal (quotes included) lies, and its value unescaped."""
    key = turtle.find(LV2_STATE_KEY)
    if key < 0:
        raise ValueError("state.ttl has no %s property" % LV2_STATE_KEY)
    start = key + len(LV2_STATE_KEY)
    while turtle[start] in " \t\r\n":
        start += 1
    quote = '"""' if turtle.startswith('"""', start) else '"'
    if not turtle.startswith(quote, start):
        raise ValueError("the state property is not a string literal")
    value, position = [], start + len(quote)
    while not turtle.startswith(quote, position):
        if position >= len(turtle):
            raise ValueError("the state property's literal does not end")
        character = turtle[position]
        if character == "\\":
            escape = turtle[position + 1]
            if escape in "uU":
                digits = 4 if escape == "u" else 8
                value.append(chr(int(turtle[position + 2:position + 2 + digits], 16)))
                position += 2 + digits
                continue
            if escape not in TURTLE_ESCAPES:
                raise ValueError("unknown escape \\%s in the state property" % escape)
            value.append(TURTLE_ESCAPES[escape])
            position += 2
        else:
            value.append(character)
            position += 1
    return start, position + len(quote), "".join(value)


def lv2_processor_state(session_file):
    with open(lv2_state_file(session_file), encoding="utf-8") as stream:
        return lv2_literal(stream.read())[2].encode("utf-8")


def lv2_inject_state(session_file, state):
    path = lv2_state_file(session_file)
    with open(path, encoding="utf-8") as stream:
        turtle = stream.read()
    start, end, _ = lv2_literal(turtle)
    text = state.decode("utf-8").replace("\\", "\\\\").replace('"', '\\"').replace("\r", "\\r")
    with open(path, "w", encoding="utf-8") as stream:
        stream.write(turtle[:start] + '"""' + text + '"""' + turtle[end:])
    if lv2_processor_state(session_file) != state:
        raise ValueError("the injected state does not read back")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sessions", nargs="+")
    parser.add_argument("--format", choices=["vst3", "lv2"], default="vst3")
    parser.add_argument("--dump")
    parser.add_argument("--root")
    parser.add_argument("--expect")
    parser.add_argument("--inject")
    args = parser.parse_args()
    if len(args.sessions) > 2:
        parser.error("one or two session files")
    if args.inject and len(args.sessions) != 1:
        parser.error("--inject takes one session file")

    read_state = lv2_processor_state if args.format == "lv2" else processor_state
    write_state = lv2_inject_state if args.format == "lv2" else inject_state
    try:
        if args.inject:
            with open(args.inject, "rb") as stream:
                write_state(args.sessions[0], stream.read())
            print("session_state: %s: state replaced by %s" % (args.sessions[0], args.inject))
        expected = None
        if args.expect:
            with open(args.expect, "rb") as stream:
                expected = stream.read()
        states = [read_state(session) for session in args.sessions]
    except (OSError, ValueError, UnicodeError, ElementTree.ParseError, struct.error) as error:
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
        if expected is not None and state != expected:
            print("session_state: FAIL: %s: the state is not %s (%d bytes)" % (session, args.expect, len(expected)))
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
