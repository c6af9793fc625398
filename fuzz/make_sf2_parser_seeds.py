#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_sf2_parser: a few tiny SoundFont 2 banks
(global zones on both levels, a stereo pair, 24-bit data, offsets and loops)
and a few broken ones. Run from anywhere; the files land in corpus/fuzz_sf2_parser/."""

import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent / "corpus" / "fuzz_sf2_parser"

KEY_RANGE, VEL_RANGE, INSTRUMENT, SAMPLE_ID = 43, 44, 41, 53
PAN, ATTENUATION, COARSE, SAMPLE_MODES, START_COARSE, END_LOOP = 17, 48, 51, 54, 4, 3


def chunk(cid, body, declared=None):
    length = len(body) if declared is None else declared
    return cid + struct.pack("<I", length) + body + (b"\0" if len(body) % 2 else b"")


def riff_list(kind, body):
    return chunk(b"LIST", kind + body)


def name20(text):
    return text.encode()[:20].ljust(20, b"\0")


def rng(gen, low, high):
    return (gen, low | (high << 8))


def val(gen, amount):
    return (gen, amount & 0xFFFF)


def zone_tables(zones):
    bags, gens, mods = b"", b"", b""
    gen_count = mod_count = 0
    for generators, modulators in zones:
        bags += struct.pack("<HH", gen_count, mod_count)
        for g, a in generators:
            gens += struct.pack("<HH", g, a)
            gen_count += 1
        for _ in range(modulators):
            mods += struct.pack("<HHhHH", 0x0502, ATTENUATION, 960, 0, 0)
            mod_count += 1
    bags += struct.pack("<HH", gen_count, mod_count)
    return bags, mods + bytes(10), gens + bytes(4)


def bank(presets, instruments, samples, version=(2, 4), low_bytes=False):
    points, low, headers, at = b"", b"", b"", 0
    for name, data, loop, rate, pitch, link, kind in samples:
        points += struct.pack("<%dh" % len(data), *data) + bytes(92)
        low += bytes(len(data) + 46)
        headers += name20(name) + struct.pack("<5IBbHH", at, at + len(data), at + loop[0], at + loop[1], rate, pitch, 0, link, kind)
        at += len(data) + 46
    headers += name20("EOS") + bytes(26)

    phdr, pzones = b"", []
    for name, program, bank_number, zones in presets:
        phdr += name20(name) + struct.pack("<HHH3I", program, bank_number, len(pzones), 0, 0, 0)
        pzones += zones
    phdr += name20("EOP") + struct.pack("<HHH3I", 0, 0, len(pzones), 0, 0, 0)
    inst, izones = b"", []
    for name, zones in instruments:
        inst += name20(name) + struct.pack("<H", len(izones))
        izones += zones
    inst += name20("EOI") + struct.pack("<H", len(izones))
    pbag, pmod, pgen = zone_tables(pzones)
    ibag, imod, igen = zone_tables(izones)

    info = chunk(b"ifil", struct.pack("<HH", *version)) + chunk(b"isng", b"EMU8000\0") + chunk(b"INAM", b"Seed\0")
    sdta = chunk(b"smpl", points) + (chunk(b"sm24", low) if low_bytes else b"")
    pdta = b"".join(chunk(cid, body) for cid, body in [
        (b"phdr", phdr), (b"pbag", pbag), (b"pmod", pmod), (b"pgen", pgen), (b"inst", inst),
        (b"ibag", ibag), (b"imod", imod), (b"igen", igen), (b"shdr", headers)])
    return chunk(b"RIFF", b"sfbk" + riff_list(b"INFO", info) + riff_list(b"sdta", sdta) + riff_list(b"pdta", pdta))


def tone(n):
    return [((i * 37) % 200 - 100) * 100 for i in range(n)]


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    mono = [("Tone", tone(64), (8, 56), 22050, 60, 0, 1)]
    stereo = [("L", tone(48), (4, 40), 44100, 64, 1, 4), ("R", tone(48), (4, 40), 44100, 64, 0, 2)]
    layered_instrument = [("Layered", [
        ([rng(KEY_RANGE, 0, 100), val(ATTENUATION, 100), val(SAMPLE_MODES, 1)], 2),
        ([rng(KEY_RANGE, 40, 80), val(PAN, 100), val(SAMPLE_ID, 0)], 0),
        ([val(COARSE, 2), val(START_COARSE, 1), val(END_LOOP, 9), val(SAMPLE_ID, 0)], 1)])]
    layered_preset = [("Layered", 5, 1, [
        ([val(ATTENUATION, 50), val(COARSE, 1), val(SAMPLE_MODES, 3)], 1),
        ([rng(KEY_RANGE, 60, 127), rng(VEL_RANGE, 10, 100), val(INSTRUMENT, 0)], 0)])]
    seeds = {
        "layered.sf2": bank(layered_preset, layered_instrument, mono),
        "stereo24.sf2": bank([("Stereo", 0, 0, [([val(INSTRUMENT, 0)], 0)])],
                             [("Pair", [([val(PAN, -500), val(SAMPLE_ID, 0)], 0), ([val(PAN, 500), val(SAMPLE_ID, 1)], 0)])],
                             stereo, low_bytes=True),
        "drums.sf2": bank([("Kit", 0, 128, [([rng(KEY_RANGE, 36, 38), val(INSTRUMENT, 0)], 0)])],
                          [("Kit", [([rng(KEY_RANGE, 36, 36), val(SAMPLE_ID, 0)], 0), ([rng(KEY_RANGE, 38, 38), val(SAMPLE_ID, 0)], 0)])],
                          mono, version=(2, 1)),
    }
    good = seeds["layered.sf2"]
    seeds["truncated.sf2"] = good[: len(good) * 2 // 3]
    seeds["bad_index.sf2"] = bank([("Bad", 0, 0, [([val(INSTRUMENT, 7)], 0)])], layered_instrument, mono)
    seeds["lying_size.sf2"] = good[:4] + struct.pack("<I", 0x7FFFFFF0) + good[8:]
    for name, data in seeds.items():
        (OUT / name).write_bytes(data)


if __name__ == "__main__":
    main()
