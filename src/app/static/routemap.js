'use strict';
// The route map: the player, the next numbered stops of the route plan and
// notable quest starts, drawn as SVG over the zone table of zonemaps.js.
// Full size in the Route view (#routemap), small beside the next-up card of
// the Today view (#today-map). World points have x growing north and y
// growing west; the map draws north up: screen x = -y, screen y = -x.

(() => {
  const STOPS_DRAWN = 8;
  const NOTABLE_REACH = 900;  // yards from the player or a drawn stop
  const ROUND_DISTANCES = [10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 2500, 5000];
  const FULL = { w: 960, h: 620, minBox: 220, gridParts: 7, pinJoin: 20, pin: 13, full: true, id: 'full' };
  const SMALL = { w: 360, h: 320, minBox: 160, gridParts: 4, pinJoin: 14, pin: 11, full: false, id: 'small' };
  const CAPITALS = new Set(['Orgrimmar', 'Thunder Bluff', 'Undercity', 'Stormwind City', 'Ironforge', 'Darnassus']);
  const KIND_RANK = { city: 0, town: 1, camp: 2, mob: 3, place: 4 };
  const FACTION_NAMES = { A: 'Alliance', H: 'Horde', AH: 'Alliance and Horde' };

  // The first round distance not below a target.
  function roundDistance(target) {
    return ROUND_DISTANCES.find((d) => d >= target) || 10000;
  }

  // Scale bar text: "250 yd", "1k yd", "2.5k yd".
  function scaleText(yards) {
    if (yards < 1000) return `${Math.round(yards)} yd`;
    const k = yards / 1000;
    return `${Number.isInteger(k) ? k : k.toFixed(1)}k yd`;
  }

  // Travel length: rounded to 10 yards, or to 100 from 1000.
  function travelText(yards) {
    const r = yards < 1000 ? Math.round(yards / 10) * 10 : Math.round(yards / 100) * 100;
    return `${r.toLocaleString('en-US')} yd`;
  }

  function plural(n, one, many) { return `${n} ${n === 1 ? one : many}`; }

  // ---- geometry ----

  function isPoint(p) {
    return !!p && (p.c === 0 || p.c === 1) && Number.isFinite(p.x) && Number.isFinite(p.y);
  }
  function distance(a, b) { return Math.hypot(a.x - b.x, a.y - b.y); }
  function toScreen(p) { return { x: -p.y, y: -p.x }; }

  // A zone's rectangle in screen yards.
  function zoneBox(z) {
    const [top, bottom, left, right] = z.rect;
    return { x0: -left, x1: -right, y0: -top, y1: -bottom };
  }
  function zoneHolds(z, p) {
    const [top, bottom, left, right] = z.rect;
    return p.x <= top && p.x >= bottom && p.y <= left && p.y >= right;
  }
  function zoneArea(z) {
    const [top, bottom, left, right] = z.rect;
    return (top - bottom) * (left - right);
  }

  function zones() { return typeof ZONE_MAPS !== 'undefined' ? ZONE_MAPS : []; }

  // The smallest zone (capitals never) of a continent whose rectangle holds a point.
  function smallestZone(c, p) {
    let best = null;
    for (const z of zones()) {
      if (z.c !== c || CAPITALS.has(z.name) || !zoneHolds(z, p)) continue;
      if (!best || zoneArea(z) < zoneArea(best)) best = z;
    }
    return best;
  }

  // ---- route model ----

  function routeModel(ch) {
    const snap = ch.snapshot;
    const done = doneInGame(ch);
    const steps = (snap.plan && snap.plan.steps) || [];
    const open = [];
    steps.forEach((step, i) => { if (!stepDone(step, ch, done)) open.push({ n: i + 1, step }); });
    const location = snap.location || {};
    const player = isPoint(location.world) ? location.world : null;
    const placed = open.filter((e) => isPoint(e.step.at));
    const continent = player ? player.c : placed.length ? placed[0].step.at.c : null;
    const here = placed.filter((e) => e.step.at.c === continent);
    const stops = here.slice(0, STOPS_DRAWN).map((e) => ({ n: e.n, kind: e.step.kind, text: stepText(e.step), at: e.step.at }));
    const anchors = (player ? [player] : []).concat(stops.map((s) => s.at));
    const notables = ((snap.notable) || []).filter((n) => isPoint(n.at) && n.at.c === continent &&
      anchors.some((a) => distance(a, n.at) <= NOTABLE_REACH));

    let focus = null;
    if (location.zone && continent !== null) {
      focus = zones().find((z) => z.name === location.zone && z.c === continent && !CAPITALS.has(z.name)) || null;
    }
    const anchor = player || (stops[0] && stops[0].at);
    if (!focus && anchor) focus = smallestZone(continent, anchor);
    let next = null;
    if (stops.length) {
      const z = smallestZone(continent, stops[0].at);
      if (z && z !== focus && !(focus && zoneHolds(focus, stops[0].at))) next = z;
    }
    const c = typeof liveChar === 'function' ? liveChar(ch) : snap.character || {};
    const faction = (snap.character && snap.character.faction) || '';
    return {
      player, subzone: gameText(location.subzone), zoneName: gameText(location.zone), continent,
      stops, notables, focus, next,
      open: open.length, elsewhere: placed.length - here.length, unplaced: open.length - placed.length,
      level: c.level || 0,
      side: faction === 'Alliance' ? 'A' : faction === 'Horde' ? 'H' : '',
    };
  }

  // Whether a map of this size has anything to show.
  function drawable(m, size) {
    return m.stops.length > 0 || (!!m.player && (m.notables.length > 0 || (size.full && !!m.focus)));
  }

  // ---- framing ----

  // The box of screen yards the frame shows, and pixels per yard.
  function frame(m, size, view) {
    const worldPoints = (m.player ? [m.player] : []).concat(m.stops.map((s) => s.at), m.notables.map((n) => n.at));
    const pts = worldPoints.map(toScreen);
    const wholeZone = size.full && !!m.focus && (view === 'zone' || !m.stops.length);
    if (wholeZone) {
      const b = zoneBox(m.focus);
      pts.push({ x: b.x0, y: b.y0 }, { x: b.x1, y: b.y1 });
    }
    let x0 = Math.min(...pts.map((p) => p.x)), x1 = Math.max(...pts.map((p) => p.x));
    let y0 = Math.min(...pts.map((p) => p.y)), y1 = Math.max(...pts.map((p) => p.y));
    let w = Math.max(x1 - x0, size.minBox), hgt = Math.max(y1 - y0, size.minBox);
    const aspect = size.w / size.h;
    if (w / hgt < aspect) w = hgt * aspect; else hgt = w / aspect;
    let pad = 1.3;
    if (!size.full) pad = 1.45;
    else if (wholeZone) pad = worldPoints.some((p) => !zoneHolds(m.focus, p)) ? 1.2 : 1.04;
    w *= pad; hgt *= pad;
    const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    x0 = cx - w / 2; y0 = cy - hgt / 2;
    return { x0, y0, x1: x0 + w, y1: y0 + hgt, w, h: hgt, scale: size.w / w };
  }

  // ---- SVG building ----

  function svg(tag, attrs, ...kids) {
    const el = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attrs || {})) {
      if (value === undefined || value === null || value === false) continue;
      if (name === 'text') el.textContent = value;
      else el.setAttribute(name, value);
    }
    for (const kid of kids) if (kid) el.append(kid);
    return el;
  }
  function tip(text) { return svg('title', { text }); }
  const f1 = (v) => Math.round(v * 10) / 10;

  const overlap = (a, b) => a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;

  // Label boxes kept apart: the frame with a 2-pixel margin, earlier labels
  // and blocked areas.
  class Labels {
    constructor(size) { this.size = size; this.taken = []; }
    block(x0, y0, x1, y1) { this.taken.push({ x0, y0, x1, y1 }); }
    free(r) {
      if (r.x0 < 2 || r.y0 < 2 || r.x1 > this.size.w - 2 || r.y1 > this.size.h - 2) return false;
      return !this.taken.some((t) => overlap(r, t));
    }
    // Tries right of the mark, left, above and below; takes the first free
    // spot. `under` are the route's boxes, drawn over the labels: a spot
    // steps out past any of them covering the mark (a pin standing in a
    // town), spots clear of them are preferred, and failing that the route
    // draws over the label.
    place(x, y, w, hgt, gap, under = []) {
      const over = under.filter((b) => x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1);
      const right = Math.max(x + gap, ...over.map((b) => b.x1 + 2));
      const left = Math.min(x - gap, ...over.map((b) => b.x0 - 2));
      const above = Math.min(y - gap, ...over.map((b) => b.y0 - 2));
      const below = Math.max(y + gap, ...over.map((b) => b.y1 + 2));
      const spots = [[right, y - hgt / 2], [left - w, y - hgt / 2], [x - w / 2, above - hgt], [x - w / 2, below]]
        .map(([sx, sy]) => ({ x0: sx, y0: sy, x1: sx + w, y1: sy + hgt }));
      const r = spots.find((b) => this.free(b) && !under.some((t) => overlap(b, t))) || spots.find((b) => this.free(b));
      if (r) this.taken.push(r);
      return r || null;
    }
  }

  // Estimated text width: the labels are placed before the browser lays them out.
  function textWidth(text, px) { return text.length * px * 0.56 + 2; }

  function levelClass(range, level) {
    if (!range || !level) return '';
    const diff = (range[0] + range[1]) / 2 - level;
    if (diff <= -8) return 'lvl-grey';
    if (diff <= -3) return 'lvl-green';
    if (diff <= 2) return 'lvl-gold';
    if (diff <= 4) return 'lvl-orange';
    return 'lvl-red';
  }

  function rangeText(r) { return r[0] === r[1] ? String(r[0]) : `${r[0]}–${r[1]}`; }

  // Stops within a pin's reach of an earlier group's pin share it; each
  // group with its label, the pin's width and the room its halo takes.
  function pinGroups(m, size, routePx) {
    const groups = [];
    m.stops.forEach((s, i) => {
      const at = routePx[i + (m.player ? 1 : 0)];
      const g = groups.find((gr) => Math.hypot(gr.at[0] - at[0], gr.at[1] - at[1]) <= size.pinJoin);
      if (g) g.stops.push(s); else groups.push({ at, stops: [s] });
    });
    groups.forEach((g, i) => {
      g.label = g.stops.map((s) => s.n).join('·');
      g.w = Math.max(size.pin * 2, textWidth(g.label, size.full ? 13.5 : 12) + 8);
      g.pad = i === 0 ? 9 : 3;
    });
    return groups;
  }

  // Draws one map; returns the <svg>, the route's length in yards and how
  // many creature areas it drew.
  function drawMap(m, size, view) {
    const box = frame(m, size, view);
    const px = (p) => { const s = toScreen(p); return [(s.x - box.x0) * box.scale, (s.y - box.y0) * box.scale]; };
    // Zone units of a zone to pixels.
    const zonePx = (z, u, v) => {
      const b = zoneBox(z);
      return [(b.x0 - box.x0 + (u / 1000) * (b.x1 - b.x0)) * box.scale, (b.y0 - box.y0 + (v / 1000) * (b.y1 - b.y0)) * box.scale];
    };
    const zoneTransform = (z) => {
      const b = zoneBox(z);
      return `translate(${f1((b.x0 - box.x0) * box.scale)} ${f1((b.y0 - box.y0) * box.scale)}) ` +
        `scale(${((b.x1 - b.x0) * box.scale) / 1000} ${((b.y1 - b.y0) * box.scale) / 1000})`;
    };
    const root = svg('svg', {
      class: `routemap-svg rm-${size.id}`, viewBox: `0 0 ${size.w} ${size.h}`, role: 'img',
      'aria-label': m.focus ? `Route map of ${m.focus.name}` : 'Route map',
      'data-zone': m.focus ? m.focus.name : '',
      'data-next': m.next ? m.next.name : '',
      preserveAspectRatio: size.full ? null : 'xMidYMid slice',
    });
    const labels = new Labels(size);

    // 1. Sea.
    const sea = `rm-sea-${size.id}`;
    root.append(svg('defs', {}, svg('radialGradient', { id: sea, cx: '50%', cy: '45%', r: '75%' },
      svg('stop', { offset: '0%', class: 'rm-sea-in' }), svg('stop', { offset: '100%', class: 'rm-sea-out' }))));
    root.append(svg('rect', { class: 'rm-sea', width: size.w, height: size.h, fill: `url(#${sea})` }));

    // 2. Grid.
    const step = roundDistance(box.w / size.gridParts);
    let grid = '';
    // A frame thousands of grid steps wide comes only from a broken save: no grid then.
    if (box.w / step <= 100) {
      for (let x = Math.ceil(box.x0 / step) * step; x <= box.x1; x += step) grid += `M${f1((x - box.x0) * box.scale)} 0V${size.h}`;
      for (let y = Math.ceil(box.y0 / step) * step; y <= box.y1; y += step) grid += `M0 ${f1((y - box.y0) * box.scale)}H${size.w}`;
    }
    root.append(svg('path', { class: `rm-grid${m.focus ? ' faint' : ''}`, d: grid }));

    // 3. Zones: neighbours as one flat fill, the next zone outlined, the focus zone.
    const overlaps = (z) => { const b = zoneBox(z); return b.x0 < box.x1 && b.x1 > box.x0 && b.y0 < box.y1 && b.y1 > box.y0; };
    const neighbours = zones().filter((z) => z.c === m.continent && z !== m.focus && !CAPITALS.has(z.name) && overlaps(z));
    root.append(svg('g', { class: 'rm-neighbours' }, ...neighbours.map((z) => svg('path', { d: z.land, transform: zoneTransform(z) }))));
    if (m.next) {
      root.append(svg('path', { class: 'rm-next', d: m.next.land, transform: zoneTransform(m.next), 'vector-effect': 'non-scaling-stroke' }));
    }
    if (m.focus) {
      const z = m.focus;
      const g = svg('g', { class: 'rm-focus', transform: zoneTransform(z) },
        svg('path', { class: 'rm-land', d: z.land, 'vector-effect': 'non-scaling-stroke' }));
      z.hi.forEach((d, i) => { if (d) g.append(svg('path', { class: `rm-hi rm-hi-${i + 1}`, d })); });
      if (size.full) z.trails.forEach((d) => g.append(svg('path', { class: 'rm-trail', d, 'vector-effect': 'non-scaling-stroke' })));
      root.append(g);
    }

    // Corners kept free for the zone title, the compass and the scale bar
    // (as long as its round distance and its text).
    const scaleYards = roundDistance(box.w / 6);
    const scaleLen = scaleYards * box.scale;
    const title = m.focus ? m.focus.name.toUpperCase() : m.zoneName.toUpperCase();
    const nextTitle = size.full && m.next ? `NEXT STOP IN ${m.next.name.toUpperCase()}` : '';
    if (size.full) {
      labels.block(0, 0, Math.max(textWidth(title, 18), textWidth(nextTitle, 13)) * 1.12 + 24, nextTitle ? 62 : 42);
      labels.block(size.w - 70, 0, size.w, 70);
      labels.block(0, size.h - 44, Math.max(210, 18 + scaleLen + 8 + textWidth(scaleText(scaleYards), 12.5) + 8), size.h);
    } else if (title) {
      const w = textWidth(title, 13) * 1.15;
      labels.block(size.w / 2 - w / 2 - 4, 0, size.w / 2 + w / 2 + 4, 30);
    }

    // The route: the player's and the stops' pins (nearby stops share one)
    // and points every 10 pixels along its lines. Towns are labelled first,
    // stepping out from under a pin on their mark; the rest after, clear of it.
    const route = (m.player ? [m.player] : []).concat(m.stops.map((s) => s.at));
    const routePx = route.map(px);
    const groups = pinGroups(m, size, routePx);
    const routeBoxes = groups.map((g) => ({ x0: g.at[0] - g.w / 2 - g.pad, y0: g.at[1] - size.pin - g.pad, x1: g.at[0] + g.w / 2 + g.pad, y1: g.at[1] + size.pin + g.pad }));
    if (m.player) {
      const [x, y] = routePx[0];
      routeBoxes.push({ x0: x - size.pin - 3, y0: y - size.pin - 3, x1: x + size.pin + 3, y1: y + size.pin + 3 });
    }
    for (let i = 1; i < routePx.length; i++) {
      const [ax, ay] = routePx[i - 1], [bx, by] = routePx[i];
      const len = Math.hypot(bx - ax, by - ay) || 1;
      for (let t = 0; t <= len; t += 10) {
        const x = ax + ((bx - ax) * t) / len, y = ay + ((by - ay) * t) / len;
        routeBoxes.push({ x0: x - 3, y0: y - 3, x1: x + 3, y1: y + 3 });
      }
    }

    // 4. Marks of the focus zone: flight masters, then places by kind and size.
    const marks = svg('g', { class: 'rm-marks' });
    const labelLayer = svg('g', { class: 'rm-labels' });
    const inFrame = ([x, y]) => x > -12 && y > -12 && x < size.w + 12 && y < size.h + 12;
    const later = [];  // camps, creature areas and places: labelled after the route is blocked
    let creatureAreas = 0;
    if (m.focus) {
      const z = m.focus;
      // Creature areas (full size): a faint disc in the colour of their levels
      // under every mark; their marks and labels come with the other places.
      if (size.full) {
        const pxPerUnit = ((zoneBox(z).x1 - zoneBox(z).x0) * box.scale) / 1000;
        const areas = svg('g', { class: 'rm-areas' });
        for (const p of z.places) {
          if (p[3] !== 'mob') continue;
          const [x, y] = zonePx(z, p[1], p[2]);
          const r = p[6] * pxPerUnit;
          if (x + r < 0 || y + r < 0 || x - r > size.w || y - r > size.h) continue;
          areas.append(svg('circle', { class: `rm-area ${levelClass(p[5], m.level)}`.trim(), cx: f1(x), cy: f1(y), r: f1(Math.max(r, 6)) },
            tip(`${gameText(p[0])} ${rangeText(p[5])}`)));
          creatureAreas++;
        }
        root.append(areas);
      }
      for (const [u, v, faction] of z.fp) {
        const [x, y] = zonePx(z, u, v);
        if (!inFrame([x, y])) continue;
        marks.append(svg('g', { class: `rm-fp fp-${faction.toLowerCase()}`, transform: `translate(${f1(x)} ${f1(y)})` },
          tip(`Flight master (${FACTION_NAMES[faction] || faction})`),
          svg('circle', { r: 7 }), svg('path', { d: 'M-3.2 1.6 0-1.8 3.2 1.6' })));
      }
      // Creature areas far below the character keep their disc alone.
      const places = z.places.filter((p) => size.full || p[3] === 'town' || p[3] === 'city')
        .map((p) => ({ name: p[0], at: zonePx(z, p[1], p[2]), kind: p[3], faction: p[4], range: p[5] || p[7], size: p[6] }))
        .filter((p) => inFrame(p.at) && !(p.kind === 'mob' && levelClass(p.range, m.level) === 'lvl-grey'))
        .sort((a, b) => (KIND_RANK[a.kind] ?? 9) - (KIND_RANK[b.kind] ?? 9) || b.size - a.size);
      for (const p of places) {
        const [x, y] = p.at;
        const settled = p.kind === 'town' || p.kind === 'city';
        const side = p.faction === 'N' ? 'neutral' : !p.faction ? '' : !m.side ? 'neutral' : p.faction === m.side ? 'friendly' : 'enemy';
        const cls = ['rm-place', `kind-${p.kind}`, side && `side-${side}`, levelClass(p.range, m.level)].filter(Boolean).join(' ');
        const r = settled ? (p.kind === 'city' ? 7 : 5.5) : p.kind === 'place' ? 2.8 : 4.5;
        let shape;
        if (settled) shape = svg('rect', { x: -r, y: -r, width: 2 * r, height: 2 * r, transform: 'rotate(45)' });
        else if (p.kind === 'camp' || p.kind === 'mob') shape = svg('path', { d: `M0 ${-r}L${r} ${r * 0.8}H${-r}Z` });
        else shape = svg('circle', { r });
        const name = gameText(p.name);
        const text = size.full && p.range ? `${name} ${rangeText(p.range)}` : name;
        const mark = svg('g', { class: cls, transform: `translate(${f1(x)} ${f1(y)})` }, tip(text), shape);
        marks.append(mark);
        const entry = { x, y, r, text, cls, settled, mark };
        if (settled) placeLabel(entry, routeBoxes); else later.push(entry);
      }
    }
    function placeLabel(e, under) {
      const fontPx = e.settled ? (size.full ? 14.5 : 12.5) : e.cls.includes('kind-mob') ? 12 : 13;
      const w = textWidth(e.text, fontPx), hgt = fontPx + 3;
      const r = labels.place(e.x, e.y, w, hgt, e.r + 4, under);
      if (!r) {
        if (!e.settled) e.mark.remove();
        return;
      }
      labelLayer.append(svg('text', { class: `rm-label ${e.cls}`, x: f1(r.x0 + 1), y: f1(r.y1 - 3.5), text: e.text }));
    }
    root.append(marks);

    // The route and the notable starts, blocked before the other places are
    // labelled.
    for (const b of routeBoxes) labels.block(b.x0, b.y0, b.x1, b.y1);
    for (const n of m.notables) {
      const [x, y] = px(n.at);
      const w = size.full ? textWidth(gameText(n.title), 13) / 2 : 11;
      labels.block(x - Math.max(w, 11), y - 11, x + Math.max(w, 11), y + (size.full ? 32 : 11));
    }
    for (const e of later) placeLabel(e);

    // 6. Neighbour zone names.
    if (size.full) {
      for (const z of neighbours) {
        const b = zoneBox(z);
        const name = z.name.toUpperCase();
        const w = textWidth(name, 13) * 1.2, hgt = 16;
        const cx = Math.min(size.w - w / 2 - 4, Math.max(w / 2 + 4, (((b.x0 + b.x1) / 2) - box.x0) * box.scale));
        const cy = Math.min(size.h - hgt - 4, Math.max(hgt + 4, (((b.y0 + b.y1) / 2) - box.y0) * box.scale));
        const r = { x0: cx - w / 2, y0: cy - hgt / 2, x1: cx + w / 2, y1: cy + hgt / 2 };
        if (!labels.free(r)) continue;
        labels.block(r.x0, r.y0, r.x1, r.y1);
        labelLayer.append(svg('text', { class: `rm-zone-name${z === m.next ? ' is-next' : ''}`, x: f1(cx), y: f1(cy + 4), 'text-anchor': 'middle', text: name }));
      }
    }
    root.append(labelLayer);

    // 7. Zone title.
    if (size.full) {
      root.append(svg('text', { class: 'rm-title', x: 20, y: 34, text: title }));
      if (nextTitle) root.append(svg('text', { class: 'rm-title-next', x: 20, y: 54, text: nextTitle }));
    } else if (title) {
      root.append(svg('text', { class: 'rm-title rm-title-small', x: size.w / 2, y: 22, 'text-anchor': 'middle', text: title }));
    }

    // 8. Route lines: the first leg bright with a glow, later legs fading.
    let length = 0;
    const lines = svg('g', { class: 'rm-route' });
    for (let i = 1; i < route.length; i++) {
      length += distance(route[i - 1], route[i]);
      const [ax, ay] = routePx[i - 1], [bx, by] = routePx[i];
      const d = `M${f1(ax)} ${f1(ay)}L${f1(bx)} ${f1(by)}`;
      if (i === 1) {
        lines.append(svg('path', { class: 'rm-leg-glow', d }));
        lines.append(svg('path', { class: 'rm-leg rm-leg-first', d }));
      } else {
        lines.append(svg('path', { class: 'rm-leg', d, opacity: Math.max(0.45, 0.95 - 0.08 * (i - 1)).toFixed(2) }));
      }
    }
    root.append(lines);

    // 9. Notable starts.
    for (const n of m.notables) {
      const [x, y] = px(n.at);
      const name = gameText(n.title);
      const reward = gameText(n.reward);
      const g = svg('g', { class: 'rm-notable', transform: `translate(${f1(x)} ${f1(y)})` },
        tip(reward ? `${name} — ${reward}` : name),
        svg('rect', { x: -7.5, y: -7.5, width: 15, height: 15, rx: 2, transform: 'rotate(45)' }),
        svg('text', { class: 'rm-notable-mark', y: 4.5, 'text-anchor': 'middle', text: '!' }));
      if (size.full) g.append(svg('text', { class: 'rm-notable-title', y: 27, 'text-anchor': 'middle', text: name }));
      root.append(g);
    }

    // 10. Stops: nearby stops share a pin; stop 1's pin is on top and haloed.
    for (let i = groups.length - 1; i >= 0; i--) {
      const g = groups[i], { label, w } = g;
      const pin = svg('g', { class: `rm-stop${i === 0 ? ' is-first' : ''}`, transform: `translate(${f1(g.at[0])} ${f1(g.at[1])})`, 'data-stops': label },
        tip(g.stops.map((s) => `${s.n}. ${kindLabel(s.kind)}: ${s.text}`).join('\n')));
      if (i === 0) pin.append(svg('rect', { class: 'rm-halo', x: -w / 2 - 6, y: -size.pin - 6, width: w + 12, height: 2 * size.pin + 12, rx: size.pin + 6 }));
      pin.append(svg('rect', { class: 'rm-pin', x: -w / 2, y: -size.pin, width: w, height: 2 * size.pin, rx: size.pin }));
      pin.append(svg('text', { class: 'rm-pin-text', y: size.full ? 4.8 : 4.2, 'text-anchor': 'middle', text: label }));
      root.append(pin);
    }

    // 11. The player.
    if (m.player) {
      const [x, y] = px(m.player);
      root.append(svg('g', { class: 'rm-player', transform: `translate(${f1(x)} ${f1(y)})` },
        tip(m.subzone ? `You · ${m.subzone}` : 'You'),
        svg('circle', { class: 'rm-player-ring', r: 10 }),
        svg('circle', { class: 'rm-player-dot', r: 6 })));
    }

    // 12. Compass and scale bar.
    if (size.full) {
      root.append(svg('g', { class: 'rm-compass', transform: `translate(${size.w - 36} 36)` },
        svg('circle', { r: 20 }), svg('path', { d: 'M0-15 5-2H-5Z' }), svg('text', { y: 14, 'text-anchor': 'middle', text: 'N' })));
      root.append(svg('g', { class: 'rm-scale', transform: `translate(18 ${size.h - 18})` },
        svg('path', { d: `M0-6V0H${f1(scaleLen)}V-6` }),
        svg('text', { x: f1(scaleLen + 8), y: 1, text: scaleText(scaleYards) })));
    }
    return { el: root, length, creatureAreas };
  }

  // ---- the cards ----

  const storedView = () => (stored('kv.mapView') === 'route' ? 'route' : 'zone');

  function noteLine(m, length) {
    const parts = [];
    if (m.stops.length) parts.push(plural(m.stops.length, 'stop', 'stops'));
    if (length > 0) parts.push(`about ${travelText(length)} of travel`);
    if (m.notables.length) parts.push(`${m.notables.length} worth doing nearby`);
    if (m.elsewhere) parts.push(`${plural(m.elsewhere, 'stop', 'stops')} on the other continent`);
    if (m.unplaced) parts.push(`${plural(m.unplaced, 'step has', 'steps have')} no known location`);
    return parts.length ? h('p', { class: 'rm-note muted small', text: parts.join(' · ') }) : null;
  }

  function legend(m, map) {
    const item = (cls, text, title) => h('li', { title }, h('span', { class: `rm-key ${cls}` }), text);
    return h('ul', { class: 'rm-legend' },
      item('key-you', 'You'), item('key-stop', 'Next stops'), item('key-notable', 'Worth doing'),
      m.focus ? [item('key-town', 'Town'), item('key-fp', 'Flight master')] : null,
      map.creatureAreas ? item('key-mob', 'Creatures (levels)',
        'Coloured by their levels against yours: grey far below, green below, gold about yours, orange above, red far above') : null);
  }

  function routeCard(ch) {
    const m = ch && ch.snapshot ? routeModel(ch) : null;
    const head = h('div', { class: 'card-head' }, h('h2', { text: 'Route map' }));
    if (!m || !drawable(m, FULL)) {
      const text = m && m.open
        ? 'Your route has no map positions yet: sync from Wayloom 0.9.3 or later to see its steps on the map.'
        : 'No route to draw yet: the addon plans a route from your quest log. Pick up a few quests and sync again.';
      return h('div', { class: 'card routemap-card is-empty' }, head,
        h('p', { class: 'rm-empty muted', text }), m ? noteLine(m, 0) : null);
    }
    const view = storedView();
    if (m.focus && m.stops.length) {
      head.append(segmented('map-view', [['zone', 'Whole zone'], ['route', 'Route']], view, (v) => {
        store('kv.mapView', v === 'route' ? 'route' : 'zone');
        renderRouteMap();
      }));
    }
    const map = drawMap(m, FULL, view);
    const frameEl = h('div', { class: 'rm-frame' }, map.el);
    centreWhenShown(frameEl);
    return h('div', { class: 'card routemap-card' }, head,
      frameEl,
      legend(m, map), noteLine(m, map.length),
      h('p', { class: 'rm-credit faint small', text: "Wayloom's own map, drawn from where creatures and NPCs stand and the game's subzone areas (pfQuest data); zone shapes are approximate." }));
  }

  // On narrow screens the full map scrolls sideways; it is centred whenever
  // its frame changes width (the Route view may be hidden when it is drawn).
  let frameWatch = null;
  function centreWhenShown(frameEl) {
    if (typeof ResizeObserver === 'undefined') return;
    if (!frameWatch) {
      frameWatch = new ResizeObserver((entries) => {
        for (const { target } of entries) target.scrollLeft = (target.scrollWidth - target.clientWidth) / 2;
      });
    }
    frameWatch.disconnect();
    frameWatch.observe(frameEl);
  }

  // The small map is framed for its box's own shape (360 x 320 until the
  // box is laid out), one unit about one pixel, so a band or a tall column
  // crops nothing; it is redrawn when the box changes size.
  let miniBox = { w: SMALL.w, h: SMALL.h };
  let miniWatch = null;
  function watchMiniBox(mini) {
    if (miniWatch || typeof ResizeObserver === 'undefined') return;
    miniWatch = new ResizeObserver(() => {
      const r = (mini.firstElementChild || mini).getBoundingClientRect();
      if (r.width < 1 || r.height < 1) return;  // hidden
      const w = Math.round(Math.min(900, Math.max(200, r.width))), hgt = Math.round(Math.min(700, Math.max(160, r.height)));
      if (Math.abs(w - miniBox.w) < 3 && Math.abs(hgt - miniBox.h) < 3) return;
      miniBox = { w, h: hgt };
      renderRouteMap();
    });
    miniWatch.observe(mini);
  }

  function miniMap(m) {
    const map = drawMap(m, { ...SMALL, ...miniBox }, 'route');
    const open = () => showTab('route');
    return h('div', {
      class: 'card rm-mini', role: 'link', tabindex: '0', title: 'Open the route map',
      onclick: open, onkeydown: (e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); open(); } },
    }, map.el);
  }

  // Everything a map shows, to redraw only when it changed.
  function signature(ch) {
    if (!ch || !ch.snapshot) return [ch && ch.key];
    const snap = ch.snapshot;
    const c = typeof liveChar === 'function' ? liveChar(ch) : snap.character;
    return [ch.key, snap.savedAt, [...doneInGame(ch)], c && c.level, snap.character && snap.character.faction,
      snap.location, snap.plan && snap.plan.steps, snap.notable];
  }

  // Fills the Route view's map card and the Today mini map.
  function renderRouteMap() {
    if (typeof state === 'undefined' || !state) return;
    const ch = current();
    const sig = JSON.stringify(signature(ch));
    patch($('routemap'), [sig, storedView()], () => routeCard(ch));
    const mini = $('today-map');
    watchMiniBox(mini);
    patch(mini, [sig, miniBox.w, miniBox.h], () => {
      const m = ch && ch.snapshot ? routeModel(ch) : null;
      const shows = !!m && drawable(m, SMALL);
      mini.hidden = !shows;
      if (mini.parentElement) mini.parentElement.classList.toggle('has-map', shows);
      return shows ? miniMap(m) : [];
    });
  }

  window.renderRouteMap = renderRouteMap;
})();
