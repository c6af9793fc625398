#!/usr/bin/env python3
"""The held-note job of held_notes_job, written for the peer synthesiser.

    make_peer_job.py <dir> <voices> <off|on|mod> <seconds>...

Writes <dir>/held-<voices>-<shape>.sf2: one preset whose instrument holds voices / 64
zones over the whole keyboard, each playing its own copy of the same generated
sound (one second of a 16-bit mono 220 Hz sine at 48 kHz, looped between
frames 1000 and 47000, root key 60) with the filter as the job sets it: off (the format's
default cutoff), a low-pass at 4 kHz, or that low-pass with the modulation
LFO on its cutoff and the vibrato LFO on the pitch. And for every length
<dir>/held-<seconds>.mid: 64 notes from 36 up, struck at once and released at
the end of the song. Nothing but the standard library; no sample files.
"""

import math
import struct
import sys

RATE = 48000
FRAMES = RATE
LOOP_START, LOOP_END = 1000, 47000
LOWEST_NOTE, NUM_NOTES = 36, 64
TICKS_PER_QUARTER = 480          # at the default 120 BPM: 960 ticks a second

# Generator numbers of the sound-font format.
MOD_LFO_TO_PITCH, VIB_LFO_TO_PITCH = 5, 6
INITIAL_FILTER_FC, MOD_LFO_TO_FILTER_FC = 8, 10
FREQ_MOD_LFO, FREQ_VIB_LFO = 22, 24
INSTRUMENT, KEY_RANGE, SAMPLE_ID, SAMPLE_MODES = 41, 43, 53, 54


def chunk(tag, body):
    pad = b"\0" if len(body) % 2 else b""
    return tag + struct.pack("<I", len(body)) + body + pad


def listchunk(kind, *chunks):
    return chunk(b"LIST", kind + b"".join(chunks))


def name20(text):
    return text.encode("ascii")[:19].ljust(20, b"\0")


def cents_of(hz):
    """Absolute cents: 8.176 Hz is 0."""
    return round(1200.0 * math.log2(hz / 8.176))


def generators(shape):
    gens = []
    if shape in ("on", "mod"):
        gens.append((INITIAL_FILTER_FC, cents_of(4000.0)))
    if shape == "mod":
        gens += [(FREQ_VIB_LFO, cents_of(5.0)), (VIB_LFO_TO_PITCH, 20),
                 (FREQ_MOD_LFO, cents_of(0.7)), (MOD_LFO_TO_FILTER_FC, 1200)]
    gens.append((SAMPLE_MODES, 1))
    return gens


def gen_records(pairs):
    out = b""
    for oper, amount in pairs:
        if oper == KEY_RANGE:
            out += struct.pack("<HBB", oper, amount[0], amount[1])
        else:
            out += struct.pack("<Hh", oper, amount)
    return out


def sound_font(zones, shape):
    # Every zone its own copy of the sound, as every zone of ours holds its own
    # wave: both read the same amount of sample memory.
    sine = b"".join(struct.pack("<h", round(12000.0 * math.sin(2.0 * math.pi * 220.0 * i / RATE)))
                    for i in range(FRAMES)) + b"\0\0" * 46
    stride = FRAMES + 46
    samples = sine * zones

    def zone_gens(z):
        return [(KEY_RANGE, (0, 127))] + generators(shape) + [(SAMPLE_ID, z)]

    per_zone = len(zone_gens(0))
    igen = b"".join(gen_records(zone_gens(z)) for z in range(zones)) + gen_records([(0, 0)])
    ibag = b"".join(struct.pack("<HH", z * per_zone, 0) for z in range(zones + 1))
    inst = name20("held") + struct.pack("<H", 0) + name20("EOI") + struct.pack("<H", zones)
    pgen = gen_records([(KEY_RANGE, (0, 127)), (INSTRUMENT, 0), (0, 0)])
    pbag = struct.pack("<HH", 0, 0) + struct.pack("<HH", 2, 0)
    phdr = (name20("held") + struct.pack("<HHHIII", 0, 0, 0, 0, 0, 0)
            + name20("EOP") + struct.pack("<HHHIII", 0, 0, 1, 0, 0, 0))
    shdr = (b"".join(name20(f"sine{z}") + struct.pack("<IIIIIBbHH", z * stride, z * stride + FRAMES, z * stride + LOOP_START,
                                                       z * stride + LOOP_END, RATE, 60, 0, 0, 1)
                     for z in range(zones))
            + name20("EOS") + bytes(26))
    no_mods = bytes(10)

    info = listchunk(b"INFO", chunk(b"ifil", struct.pack("<HH", 2, 1)),
                     chunk(b"isng", b"EMU8000\0"), chunk(b"INAM", b"held\0\0"))
    sdta = listchunk(b"sdta", chunk(b"smpl", samples))
    pdta = listchunk(b"pdta", chunk(b"phdr", phdr), chunk(b"pbag", pbag), chunk(b"pmod", no_mods),
                     chunk(b"pgen", pgen), chunk(b"inst", inst), chunk(b"ibag", ibag),
                     chunk(b"imod", no_mods), chunk(b"igen", igen), chunk(b"shdr", shdr))
    return chunk(b"RIFF", b"sfbk" + info + sdta + pdta)


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def held_song(seconds):
    end = round(seconds * 2 * TICKS_PER_QUARTER)
    events = b"".join(varlen(0) + bytes([0x90, n, 127]) for n in range(LOWEST_NOTE, LOWEST_NOTE + NUM_NOTES))
    events += b"".join(varlen(end if i == 0 else 0) + bytes([0x80, LOWEST_NOTE + i, 0]) for i in range(NUM_NOTES))
    events += varlen(0) + b"\xff\x2f\x00"
    header = chunk_be(b"MThd", struct.pack(">HHH", 0, 1, TICKS_PER_QUARTER))
    return header + chunk_be(b"MTrk", events)


def chunk_be(tag, body):
    return tag + struct.pack(">I", len(body)) + body


def main(argv):
    if len(argv) < 5 or argv[3] not in ("off", "on", "mod") or int(argv[2]) % NUM_NOTES:
        sys.exit(__doc__)
    folder, voices, shape = argv[1], int(argv[2]), argv[3]
    with open(f"{folder}/held-{voices}-{shape}.sf2", "wb") as out:
        out.write(sound_font(voices // NUM_NOTES, shape))
    for seconds in argv[4:]:
        with open(f"{folder}/held-{seconds}.mid", "wb") as out:
            out.write(held_song(float(seconds)))


if __name__ == "__main__":
    main(sys.argv)
