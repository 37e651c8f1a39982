#!/usr/bin/python3
"""Prints each note-on of a MIDI file as mido reads it: track, absolute tick, channel, note, velocity."""
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
print("format", midi.type, "ticks", midi.ticks_per_beat)
for number, track in enumerate(midi.tracks):
    tick = 0
    for message in track:
        tick += message.time
        if message.type == "note_on":
            print(number, tick, message.channel, message.note, message.velocity)
