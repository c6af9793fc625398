#!/usr/bin/env python3
"""Writes a General MIDI song for the SoundFont render figures: a standard MIDI
file (format 1) of SECONDS seconds at 120 beats per minute on eight channels:
piano chords (program 0), a bass line (33), strings (48), a lead (80), a pad
(89), guitar (24), organ (16) and drums on channel 10 (kick, snare, hats).

    make_gm_song.py OUT.mid [SECONDS]
"""
import struct
import sys

TICKS = 480  # per beat


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track(events):
    """events: (tick, bytes) pairs; returns an MTrk chunk."""
    body = b""
    now = 0
    for tick, data in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
        body += variable_length(tick - now) + data
        now = tick
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def notes(channel, pitches_at, length_ticks, velocity, beats, step=1.0):
    events = []
    beat = 0.0
    while beat < beats:
        for pitch in pitches_at(beat):
            start = int(beat * TICKS)
            events.append((start, bytes([0x90 | channel, pitch, velocity])))
            events.append((start + length_ticks, bytes([0x80 | channel, pitch, 0])))
        beat += step
    return events


def main():
    out = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    beats = int(seconds * 2)  # 120 bpm
    chords = [[48, 52, 55, 60], [45, 48, 52, 57], [41, 45, 48, 53], [43, 47, 50, 55]]
    chord = lambda beat: chords[int(beat // 4) % 4]

    tempo = [(0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))]
    parts = []
    for channel, program in ((0, 0), (1, 33), (2, 48), (3, 80), (4, 89), (5, 24), (6, 16)):
        parts.append([(0, bytes([0xC0 | channel, program]))])
    parts[0] += notes(0, lambda b: chord(b), TICKS // 2, 90, beats)
    parts[1] += notes(1, lambda b: [chord(b)[0] - 12], TICKS // 2, 100, beats, 0.5)
    parts[2] += notes(2, lambda b: chord(b)[1:], TICKS * 4, 70, beats, 4.0)
    parts[3] += notes(3, lambda b: [72 + (int(b * 2) * 5) % 12], TICKS // 4, 95, beats, 0.5)
    parts[4] += notes(4, lambda b: chord(b), TICKS * 8, 60, beats, 8.0)
    parts[5] += notes(5, lambda b: chord(b)[1:3], TICKS // 4, 80, beats, 0.25)
    parts[6] += notes(6, lambda b: chord(b)[:2], TICKS * 2, 65, beats, 2.0)
    drums = [(0, bytes([0xC9, 0]))]
    drums += notes(9, lambda b: [36], TICKS // 4, 110, beats, 1.0)
    drums += notes(9, lambda b: [38], TICKS // 4, 100, beats, 2.0)
    drums += notes(9, lambda b: [42], TICKS // 8, 80, beats, 0.25)

    tracks = [track(tempo)] + [track(p) for p in parts] + [track(drums)]
    with open(out, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS))
        for t in tracks:
            f.write(t)


if __name__ == "__main__":
    main()
