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


def fmt_extensible(sub_format, channels, rate, bits):
    align = channels * (bits // 8)
    guid = struct.pack("<H", sub_format) + bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    body = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * align, align, bits, 22, bits, 3) + guid
    return chunk(b"fmt ", body)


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
    "pcm24_stereo_loop_to_end.wav": riff(fmt(1, 2, 48000, 24), smpl(1, 2), chunk(b"data", bytes(range(18)))),
    "pcm32.wav": riff(fmt(1, 2, 44100, 32), chunk(b"data", bytes(range(16)))),
    "float.wav": riff(fmt(3, 1, 44100, 32), chunk(b"data", bytes(8))),
    "float_values.wav": riff(fmt(3, 2, 44100, 32), chunk(b"data", struct.pack("<6f", -1.0, 0.5, 1.5, -2.0, 1e-10, float("nan")))),
    "extensible_pcm24.wav": riff(fmt_extensible(1, 2, 48000, 24), chunk(b"data", bytes(range(12)))),
    "extensible_float.wav": riff(fmt_extensible(3, 1, 48000, 32), chunk(b"data", struct.pack("<2f", 0.25, -0.75))),
    "six_channels.wav": riff(fmt(1, 6, 48000, 16), chunk(b"data", bytes(24))),
    "data_lies.wav": riff(fmt(1, 1, 44100, 16), chunk(b"data", pcm16(5, 6), declared=0xFFFFFFFF)),
    "short_fmt.wav": riff(chunk(b"fmt ", bytes(14)), chunk(b"data", bytes(4))),
    "truncated.wav": riff(fmt(1, 2, 44100, 16), smpl(0, 4))[:60],
}

OUT.mkdir(parents=True, exist_ok=True)
for name, data in SEEDS.items():
    (OUT / name).write_bytes(data)
