#!/usr/bin/env python3
"""Generates processor/presets/FactoryPresetData.cpp, the rows of the factory preset table.

Usage: gen_factory_presets.py <markdown document> [<output .cpp>]

The markdown document holds the preset table under the header row
"| # | category | name | values |"; each row gives a preset's category, name and its values in
the compact notation below (segments separated by ";"):

  bN LC f                      band N as a low cut: on=1 type=3 freq=f q=0.707 slope=3
  bN key=value ...             band N: on=1, then "bN" + key = value for each pair
  ... mot=1 steps=ramp|sine|offbeat   (at the end of a band run) the band's own 16-step pattern
  id=value ...                 global parameters
  mot0..mot15=v0,...,v15       the 16 global motion steps
  spread <pattern> kind=.. count=.. flavour=.. motRate=.. freqLo=.. freqHi=.. gain=.. q=.. motSmooth=..
  then <segments>              (after a spread) values appended after the spread's bands
  (no values)                  an empty preset

Literal values are copied digit for digit as C++ float literals. Step patterns and spreads are
left to the C++ code (they are float maths), so the output only names them. The output depends
on nothing but the input, so running the script again gives the same file.
"""

import re
import sys
from pathlib import Path

HEADER_ROW = "| # | category | name | values |"
NUM_ROWS = 96
DEFAULT_OUTPUT = Path(__file__).resolve().parent.parent / "processor" / "FactoryPresetData.cpp"

STEP_SHAPES = ("ramp", "sine", "offbeat")
PATTERNS = (
    "stairsUp8", "stairsDown8", "buildUp8", "fallDown8", "arpUpDown8", "arpDownUp8",
    "ladderUp6", "ladderDown6", "sparkleUp4", "sparkleDown4", "quarterStairsUp4", "quarterStairsDown4",
)
SPREAD_INT_ARGS = ("kind", "count", "flavour", "motRate")
SPREAD_FLOAT_ARGS = ("freqLo", "freqHi", "gain", "q", "motSmooth")

NUMBER = re.compile(r"-?\d+(\.\d+)?")
BAND = re.compile(r"b(\d+)")
IDENT = re.compile(r"[A-Za-z][A-Za-z0-9]*")


class TableError(Exception):
    pass


def float_literal(text):
    if not NUMBER.fullmatch(text):
        raise TableError(f"not a number: {text!r}")
    return (text if "." in text else text + ".0") + "f"


def int_literal(text):
    if not re.fullmatch(r"-?\d+", text):
        raise TableError(f"not an integer: {text!r}")
    return str(int(text))


def split_pair(token):
    key, sep, value = token.partition("=")
    if not sep or not IDENT.fullmatch(key):
        raise TableError(f"expected key=value, got {token!r}")
    return key, value


def parse_band_run(band, tokens, values, steps):
    """Appends a band run's values; a trailing 'mot=1 steps=x' becomes a step run."""
    prefix = f"b{band}"
    if tokens and tokens[0] == "LC":
        if len(tokens) != 2:
            raise TableError(f"low cut of band {band} wants one frequency: {tokens}")
        for suffix, text in (("on", "1"), ("type", "3"), ("freq", tokens[1]), ("q", "0.707"), ("slope", "3")):
            values.append((prefix + suffix, float_literal(text)))
        return

    values.append((prefix + "on", float_literal("1")))
    i = 0
    while i < len(tokens):
        key, text = split_pair(tokens[i])
        if key == "steps":
            raise TableError(f"steps= without a preceding mot=1 in band {band}")
        if key == "mot" and i + 1 < len(tokens) and tokens[i + 1].startswith("steps="):
            shape = tokens[i + 1][len("steps="):]
            if text != "1" or shape not in STEP_SHAPES or i + 2 != len(tokens):
                raise TableError(f"bad step run in band {band}: {tokens[i:]}")
            if steps is None:
                raise TableError("step run inside a spread's extra values")
            if steps:
                raise TableError("more than one step run in a row")
            steps.append((shape, band, len(values)))
            return
        values.append((prefix + key, float_literal(text)))
        i += 1


def parse_globals(tokens, values):
    for token in tokens:
        if token.startswith("mot0..mot15="):
            levels = token[len("mot0..mot15="):].split(",")
            if len(levels) != 16:
                raise TableError(f"mot0..mot15 wants 16 levels: {token!r}")
            values.extend((f"mot{j}", float_literal(level)) for j, level in enumerate(levels))
            continue
        key, text = split_pair(token)
        if BAND.match(key):
            raise TableError(f"band value outside a band run: {token!r}")
        values.append((key, float_literal(text)))


def parse_segments(segments, values, steps):
    for segment in segments:
        tokens = segment.split()
        band = BAND.fullmatch(tokens[0]) if tokens else None
        if band:
            parse_band_run(int(band.group(1)), tokens[1:], values, steps)
        else:
            parse_globals(tokens, values)


