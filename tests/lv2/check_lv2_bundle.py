#!/usr/bin/env python3
"""The built LV2 bundle as an LV2 host sees it, through lilv's command-line
tools (lv2ls, lv2info): the bundle holds exactly the plug-in with the fixed
URI, an instrument named Zentraphine with the state interface, sixteen audio
outputs (eight stereo buses, every bus but the first optional to connect), no
audio input, and an event input that takes MIDI.

usage: check_lv2_bundle.py BUNDLE.lv2 URI
environment: LV2_SYSTEM_PATH   folders with the LV2 vocabulary (/usr/lib/lv2)
             LV2LS, LV2INFO    the tools (lv2ls, lv2info on the PATH)
Prints one line per check and exits 1 when one fails."""

import os
import re
import subprocess
import sys
import tempfile

LV2 = "http://lv2plug.in/ns/lv2core#"
ATOM = "http://lv2plug.in/ns/ext/atom#"
REQUIRED_FEATURES_HOSTS_GIVE = {
    "http://lv2plug.in/ns/ext/urid#map",
    "http://lv2plug.in/ns/ext/options#options",
    "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength",
}
NUM_OUTPUTS = 16


def run(tool, arguments, lv2_path):
    environment = dict(os.environ, LV2_PATH=lv2_path)
    result = subprocess.run([tool] + arguments, env=environment, capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError("%s %s failed (%d): %s" % (tool, " ".join(arguments), result.returncode, result.stderr))
    return result.stdout


def parse_info(text):
    """lv2info's report: the plug-in's fields (name -> values) and its ports (index -> fields)."""
    fields, ports = {}, {}
    current, key = fields, None
    for line in text.splitlines():
        port = re.match(r"^\tPort (\d+):$", line)
        if port:
            current = ports.setdefault(int(port.group(1)), {})
            key = None
            continue
        entry = re.match(r"^\t{1,2}([A-Z][A-Za-z ]*):\s*(.*)$", line)
        if entry and (current is fields) == (not line.startswith("\t\t")):
            key = entry.group(1)
            current.setdefault(key, [])
            if entry.group(2):
                current[key].append(entry.group(2).strip())
        elif key is not None and line.strip():
            current[key].append(line.strip())
    return fields, ports


def port_blocks(description):
    """The port nodes of lv2info's Turtle description, as text, one per port."""
    body = description[description.find("lv2:port"):]
    return [block for block in re.split(r"\]\s*,\s*\[", body) if "lv2:symbol" in block]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    bundle, uri = os.path.abspath(sys.argv[1]), sys.argv[2]
    system_path = os.environ.get("LV2_SYSTEM_PATH", "/usr/lib/lv2")
    lv2ls = os.environ.get("LV2LS", "lv2ls")
    lv2info = os.environ.get("LV2INFO", "lv2info")
    failures = []

    def check(condition, what):
        print("check_lv2_bundle: %s: %s" % ("ok" if condition else "FAIL", what))
        if not condition:
            failures.append(what)

    # The bundle's folder alone: it holds this one plug-in, by its fixed URI.
    listed = run(lv2ls, [], os.path.dirname(bundle)).split()
    check(listed == [uri], "the bundle holds exactly %s (lv2ls lists %s)" % (uri, listed))

    # With the LV2 vocabulary on the path, lilv names classes and reads everything.
    lv2_path = os.path.dirname(bundle) + ":" + system_path
    fields, ports = parse_info(run(lv2info, [uri], lv2_path))
    check(fields.get("Name") == ["Zentraphine"], "named Zentraphine (%s)" % fields.get("Name"))
    check(fields.get("Class") == ["Instrument Plugin"], "an instrument (%s)" % fields.get("Class"))
    check(fields.get("Bundle") == ["file://%s/" % bundle], "found in its bundle (%s)" % fields.get("Bundle"))
    check("http://lv2plug.in/ns/ext/state#interface" in fields.get("Extension Data", []),
          "its state goes through the state interface (%s)" % fields.get("Extension Data"))
    required = set(fields.get("Required Features", []))
    check(required <= REQUIRED_FEATURES_HOSTS_GIVE,
          "it requires only URID map, options and bounded block length (%s)" % sorted(required))

    audio = {index: port for index, port in ports.items() if LV2 + "AudioPort" in port.get("Type", [])}
    outputs = sorted(index for index, port in audio.items() if LV2 + "OutputPort" in port["Type"])
    check(len(audio) == NUM_OUTPUTS and outputs == list(range(NUM_OUTPUTS)),
          "%d audio ports, all outputs, at indices 0-%d (%d audio ports, outputs at %s)"
          % (NUM_OUTPUTS, NUM_OUTPUTS - 1, len(audio), outputs))
    for index in outputs:
        port = audio[index]
        optional = LV2 + "connectionOptional" in port.get("Properties", [])
        wanted_group = "%s:output_group_%d" % (uri, index // 2 + 1)
        check(port.get("Symbol") == ["audio_out_%d" % (index + 1)] and port.get("Group") == [wanted_group]
              and optional == (index >= 2),
              "output %d: audio_out_%d of bus %d, %s (%s, %s, %s)"
              % (index, index + 1, index // 2 + 1, "optional" if index >= 2 else "always connected",
                 port.get("Symbol"), port.get("Group"), "optional" if optional else "required"))

    # Which events a port takes is in the plug-in's description, not the report.
    with tempfile.TemporaryDirectory() as folder:
        description_file = os.path.join(folder, "description.ttl")
        run(lv2info, ["-p", description_file, uri], lv2_path)
        with open(description_file, encoding="utf-8") as stream:
            blocks = port_blocks(stream.read())
    midi_inputs = [block for block in blocks
                   if "<%sAtomPort>" % ATOM in block and "lv2:InputPort" in block
                   and "<http://lv2plug.in/ns/ext/midi#MidiEvent>" in block
                   and "<%sbufferType> <%sSequence>" % (ATOM, ATOM) in block]
    check(len(midi_inputs) == 1 and 'lv2:symbol "in"' in midi_inputs[0],
          "one event input, \"in\", takes MIDI (%d found)" % len(midi_inputs))

    print("check_lv2_bundle: %s" % ("passed" if not failures else "%d checks FAILED" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, RuntimeError, subprocess.SubprocessError) as error:
        print("check_lv2_bundle: FAIL: %s" % error)
        sys.exit(1)
