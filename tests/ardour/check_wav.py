#!/usr/bin/env python3
"""Checks a WAV file that a DAW exported: its format, its length, and that
every sample is finite and, when asked, silent. Standard library only: the
RIFF chunks are read here because the wave module reads no float data.

usage: check_wav.py FILE --rate HZ --channels N --min-seconds S
                    [--silent | --audible | --bus-per-step B1,B2,...] [--same-samples-as FILE]
--bus-per-step: the file holds stereo buses side by side (channels 2b and
2b + 1 are bus b), and step k of the test's note pattern (a note every
--step seconds) must sound on bus Bk only: inside the step's window
(--window FROM:TO seconds after the step starts, away from its note-on and
note-off) that bus has a nonzero sample and every other channel is exactly 0.
A bus no step names must be silent from start to end.
--same-samples-as: another WAV file with the same format whose sample data
must be the same, byte for byte.
Prints one summary line (and one per failure); exits 1 when a check fails."""

import argparse
import math
import struct
import sys

FORMAT_PCM = 1
FORMAT_FLOAT = 3
FORMAT_EXTENSIBLE = 0xFFFE


def read_chunks(data):
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file")
    chunks = {}
    position = 12
    while position + 8 <= len(data):
        chunk_id = data[position:position + 4]
        size = struct.unpack_from("<I", data, position + 4)[0]
        body = data[position + 8:position + 8 + size]
        chunks.setdefault(chunk_id, body)
        position += 8 + size + (size & 1)
    return chunks


def decode_format(fmt):
    tag, channels, rate, _, block_align, bits = struct.unpack_from("<HHIIHH", fmt, 0)
    if tag == FORMAT_EXTENSIBLE and len(fmt) >= 26:
        tag = struct.unpack_from("<H", fmt, 24)[0]   # first two bytes of the sub-format GUID
    return tag, channels, rate, block_align, bits