def parse_spread(segment):
    tokens = segment.split()
    if len(tokens) < 2 or tokens[1] not in PATTERNS:
        raise TableError(f"bad spread: {segment!r}")
    args = dict(split_pair(t) for t in tokens[2:])
    expected = SPREAD_INT_ARGS + SPREAD_FLOAT_ARGS
    if tuple(k for k, _ in (split_pair(t) for t in tokens[2:])) != expected:
        raise TableError(f"spread arguments must be {expected}: {segment!r}")
    return {
        "pattern": tokens[1],
        "ints": [int_literal(args[k]) for k in SPREAD_INT_ARGS],
        "floats": [float_literal(args[k]) for k in SPREAD_FLOAT_ARGS],
    }


def parse_row(line):
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) != 4:
        raise TableError(f"row wants 4 cells: {line!r}")
    index_text, category, name, values_text = cells
    for text in (category, name):
        if len(text) < 2 or text[0] != '"' or text[-1] != '"' or '"' in text[1:-1] or "\\" in text:
            raise TableError(f"expected a quoted text: {text!r}")

    row = {"index": int(index_text), "category": category[1:-1], "name": name[1:-1],
           "values": [], "steps": [], "spread": None}
    if values_text == "(no values)":
        return row

    segments = [s.strip() for s in values_text.split(";")]
    if segments[0].startswith("spread "):
        row["spread"] = parse_spread(segments[0])
        extra = segments[1:]
        if extra:
            if not extra[0].startswith("then "):
                raise TableError(f"values after a spread must start with 'then': {values_text!r}")
            extra[0] = extra[0][len("then "):]
        parse_segments(extra, row["values"], None)
    else:
        parse_segments(segments, row["values"], row["steps"])
    return row


def read_rows(document):
    lines = document.splitlines()
    try:
        start = lines.index(HEADER_ROW)
    except ValueError:
        raise TableError(f"header row {HEADER_ROW!r} not found")
    if lines.count(HEADER_ROW) != 1:
        raise TableError("header row found more than once")

    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        try:
            row = parse_row(line)
        except TableError as e:
            raise TableError(f"{e} (in {line[:40]!r}...)")
        if row["index"] != len(rows):
            raise TableError(f"row {row['index']} out of order")
        rows.append(row)

    if len(rows) != NUM_ROWS:
        raise TableError(f"expected {NUM_ROWS} rows, found {len(rows)}")
    names = [r["name"] for r in rows]
    if len(set(names)) != len(names):
        raise TableError("preset names are not unique")
    return rows


def expanded_size(row):
    size = len(row["values"]) + 17 * len(row["steps"])
    if row["spread"]:
        size += 7 + 25 * int(row["spread"]["ints"][1])
    return size


def render(rows):
    out = [
        "// Factory preset rows: generated by scripts/gen_factory_presets.py; do not edit by hand.",
        "// Literal values are listed as written; spreads and step patterns are expanded by",
        "// buildFactoryPresets in FactoryPresets.cpp.",
        "",
        '#include "processor/presets/FactoryPresets.h"',
        "",
        "namespace factoryrows",
        "{",
        "namespace",
        "{",
    ]
    for row in rows:
        if not row["values"]:
            continue
        out.append(f"// {row['index']}: {row['name']}")
        out.append(f"const LiteralValue row{row['index']}Values[] = {{")
        out.extend(f'    {{ "{ident}", {value} }},' for ident, value in row["values"])
        out.append("};")
        out.append("")
    out += ["} // namespace", "", "const Row rows[numRows] = {"]

    for row in rows:
        values = f"row{row['index']}Values" if row["values"] else "nullptr"
        if row["steps"]:
            shape, band, position = row["steps"][0]
            steps = f"{{ StepShape::{shape}, {band}, {position} }}"
        else:
            steps = "{}"
        if row["spread"]:
            s = row["spread"]
            spread = "{ StepPattern::" + s["pattern"] + ", " + ", ".join(s["ints"] + s["floats"]) + " }"
        else:
            spread = "{}"
        out.append(f'    /* {row["index"]} */ {{ "{row["category"]}", "{row["name"]}", {values}, '
                   f'{len(row["values"])}, {steps}, {spread} }},')

    out += ["};", "} // namespace factoryrows", ""]
    return "\n".join(out)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    output = Path(argv[2]) if len(argv) == 3 else DEFAULT_OUTPUT
    try:
        rows = read_rows(Path(argv[1]).read_text(encoding="utf-8"))
    except TableError as e:
        sys.stderr.write(f"gen_factory_presets: {e}\n")
        return 1
    output.write_text(render(rows), encoding="utf-8")
    total = sum(expanded_size(r) for r in rows)
    print(f"wrote {output}: {len(rows)} presets, {total} values once expanded")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
