#!/usr/bin/env python3
"""Writes the route map's zone table (src/app/static/zonemaps.js) from the
zone, flight-master and subzone CSV files in a data folder.

usage: make_zonemaps.py [DATA_DIR] [OUTPUT]
  DATA_DIR defaults to tools/zonemaps/data, OUTPUT to src/app/static/zonemaps.js.

Only the rectangles, flight masters and subzone rectangles are known; the
land outline is the rounded hull of what is known inside each zone, the
higher-ground bands and trails are left empty, and no place gets a level
range (README.md says which field comes from where).
"""
import csv
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

CAPITALS = {'Stormwind City', 'Ironforge', 'Darnassus', 'Orgrimmar', 'Thunder Bluff', 'Undercity'}
FACTIONS = {'Alliance': 'A', 'Horde': 'H', 'both': 'AH'}
PAD = 45          # zone units the land reaches beyond the outermost known place
EDGE = 8          # the land stays this far inside the zone's box
CORNER = 0.22     # share of each hull edge rounded off at its corners
# A flight master marks a subzone as a town only when it stands well inside
# the subzone's rectangle (at most this share of the half width or height
# from its centre, and at most NEAR zone units away): the rectangles are
# coarse hover areas and a large lake or ridge often reaches a nearby town.
INNER = 0.8
NEAR = 100
# Words that name land or water rather than a settlement.
FEATURES = {'Lake', 'Ridge', 'Run', 'Wilds', 'Strand', 'Pits', 'Cliffs', 'Falls', 'Shore', 'Marsh'}


def rows(folder, name):
    with open(os.path.join(folder, name), newline='', encoding='utf-8') as f:
        return list(csv.DictReader(f))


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


def zone_entry(z, towns, masters):
    left, right = float(z['loc_left']), float(z['loc_right'])
    top, bottom = float(z['loc_top']), float(z['loc_bottom'])
    fp = [[round(float(m['zone_x_pct']) * 10), round(float(m['zone_y_pct']) * 10), FACTIONS[m['faction']]] for m in masters]
    subzones = []
    for t in towns:
        cx, cy = float(t['zone_x_pct']) * 10, float(t['zone_y_pct']) * 10
        w, hgt = float(t['width_pct']) * 10, float(t['height_pct']) * 10
        subzones.append({'name': t['name'], 'x': cx, 'y': cy, 'box': (cx - w / 2, cy - hgt / 2, cx + w / 2, cy + hgt / 2),
                         'size': round(math.sqrt(w * hgt))})
    # A subzone holding a flight master is a settlement of that master's side:
    # each master marks the subzone whose centre is nearest among those holding it.
    towns_of = {}
    for x, y, faction in fp:
        around = [s for s in subzones if holds(s, x, y)]
        if around:
            s = min(around, key=lambda s: (s['x'] - x) ** 2 + (s['y'] - y) ** 2)
            towns_of.setdefault(s['name'], set()).add(faction)
    places = []
    for s in subzones:
        sides = towns_of.get(s['name'])
        if sides:
            joined = ''.join(sorted(sides))
            faction = 'N' if 'AH' in sides or ('A' in joined and 'H' in joined) else joined
            kind = 'town'
        else:
            faction, kind = '', 'place'
        places.append([s['name'], round(s['x']), round(s['y']), kind, faction, None, s['size'], None])
    places.sort(key=lambda p: (p[3] != 'town', -p[6], p[0]))
    boxes = [s['box'] for s in subzones] + [(x, y, x, y) for x, y, _ in fp]
    if z['name'] in CAPITALS or not subzones:
        boxes = []
    return {
        'area': int(z['area_id']), 'name': z['name'], 'c': int(z['continent']),
        'rect': [float(top), float(bottom), float(left), float(right)],
        'land': land_path(boxes), 'hi': ['', '', ''], 'trails': [],
        'places': places, 'fp': fp,
    }


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'data')
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'src', 'app', 'static', 'zonemaps.js')
    zones = rows(folder, 'zones.csv')
    towns = rows(folder, 'towns.csv')
    masters = rows(folder, 'flightmasters.csv')
    entries = [zone_entry(z, [t for t in towns if t['zone_area_id'] == z['area_id']],
                          [m for m in masters if m['area_id'] == z['area_id']]) for z in zones]
    entries.sort(key=lambda e: (e['c'], e['name']))
    lines = [
        '// Generated by tools/zonemaps/make_zonemaps.py; do not edit by hand.',
        '// The zones of both continents for the route map: rectangles in world yards',
        '// [top, bottom, left, right], and land, places and flight masters in zone',
        '// units (0..1000 across and down the rectangle). Rectangles, subzones and',
        '// flight masters: pfQuest (MIT, Copyright (c) 2017-2019 Eric Mauser (Shagu)),',
        '// itself built from 1.12 client tables and the VMaNGOS database. The land',
        '// outlines are approximate; see tools/zonemaps/README.md.',
        "'use strict';",
        'const ZONE_MAPS = [',
    ]
    for e in entries:
        lines.append('  ' + json.dumps(e, ensure_ascii=False, separators=(',', ':')) + ',')
    lines.append('];')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    print(f'{len(entries)} zones written to {os.path.relpath(out, ROOT)}')


if __name__ == '__main__':
    main()