def decode_samples(body, tag, bits):
    if tag == FORMAT_FLOAT and bits in (32, 64):
        code = "f" if bits == 32 else "d"
        count = len(body) // (bits // 8)
        return struct.unpack("<%d%s" % (count, code), body[:count * bits // 8])
    if tag == FORMAT_PCM and bits in (16, 32):
        code = "h" if bits == 16 else "i"
        scale = float(1 << (bits - 1))
        count = len(body) // (bits // 8)
        return [value / scale for value in struct.unpack("<%d%s" % (count, code), body[:count * bits // 8])]
    if tag == FORMAT_PCM and bits == 24:
        return [int.from_bytes(body[i:i + 3], "little", signed=True) / 8388608.0
                for i in range(0, len(body) - 2, 3)]
    raise ValueError("unsupported sample format: tag %d, %d bits" % (tag, bits))


def check_routing(samples, channels, rate, bus_per_step, step, window):
    """Failures of the routing check: step k sounds on bus_per_step[k] alone."""
    failures = []
    frames = len(samples) // channels

    def channel_peak(channel, start, end):
        return max((abs(samples[frame * channels + channel]) for frame in range(start, end)), default=0.0)

    for k, bus in enumerate(bus_per_step):
        start = int(round((k * step + window[0]) * rate))
        end = min(frames, int(round((k * step + window[1]) * rate)))
        if 2 * bus + 1 >= channels or start >= end:
            failures.append("step %d: bus %d or its window is outside the file" % (k, bus))
            continue
        for channel in range(channels):
            peak = channel_peak(channel, start, end)
            if channel // 2 == bus and peak == 0.0:
                failures.append("step %d: bus %d is silent on channel %d" % (k, bus, channel + 1))
            elif channel // 2 != bus and peak != 0.0:
                failures.append("step %d (bus %d): channel %d sounds (peak %g)" % (k, bus, channel + 1, peak))
    for channel in range(channels):
        if channel // 2 not in bus_per_step and channel_peak(channel, 0, frames) != 0.0:
            failures.append("channel %d of bus %d, which no step uses, sounds" % (channel + 1, channel // 2))
    if not failures:
        print("check_wav: every step sounds on its bus alone (%s)" % ",".join(str(bus) for bus in bus_per_step))
    return failures


def compare_samples(data, fmt, other_file):
    """Failures of the comparison with another file's format and sample bytes."""
    with open(other_file, "rb") as stream:
        other = read_chunks(stream.read())
    if b"fmt " not in other or b"data" not in other:
        return ["%s has no fmt or data chunk" % other_file]
    if decode_format(other[b"fmt "]) != fmt:
        return ["the format differs from %s's" % other_file]
    if other[b"data"] == data:
        print("check_wav: the samples are those of %s" % other_file)
        return []
    tag, _, _, _, bits = fmt
    mine, theirs = decode_samples(data, tag, bits), decode_samples(other[b"data"], tag, bits)
    differing = sum(1 for a, b in zip(mine, theirs) if a != b) + abs(len(mine) - len(theirs))
    largest = max((abs(a - b) for a, b in zip(mine, theirs)), default=0.0)
    return ["%d of %d samples differ from %s's (largest difference %g)" % (differing, len(theirs), other_file, largest)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--rate", type=int, required=True)
    parser.add_argument("--channels", type=int, required=True)
    parser.add_argument("--min-seconds", type=float, required=True)
    loudness = parser.add_mutually_exclusive_group()
    loudness.add_argument("--silent", action="store_true", help="every sample must be exactly 0")
    loudness.add_argument("--audible", action="store_true", help="some sample must be nonzero")
    loudness.add_argument("--bus-per-step", help="comma-separated bus of each step of the note pattern")
    parser.add_argument("--step", type=float, default=0.25, help="seconds from one note of the pattern to the next")
    parser.add_argument("--window", default="0.02:0.18", help="FROM:TO seconds into each step that are checked")
    parser.add_argument("--same-samples-as", help="a WAV file whose format and sample bytes this one must have")
    args = parser.parse_args()

    try:
        with open(args.file, "rb") as stream:
            chunks = read_chunks(stream.read())
        if b"fmt " not in chunks or b"data" not in chunks:
            raise ValueError("no fmt or data chunk")
        tag, channels, rate, block_align, bits = decode_format(chunks[b"fmt "])
        samples = decode_samples(chunks[b"data"], tag, bits)
    except (OSError, ValueError, struct.error) as error:
        print("check_wav: %s: %s" % (args.file, error))
        return 1

    frames = len(samples) // channels if channels else 0
    non_finite = sum(1 for value in samples if not math.isfinite(value))
    peak = max((abs(value) for value in samples if math.isfinite(value)), default=0.0)
    print("check_wav: %s: tag %d, %d bits, %d Hz, %d channels, %d frames (%.3f s), peak %.6g, %d non-finite"
          % (args.file, tag, bits, rate, channels, frames, frames / rate if rate else 0.0, peak, non_finite))

    failures = []
    if rate != args.rate:
        failures.append("rate %d, expected %d" % (rate, args.rate))
    if channels != args.channels:
        failures.append("%d channels, expected %d" % (channels, args.channels))
    if block_align != channels * bits // 8:
        failures.append("block alignment %d does not match the format" % block_align)
    if rate and frames < args.min_seconds * rate:
        failures.append("%d frames, expected at least %.0f" % (frames, args.min_seconds * rate))
    if non_finite:
        failures.append("%d samples are not finite" % non_finite)
    if args.silent and peak != 0.0:
        failures.append("not silent: peak %g" % peak)
    if args.audible and peak == 0.0:
        failures.append("silent")

    if args.bus_per_step is not None and not failures:
        failures += check_routing(samples, channels, rate, [int(bus) for bus in args.bus_per_step.split(",")],
                                  args.step, [float(value) for value in args.window.split(":")])

    if args.same_samples_as is not None and not failures:
        try:
            failures += compare_samples(chunks[b"data"], decode_format(chunks[b"fmt "]), args.same_samples_as)
        except (OSError, ValueError, struct.error) as error:
            failures.append("%s: %s" % (args.same_samples_as, error))

    for failure in failures:
        print("check_wav: FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
