#!/usr/bin/env python3
"""Writes the route map's zone table (src/app/static/zonemaps.js) from the
zone, subzone, flight-master, innkeeper and creature-area CSV files in a
data folder.

usage: make_zonemaps.py [DATA_DIR] [OUTPUT]
  DATA_DIR defaults to tools/zonemaps/data, OUTPUT to src/app/static/zonemaps.js.

Rectangles, subzones, flight masters, innkeepers and creature areas are known;
the land outline is the rounded hull of what is known inside each zone, the
higher-ground bands and trails are left empty, and only creature areas get a
level range (README.md says which field comes from where). A file with a
missing column, a value that is not a number or a row outside every zone
stops the run with a sentence naming the file and line; nothing is written.
"""
import csv
import json
import math
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

CAPITALS = {'Stormwind City', 'Ironforge', 'Darnassus', 'Orgrimmar', 'Thunder Bluff', 'Undercity'}
FACTIONS = {'Alliance': 'A', 'Horde': 'H', 'both': 'AH'}
KIND_RANK = {'city': 0, 'town': 1, 'camp': 2, 'mob': 3, 'place': 4}
PAD = 45          # zone units the land reaches beyond the outermost known place
EDGE = 8          # the land stays this far inside the zone's box
CORNER = 0.22     # share of each hull edge rounded off at its corners
# A flight master marks a subzone as a town only when it stands well inside
# the subzone's rectangle (at most this share of the half width or height
# from its centre, and at most NEAR zone units away): the rectangles are
# coarse hover areas and a large lake or ridge often reaches a nearby town.
INNER = 0.8
NEAR = 100
# Words that name land or water rather than a settlement: an inn standing in
# such a subzone belongs to a town without a subzone of its own.
FEATURES = {'Lake', 'Ridge', 'Run', 'Wilds', 'Strand', 'Pits', 'Cliffs', 'Falls', 'Shore', 'Marsh'}

# The columns each file must have, and the column naming the zone of a row.
COLUMNS = {
    'zones.csv': ('area_id', ['area_id', 'name', 'continent', 'loc_left', 'loc_right', 'loc_top', 'loc_bottom']),
    'towns.csv': ('zone_area_id', ['name', 'zone_area_id', 'zone_x_pct', 'zone_y_pct', 'width_pct', 'height_pct']),
    'flightmasters.csv': ('area_id', ['faction', 'zone_x_pct', 'zone_y_pct', 'area_id']),
    'innkeepers.csv': ('area_id', ['faction', 'zone_x_pct', 'zone_y_pct', 'area_id', 'subzone']),
    'creatures.csv': ('area_id', ['area_id', 'center_x_pct', 'center_y_pct', 'radius_pct', 'min_level', 'max_level', 'top_names']),
}
# Columns holding numbers, and those holding zone percentages (0 to 100).
NUMBERS = {'continent', 'loc_left', 'loc_right', 'loc_top', 'loc_bottom', 'width_pct', 'height_pct', 'radius_pct',
           'min_level', 'max_level'}
PERCENTS = {'zone_x_pct', 'zone_y_pct', 'center_x_pct', 'center_y_pct'}


class DataError(Exception):
    """A data file the table cannot be made from; the text says where."""


def rows(folder, name):
    """The rows of one CSV file, with its columns checked and its numbers read."""
    path = os.path.join(folder, name)
    zone_column, needed = COLUMNS[name]
    try:
        with open(path, newline='', encoding='utf-8') as f:
            reader = csv.DictReader(f)
            missing = [c for c in needed if c not in (reader.fieldnames or [])]
            if missing:
                raise DataError(f'{name} has no column {", ".join(missing)} (it needs {", ".join(needed)})')
            out = []
            for row in reader:
                where = f'{name} line {reader.line_num}'
                for column in needed:
                    value = row[column]
                    if value is None:
                        raise DataError(f'{where} has fewer values than the header has columns')
                    if column in NUMBERS or column in PERCENTS:
                        try:
                            number = float(value)
                        except ValueError:
                            number = math.nan
                        if not math.isfinite(number):
                            raise DataError(f'{where}: {column} is {value!r}, not a number')
                        if column in PERCENTS and not 0 <= number <= 100:
                            raise DataError(f'{where}: {column} {value} lies outside the zone (0 to 100)')
                if not row[zone_column].isdigit():
                    raise DataError(f'{where}: {zone_column} is {row[zone_column]!r}, not an area number')
                row['where'] = where
                out.append(row)
            return out
    except OSError as err:
        raise DataError(f'cannot read {path}: {err.strerror}') from None


