#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_wav_reader: a few tiny valid WAV files and a
few broken ones. Run from anywhere; the files land in corpus/fuzz_wav_reader/."""

import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent / "corpus" / "fuzz_wav_reader"


def chunk(cid, body, declared=None):
    length = len(body) if declared is None else declared
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack("<I", length) + body + pad


def fmt(tag, channels, rate, bits):
    align = channels * (bits // 8)
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits))


def smpl(start, end, loops=1):
    header = struct.pack("<9I", 0, 0, 22675, 60, 0, 0, 0, loops, 0)
    record = struct.pack("<6I", 0, 0, start, end, 0, 0)
    return chunk(b"smpl", header + record)


def riff(*chunks, form=b"WAVE"):
    body = form + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcm16(*samples):
    return struct.pack("<%dh" % len(samples), *samples)


SEEDS = {
    "mono16.wav": riff(fmt(1, 1, 44100, 16), chunk(b"data", pcm16(0, 32767, -32768, 1))),
    "stereo16_loop.wav": riff(fmt(1, 2, 48000, 16), smpl(1, 3), chunk(b"data", pcm16(1, -1, 2, -2, 3, -3, 4, -4))),
    "mono8_list.wav": riff(fmt(1, 1, 22050, 8), chunk(b"LIST", b"INFOx"), chunk(b"data", bytes([0, 128, 255]))),
    "stereo8_smpl_after.wav": riff(fmt(1, 2, 8000, 8), chunk(b"data", bytes([0, 255, 128, 64])), smpl(0, 2)),
    "pcm24.wav": riff(fmt(1, 1, 44100, 24), chunk(b"data", bytes(range(9)))),
    "float.wav": riff(fmt(3, 1, 44100, 32), chunk(b"data", bytes(8))),
    "data_lies.wav": riff(fmt(1, 1, 44100, 16), chunk(b"data", pcm16(5, 6), declared=0xFFFFFFFF)),
    "short_fmt.wav": riff(chunk(b"fmt ", bytes(14)), chunk(b"data", bytes(4))),
    "truncated.wav": riff(fmt(1, 2, 44100, 16), smpl(0, 4))[:60],
}

OUT.mkdir(parents=True, exist_ok=True)
for name, data in SEEDS.items():
    (OUT / name).write_bytes(data)
