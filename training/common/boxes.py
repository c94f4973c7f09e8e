"""The margin that the detector's grown boxes leave around a line's ink.

The detector is trained so that the engine's grown box of a line is its ink box plus
box_margin(h) on every side (h: ink height in px); the recogniser is trained on crops
cut with the same margin. A pixel or two beyond the ink keeps thin first and last glyphs
and descenders whole without loosening the box much: against the tight ink box a
lone 7x12 px digit still overlaps by about half.
"""


def box_margin(ink_height):
    return 1.0 + 0.06 * ink_height