def in_zones(items, zone_ids, column):
    """Refuses a row whose zone is none of the table's zones."""
    for row in items:
        if row[column] not in zone_ids:
            raise DataError(f'{row["where"]}: area {row[column]} is none of the zones in zones.csv')


def clamp(v):
    return min(1000 - EDGE, max(EDGE, v))


def hull(points):
    """Convex hull (Andrew's monotone chain), counter-clockwise on screen."""
    pts = sorted(set(points))
    if len(pts) < 3:
        return pts
    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def num(v):
    return str(int(round(v)))


def rounded_path(poly):
    """A closed path through the polygon with its corners rounded off."""
    n = len(poly)
    parts = []
    for i in range(n):
        prev, cur, nxt = poly[i - 1], poly[i], poly[(i + 1) % n]
        a = (cur[0] + (prev[0] - cur[0]) * CORNER, cur[1] + (prev[1] - cur[1]) * CORNER)
        b = (cur[0] + (nxt[0] - cur[0]) * CORNER, cur[1] + (nxt[1] - cur[1]) * CORNER)
        parts.append(('M' if i == 0 else 'L') + num(a[0]) + ' ' + num(a[1]))
        parts.append('Q' + num(cur[0]) + ' ' + num(cur[1]) + ' ' + num(b[0]) + ' ' + num(b[1]))
    return ''.join(parts) + 'Z'


def land_path(boxes):
    """The rounded hull of the known places' rectangles, each widened by PAD;
    a softened box when fewer than three places are known."""
    if len(boxes) < 3:
        box = [(EDGE, EDGE), (1000 - EDGE, EDGE), (1000 - EDGE, 1000 - EDGE), (EDGE, 1000 - EDGE)]
        return rounded_path(box)
    corners = []
    for x0, y0, x1, y1 in boxes:
        for x in (x0 - PAD, x1 + PAD):
            for y in (y0 - PAD, y1 + PAD):
                corners.append((clamp(x), clamp(y)))
    return rounded_path(hull(corners))


def holds(sub, x, y):
    """Whether a flight master at x, y stands in a subzone's settlement."""
    x0, y0, x1, y1 = sub['box']
    off = max(abs(x - sub['x']) / max(1e-9, (x1 - x0) / 2), abs(y - sub['y']) / max(1e-9, (y1 - y0) / 2))
    near = math.hypot(x - sub['x'], y - sub['y']) <= NEAR
    return off <= INNER and near and not (FEATURES & set(sub['name'].split()))


