#!/usr/bin/python3
"""Prints each marker of a MIDI file's first track as mido reads it: absolute tick, text."""
import sys

import mido

tick = 0
for message in mido.MidiFile(sys.argv[1]).tracks[0]:
    tick += message.time
    if message.type == "marker":
        print(tick, message.text)
