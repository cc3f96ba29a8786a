#!/usr/bin/env python3
"""Pixel checks on a screenshot of the confirm window, for the window tests
on Linux and under Wine. Reads the picture through ImageMagick's convert.

  pixels.py SHOT glyphs X Y W H TEXT
      The inner area of an edit box (frame excluded) shows TEXT whole: one
      run of ink columns for each character that is not a blank, and every
      character that occurs twice drawn twice alike. A glyph that the box
      cuts off at either side is narrower than its twin, and a cut text has
      too few runs. Ink is what differs from the area's commonest colour
      (the box's, or a selection's highlight) at least half as much as the
      text does.
  pixels.py SHOT frame-top X Y W H
      The top two rows of a sunken box keep their frame: row Y has the colour
      of the box's outer left column, row Y+1 that of its inner left column,
      from X+2 to X+W-3.
  pixels.py SHOT clear-column X Y H R G B
      Column X, rows Y to Y+H-1, holds the colour R G B only: nothing is
      drawn there (no caption runs into its neighbour).
  pixels.py SHOT same X Y PICTURE
      The area at X, Y of PICTURE's size is PICTURE pixel for pixel.

Several checks may follow one SHOT, separated by "--". Coordinates are those
of SHOT. Exits 0 when every check holds, 1 when one does not (each failure's
reason on standard output), 2 on a usage error.
"""
import subprocess
import sys


class Picture:
    def __init__(self, path):
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                              check=True, capture_output=True).stdout
        fields = []
        at = 0
        while len(fields) < 4:  # P6, width, height, maximum
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            fields.append(data[start:at])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError(f"{path}: not an 8-bit picture")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel {x},{y} outside {self.width}x{self.height}")
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])


def distance(a, b):
    return sum(abs(p - q) for p, q in zip(a, b))


def glyphs(shot, x, y, w, h, text):
    area = [[shot.at(x + i, y + j) for i in range(w)] for j in range(h)]
    # Rows of one colour hold no part of a glyph (the box's colour above and
    # below a selected text's highlight).
    area = [row for row in area if any(p != row[0] for p in row)]
    h = len(area)
    counts = {}
    for row in area:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    background = max(counts, key=counts.get)
    darkest = max(distance(p, background) for p in counts)
    if darkest == 0:
        return f"no text at all in {w}x{h}+{x}+{y}"
    # Ink: at least half as far from the background as the text colour is;
    # the faint edge pixels of smoothed glyphs do not count.
    ink = [[distance(p, background) * 2 >= darkest for p in row] for row in area]
    columns = [any(ink[j][i] for j in range(h)) for i in range(w)]
    runs = []
    i = 0
    while i < w:
        if columns[i]:
            start = i
            while i < w and columns[i]:
                i += 1
            runs.append((start, i))
        else:
            i += 1
    shown = [c for c in text if c != " "]
    if len(runs) != len(shown):
        return (f"{len(runs)} runs of ink for {len(shown)} characters of '{text}' "
                f"(columns {[(x + a, x + b - 1) for a, b in runs]})")

    def shape(run):
        a, b = run
        rows = [tuple(ink[j][a:b]) for j in range(h)]
        while rows and not any(rows[0]):
            rows.pop(0)
        while rows and not any(rows[-1]):
            rows.pop()
        return rows

    first = {}
    for c, run in zip(shown, runs):
        if c in first:
            if shape(run) != shape(first[c]):
                return (f"'{c}' at columns {x + run[0]}-{x + run[1] - 1} differs from "
                        f"'{c}' at {x + first[c][0]}-{x + first[c][1] - 1}: cut off")
        else:
            first[c] = run
    return None


def frame_top(shot, x, y, w, h):
    for row, column in ((y, x), (y + 1, x + 1)):
        want = shot.at(column, y + h // 2)
        for i in range(x + 2, x + w - 2):
            got = shot.at(i, row)
            if got != want:
                return f"row {row} at column {i} is {got}, the frame's colour is {want}"
    return None


def clear_column(shot, x, y, h, colour):
    for j in range(y, y + h):
        got = shot.at(x, j)
        if got != colour:
            return f"column {x} at row {j} is {got}, not {colour}"
    return None


def same(shot, x, y, path):
    picture = Picture(path)
    for j in range(picture.height):
        for i in range(picture.width):
            if shot.at(x + i, y + j) != picture.at(i, j):
                return (f"pixel {x + i},{y + j} is {shot.at(x + i, y + j)}, "
                        f"the picture has {picture.at(i, j)} at {i},{j}")
    return None


def run(shot, check, args):
    numbers = lambda n: [int(a) for a in args[:n]]
    try:
        if check == "glyphs" and len(args) == 5:
            return glyphs(shot, *numbers(4), args[4])
        if check == "frame-top" and len(args) == 4:
            return frame_top(shot, *numbers(4))
        if check == "clear-column" and len(args) == 6:
            x, y, h, r, g, b = numbers(6)
            return clear_column(shot, x, y, h, (r, g, b))
        if check == "same" and len(args) == 3:
            return same(shot, *numbers(2), args[2])
    except IndexError as e:
        return str(e)
    raise ValueError(f"unknown check: {check} {' '.join(args)}")


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    shot = Picture(argv[1])
    # One or more checks, separated by "--".
    checks, current = [], []
    for a in argv[2:]:
        if a == "--":
            checks.append(current)
            current = []
        else:
            current.append(a)
    checks.append(current)
    failed = False
    for check in checks:
        try:
            problem = run(shot, check[0], check[1:])
        except (ValueError, IndexError) as e:
            print(f"pixels.py: {e}")
            return 2
        if problem:
            print(f"  {' '.join(check[:5])}: {problem}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