def zone_entry(z, towns, masters, inns, creatures):
    left, right = float(z['loc_left']), float(z['loc_right'])
    top, bottom = float(z['loc_top']), float(z['loc_bottom'])
    fp = [[round(float(m['zone_x_pct']) * 10), round(float(m['zone_y_pct']) * 10), FACTIONS[m['faction']]] for m in masters]
    subzones = []
    for t in towns:
        cx, cy = float(t['zone_x_pct']) * 10, float(t['zone_y_pct']) * 10
        w, hgt = float(t['width_pct']) * 10, float(t['height_pct']) * 10
        subzones.append({'name': t['name'], 'x': cx, 'y': cy, 'box': (cx - w / 2, cy - hgt / 2, cx + w / 2, cy + hgt / 2),
                         'size': round(math.sqrt(w * hgt))})
    # A subzone holding a flight master or an inn is a settlement of their
    # sides: each master marks the subzone whose centre is nearest among
    # those holding it; an inn names its subzone.
    towns_of = {}
    for x, y, faction in fp:
        around = [s for s in subzones if holds(s, x, y)]
        if around:
            s = min(around, key=lambda s: (s['x'] - x) ** 2 + (s['y'] - y) ** 2)
            towns_of.setdefault(s['name'], set()).add(faction)
    inn_of = {}
    names = {s['name'] for s in subzones}
    for inn in inns:
        name = inn['subzone']
        if name in names and not (FEATURES & set(name.split())):
            towns_of.setdefault(name, set()).add(FACTIONS[inn['faction']])
            inn_of.setdefault(name, []).append((float(inn['zone_x_pct']) * 10, float(inn['zone_y_pct']) * 10))
    places = []
    for s in subzones:
        sides = towns_of.get(s['name'])
        x, y = s['x'], s['y']
        if sides:
            joined = ''.join(sorted(sides))
            faction = 'N' if 'AH' in sides or ('A' in joined and 'H' in joined) else joined
            kind = 'town'
            # The inn stands in the town; the subzone's hover box is coarse.
            if s['name'] in inn_of:
                spots = inn_of[s['name']]
                x, y = sum(p[0] for p in spots) / len(spots), sum(p[1] for p in spots) / len(spots)
        else:
            faction, kind = '', 'place'
        places.append([s['name'], round(x), round(y), kind, faction, None, s['size'], None])
    # Creature areas: named after their most frequent creature, their size
    # the radius in zone units across (the same distance in yards both ways).
    for c in creatures:
        levels = sorted((int(float(c['min_level'])), int(float(c['max_level']))))
        places.append([c['top_names'].split('|')[0], round(float(c['center_x_pct']) * 10), round(float(c['center_y_pct']) * 10),
                       'mob', '', levels, round(float(c['radius_pct']) * 10), None])
    places.sort(key=lambda p: (KIND_RANK[p[3]], -p[6], p[0], p[1], p[2]))
    boxes = [s['box'] for s in subzones] + [(x, y, x, y) for x, y, _ in fp]
    boxes += [(p[1], p[2], p[1], p[2]) for p in places if p[3] != 'place']
    if z['name'] in CAPITALS or not subzones:
        boxes = []
    return {
        'area': int(z['area_id']), 'name': z['name'], 'c': int(z['continent']),
        'rect': [float(top), float(bottom), float(left), float(right)],
        'land': land_path(boxes), 'hi': ['', '', ''], 'trails': [],
        'places': places, 'fp': fp,
    }


def table_text(folder):
    zones = rows(folder, 'zones.csv')
    ids = {z['area_id'] for z in zones}
    towns = rows(folder, 'towns.csv')
    masters = rows(folder, 'flightmasters.csv')
    inns = rows(folder, 'innkeepers.csv')
    creatures = rows(folder, 'creatures.csv')
    in_zones(towns, ids, 'zone_area_id')
    for items in (masters, inns, creatures):
        in_zones(items, ids, 'area_id')
    def of(items, column, z):
        return [r for r in items if r[column] == z['area_id']]
    entries = [zone_entry(z, of(towns, 'zone_area_id', z), of(masters, 'area_id', z), of(inns, 'area_id', z),
                          of(creatures, 'area_id', z)) for z in zones]
    entries.sort(key=lambda e: (e['c'], e['name']))
    lines = [
        '// Generated by tools/zonemaps/make_zonemaps.py; do not edit by hand.',
        '// The zones of both continents for the route map: rectangles in world yards',
        '// [top, bottom, left, right], and land, places and flight masters in zone',
        '// units (0..1000 across and down the rectangle). Rectangles, subzones, flight',
        '// masters, innkeepers and creature areas (hostile spawns summarised with their',
        '// levels): pfQuest (MIT, Copyright (c) 2017-2019 Eric Mauser (Shagu)), itself',
        '// built from 1.12 client tables and the VMaNGOS database. The land outlines',
        '// are approximate; see tools/zonemaps/README.md.',
        "'use strict';",
        'const ZONE_MAPS = [',
    ]
    for e in entries:
        lines.append('  ' + json.dumps(e, ensure_ascii=False, separators=(',', ':')) + ',')
    lines.append('];')
    return len(entries), '\n'.join(lines) + '\n'


def write_atomic(path, text):
    """Writes beside the target and renames, so a failed run leaves no half file."""
    fd, tmp = tempfile.mkstemp(prefix='.zonemaps-', dir=os.path.dirname(os.path.abspath(path)))
    try:
        with os.fdopen(fd, 'w', encoding='utf-8') as f:
            f.write(text)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'data')
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'src', 'app', 'static', 'zonemaps.js')
    try:
        count, text = table_text(folder)
    except DataError as err:
        print(f'make_zonemaps: {err}; nothing written', file=sys.stderr)
        return 1
    write_atomic(out, text)
    print(f'{count} zones written to {os.path.relpath(out, ROOT)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
