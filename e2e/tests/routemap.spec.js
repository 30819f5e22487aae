// The route map: which zone a point is drawn in, the numbered stops and
// their shared pins, notable starts in reach, the framing choices, the
// nothing-to-draw texts, the Today view's small map, town names beside the
// pins, creature areas with their levels, and the zone table and its
// generator.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { test, expect, open, screenshots } = require('../support/fixtures');
const { richSync } = require('../support/rich_save');

test.use({ companionOptions: { settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-routemap-000000000' } } });

// Zone rectangles [top, bottom, left, right] in world yards.
const ELWYNN = [-7939.58300781, -10254.1660156, 1535.41662598, -1935.41662598];
const BARRENS = [1612.49987793, -5143.75, 2622.91650391, -7510.41650391];
const WESTFALL = [-9400.0, -11733.3330078, 3016.66650391, -483.333312988];
const STORMWIND = [-8278.85058594, -9175.20507812, 1380.97143555, 36.700630188];

// A world point at a zone's map percentages (x across from the west, y down from the north).
function at(rect, xPct, yPct, c) {
  const [top, bottom, left, right] = rect;
  return { c, x: Math.round(top - (yPct / 100) * (top - bottom)), y: Math.round(left - (xPct / 100) * (left - right)) };
}
const elwynn = (x, y) => at(ELWYNN, x, y, 0);
const barrens = (x, y) => at(BARRENS, x, y, 1);
const yardsNorth = (p, yards) => ({ c: p.c, x: p.x + yards, y: p.y });

// The zone table as the page loads it.
const ZONES = new Function(`${fs.readFileSync(path.join(__dirname, '../../src/app/static/zonemaps.js'), 'utf8')}; return ZONE_MAPS;`)();

// The world point of a place's mark in the zone table.
function markOf(zoneName, placeName) {
  const z = ZONES.find((e) => e.name === zoneName);
  const p = z.places.find((e) => e[0] === placeName);
  const [top, bottom, left, right] = z.rect;
  return { c: z.c, x: top - (p[2] / 1000) * (top - bottom), y: left - (p[1] / 1000) * (left - right) };
}

// A save of a character standing at `world` in `zone` with the given plan steps and notable starts.
function mapSync({ world, zone = '', subzone = '', steps = [], notable = [], faction = 'Horde', level = 24 }) {
  const sync = richSync({ savedAt: Math.floor(Date.now() / 1000) - 20, level });
  sync.character.faction = faction;
  if (faction === 'Alliance') Object.assign(sync.character, { race: 'Human', class: 'Paladin', spec: 'Retribution' });
  sync.location = { zone, subzone };
  if (world) sync.location.world = world;
  sync.plan = { steps };
  if (notable.length) sync.notable = notable;
  return sync;
}

function step(n, atPoint, kind = 'objective') {
  const s = { kind, text: `${kind === 'turnin' ? 'Turn in: ' : ''}Quest number ${n}` };
  if (atPoint) s.at = atPoint;
  return s;
}

async function saveAndOpen(page, companion, sync, tab = 'route') {
  await companion.sync({ key: sync.character.key, savedAt: sync.savedAt }, sync);
  await page.addInitScript(() => localStorage.setItem('wl.welcome', 'later'));
  await open(page, companion);
  if (tab === 'route') await page.locator('.nav [data-tab="route"]').click();
}

// The centre of an element's box on screen.
async function centre(locator) {
  const b = await locator.boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

const PLACEMENTS = [
  { name: 'Elwynn Forest', zone: 'Elwynn Forest', subzone: 'Goldshire', world: elwynn(42, 65),
    stops: [elwynn(48, 42), elwynn(24, 78), elwynn(64, 70)], faction: 'Alliance' },
  { name: 'The Barrens', zone: 'The Barrens', subzone: 'The Crossroads', world: barrens(52, 30),
    stops: [barrens(50, 34), barrens(62, 38), barrens(45, 58)], town: 'The Crossroads', shot: 'route-barrens' },
  // The first stop lies in another zone: its outline and name lead the way.
  { name: 'Elwynn Forest', zone: 'Elwynn Forest', subzone: 'Goldshire', world: elwynn(42, 65),
    stops: [at(WESTFALL, 50, 50, 0)], next: 'Westfall', faction: 'Alliance' },
  // Standing in a capital draws the surrounding zone, never the capital.
  { name: 'Elwynn Forest', zone: 'Stormwind City', subzone: 'Trade District', world: at(STORMWIND, 60, 60, 0),
    stops: [elwynn(42, 65)], faction: 'Alliance' },
];

for (const c of PLACEMENTS) {
  test(`a player in ${c.zone} is drawn on the map of ${c.name}${c.next ? `, the route leading into ${c.next}` : ''}`, async ({ page, companion }, testInfo) => {
    const sync = mapSync({ world: c.world, zone: c.zone, subzone: c.subzone, faction: c.faction, steps: c.stops.map((p, i) => step(i + 1, p)) });
    await saveAndOpen(page, companion, sync);
    const map = page.locator('#routemap svg.routemap-svg');
    await expect(map).toHaveAttribute('data-zone', c.name);
    await expect(map.locator('.rm-title')).toHaveText(c.name.toUpperCase());
    await expect(map.locator('.rm-stop')).toHaveCount(c.stops.length);
    expect(await map.locator('.rm-stop').evaluateAll((pins) => pins.map((p) => p.dataset.stops).sort()))
      .toEqual(c.stops.map((_, i) => String(i + 1)).sort());
    await expect(map.locator('.rm-player title')).toHaveText(`You · ${c.subzone}`);
    const you = await centre(map.locator('.rm-player-dot'));
    const land = await map.locator('.rm-land').boundingBox();
    expect(you.x).toBeGreaterThan(land.x);
    expect(you.x).toBeLessThan(land.x + land.width);
    expect(you.y).toBeGreaterThan(land.y);
    expect(you.y).toBeLessThan(land.y + land.height);
    await expect(map).toHaveAttribute('data-next', c.next || '');
    await expect(map.locator('.rm-title-next')).toHaveCount(c.next ? 1 : 0);
    if (c.next) {
      await expect(map.locator('.rm-title-next')).toHaveText(`NEXT STOP IN ${c.next.toUpperCase()}`);
      await expect(map.locator('.rm-next')).toHaveCount(1);
    }
    if (c.town) {
      await expect(map.locator('.rm-label.kind-town', { hasText: c.town })).toHaveCount(1);
      await expect(map.locator('.rm-fp').first()).toBeVisible();
    }
    if (c.shot) await screenshots(page, testInfo, c.shot);
  });
}

test('a full route in Elwynn: pins, halo, notable reach, the note, the toggle and the Today mini map', async ({ page, companion }, testInfo) => {
  const player = elwynn(42, 65);
  const notableNear = yardsNorth(player, 500);
  const notableFar = { c: 0, x: player.x, y: player.y + 950 };  // 950 yards west of the player
  // The save holds at most 8 plan steps; step 6 is on the other continent.
  const placed = [
    elwynn(44, 58), elwynn(44, 58),  // accept and hand in at one spot: one pin "1·2"
    elwynn(52, 52), elwynn(60, 60), elwynn(66, 70), barrens(50, 30), elwynn(72, 74), elwynn(80, 66),
  ];
  const steps = placed.map((p, i) => step(i + 1, p, i === 1 ? 'turnin' : 'objective'));
  const sync = mapSync({
    world: player, zone: 'Elwynn Forest', subzone: 'Goldshire', faction: 'Alliance', steps,
    notable: [
      { id: 'n1', title: 'The Collector', kind: 'gear', minLevel: 10, reward: 'Bag', at: notableNear },
      { id: 'n2', title: 'Far Away Quest', kind: 'xp', minLevel: 10, reward: 'XP', at: notableFar },
    ],
  });
  const drawn = [player, ...placed.filter((p) => p.c === 0)];
  expect(Math.min(...drawn.map((p) => Math.hypot(notableFar.x - p.x, notableFar.y - p.y)))).toBe(950);
  await saveAndOpen(page, companion, sync);

  const card = page.locator('#routemap .routemap-card');
  const map = card.locator('svg.routemap-svg');
  // Seven stops keep their plan numbers; stops 1 and 2 share a pin that has the halo.
  await expect(map.locator('.rm-stop')).toHaveCount(6);
  const pins = await map.locator('.rm-stop').evaluateAll((els) => els.map((e) => [e.dataset.stops, e.classList.contains('is-first')]));
  expect(pins.map((p) => p[0]).sort()).toEqual(['1·2', '3', '4', '5', '7', '8'].sort());
  expect(pins.filter((p) => p[1])).toEqual([['1·2', true]]);
  // Drawn last, so stop 1's pin lies on top.
  expect(pins[pins.length - 1][0]).toBe('1·2');
  await expect(map.locator('.rm-stop.is-first title')).toHaveText('1. Do: Quest number 1\n2. Turn in: Quest number 2');
  // The notable start within reach is drawn, the one 950+ yards away is not.
  await expect(map.locator('.rm-notable')).toHaveCount(1);
  await expect(map.locator('.rm-notable title')).toHaveText('The Collector — Bag');
  await expect(card.locator('.rm-note')).toContainText('7 stops');
  await expect(card.locator('.rm-note')).toContainText('1 worth doing nearby');
  await expect(card.locator('.rm-note')).toContainText('1 stop on the other continent');
  await expect(card.locator('.rm-note')).toContainText(/about [\d,]+0 yd of travel/);
  await expect(card.locator('.rm-legend li')).toHaveText(['You', 'Next stops', 'Worth doing', 'Town', 'Flight master', 'Creatures (levels)']);
  await expect(card.locator('.rm-credit')).not.toBeEmpty();

  await screenshots(page, testInfo, 'route');

  // The toggle: "Whole zone" by default, "Route" frames the route closer and is remembered.
  const scale = map.locator('.rm-scale text');
  await expect(card.locator('.segmented input:checked')).toHaveValue('zone');
  const wholeScale = await scale.textContent();
  await card.locator('.segmented label', { hasText: 'Route' }).click();
  expect(await page.evaluate(() => localStorage.getItem('kv.mapView'))).toBe('route');
  await expect(page.locator('#routemap .rm-scale text')).not.toHaveText(wholeScale);
  await screenshots(page, testInfo, 'route-close');

  // The Today view: the small map beside the next-up card opens the Route view.
  await page.locator('.nav [data-tab="today"]').click();
  const mini = page.locator('#today-map');
  await expect(mini).toBeVisible();
  await expect(page.locator('#today-hero')).toHaveClass(/has-map/);
  await expect(mini.locator('.rm-title')).toHaveText('ELWYNN FOREST');
  await expect(mini.locator('.rm-stop')).toHaveCount(6);
  await screenshots(page, testInfo, 'route-today');
  await mini.locator('.rm-mini').click();
  await expect(page.locator('section[data-view="route"]')).toBeVisible();
});

// Waits until the small map has been drawn for its box's shape.
async function smallMapFitted(page, what) {
  await expect.poll(() => page.evaluate(() => {
    const map = document.querySelector('#today-map .rm-mini svg'), box = map.getBoundingClientRect();
    const [, , w, hgt] = map.getAttribute('viewBox').split(' ').map(Number);
    return Math.abs(w / hgt - box.width / box.height) < 0.03;
  }), what).toBe(true);
}

// Where the route and its pins lie over a town's mark, the town's name is
// put beside them and stays whole inside the map, on the full map and on the
// Today view's small map.
async function expectTownReadable(map, frame, town) {
  const label = map.locator('.rm-label.kind-town').filter({ hasText: new RegExp(`^${town}$`) });
  await expect(label).toHaveCount(1);
  const box = await label.boundingBox();
  const shown = await frame.boundingBox();
  expect(box.x >= shown.x && box.y >= shown.y && box.x + box.width <= shown.x + shown.width && box.y + box.height <= shown.y + shown.height,
    `${town}: label ${JSON.stringify(box)} inside the map ${JSON.stringify(shown)}`).toBe(true);
  const covered = await label.evaluate((el) => {
    const r = el.getBoundingClientRect();
    return [...el.ownerSVGElement.querySelectorAll('.rm-pin, .rm-halo, .rm-player-dot')].filter((pin) => {
      const q = pin.getBoundingClientRect();
      return q.left < r.right && q.right > r.left && q.top < r.bottom && q.bottom > r.top;
    }).map((pin) => pin.getAttribute('class'));
  });
  expect(covered, `${town}: pins over its name`).toEqual([]);
}

const TOWNS_UNDER_PINS = [
  { zone: 'The Barrens', town: 'The Crossroads', faction: 'Horde', shot: 'route-crossroads' },
  { zone: 'Westfall', town: 'Sentinel Hill', faction: 'Alliance' },
  { zone: 'Duskwood', town: 'Darkshire', faction: 'Alliance' },
  { zone: 'Tanaris', town: 'Gadgetzan', faction: 'Horde' },
];
for (const t of TOWNS_UNDER_PINS) {
  test(`the name of ${t.town} stays readable with the player and a stop in town`, async ({ page, companion }, testInfo) => {
    const inTown = markOf(t.zone, t.town);
    const away = yardsNorth(inTown, -320);
    const cases = [
      { what: 'the player and stop 1 in town', world: inTown, subzone: t.town, steps: [step(1, inTown, 'turnin'), step(2, away)] },
      { what: 'the player away, stop 1 in town', world: away, subzone: 'On the road', steps: [step(1, inTown, 'turnin'), step(2, yardsNorth(away, -200))] },
    ];
    let sync = null;
    for (const c of cases) {
      const next = mapSync({ world: c.world, zone: t.zone, subzone: c.subzone, faction: t.faction, steps: c.steps });
      if (!sync) await saveAndOpen(page, companion, next);
      else {
        next.savedAt = sync.savedAt + 5;
        await companion.sync({ key: next.character.key, savedAt: next.savedAt }, next);
        await page.locator('.nav [data-tab="route"]').click();
      }
      sync = next;
      const full = page.locator('#routemap svg.routemap-svg');
      await expect(full.locator('.rm-player title')).toHaveText(`You · ${c.subzone}`);
      await expect(full).toHaveAttribute('data-zone', t.zone);
      await expect(full.locator('.rm-stop.is-first')).toHaveAttribute('data-stops', '1');
      await test.step(`${c.what}: full map`, () => expectTownReadable(full, page.locator('#routemap .rm-frame'), t.town));
      if (t.shot && c === cases[0]) await screenshots(page, testInfo, t.shot);
      await page.locator('.nav [data-tab="today"]').click();
      await expect(page.locator('#today-map svg .rm-stop')).not.toHaveCount(0);
      await smallMapFitted(page, c.what);
      await test.step(`${c.what}: small map`, () => expectTownReadable(page.locator('#today-map svg'), page.locator('#today-map .rm-mini'), t.town));
    }
  });
}

// The Today view may give the small map a band or a tall column: it frames
// the route for that shape, so the title, the player and every pin show whole.
test('the small map shows its whole route in a band and in a tall column', async ({ page, companion }) => {
  const player = elwynn(42, 65);
  const sync = mapSync({
    world: player, zone: 'Elwynn Forest', subzone: 'Goldshire', faction: 'Alliance',
    steps: [elwynn(44, 58), elwynn(52, 52), elwynn(60, 60), elwynn(66, 70), elwynn(80, 66)].map((p, i) => step(i + 1, p)),
  });
  await saveAndOpen(page, companion, sync, 'today');
  const shapes = [
    { what: 'a band', columns: 'minmax(0, 1fr)', height: '190px' },
    { what: 'a tall column', columns: 'minmax(0, 1fr) 240px', height: '560px' },
  ];
  const reshape = (s) => page.evaluate(({ columns, height }) => {
    document.getElementById('today-hero').style.gridTemplateColumns = columns;
    document.getElementById('today-map').style.height = height;
  }, s);
  for (const shape of shapes) {
    await reshape(shape);
    const card = page.locator('#today-map .rm-mini');
    // Redrawn for the box: the drawing's own shape follows the card's.
    await smallMapFitted(page, shape.what);
    const shown = await card.boundingBox();
    const outside = await card.locator('svg').evaluate((map, edge) => [...map.querySelectorAll('.rm-title, .rm-player-dot, .rm-pin')].filter((el) => {
      const r = el.getBoundingClientRect();
      return r.left < edge.x || r.top < edge.y || r.right > edge.x + edge.width || r.bottom > edge.y + edge.height;
    }).map((el) => el.getAttribute('class')), shown);
    expect(outside, shape.what).toEqual([]);
    await expect(card.locator('.rm-stop')).toHaveCount(5);
  }
  await reshape({ columns: '', height: '' });
});

// A new character's small map names the starting town beside it: these
// towns have an inn and no flight master.
test('the starting towns are towns of their side on the small map', async ({ page, companion }) => {
  const towns = [
    ['Elwynn Forest', 'Goldshire', 'Alliance'], ['Durotar', 'Razor Hill', 'Horde'], ['Tirisfal Glades', 'Brill', 'Horde'],
    ['Mulgore', 'Bloodhoof Village', 'Horde'], ['Redridge Mountains', 'Lakeshire', 'Alliance'],
  ];
  let savedAt = 0;
  for (const [zone, town, faction] of towns) {
    const mark = markOf(zone, town);
    const sync = mapSync({ world: yardsNorth(mark, 120), zone, faction, level: 5, steps: [step(1, yardsNorth(mark, -150))] });
    if (!savedAt) await saveAndOpen(page, companion, sync, 'today');
    else {
      sync.savedAt = savedAt + 5;
      await companion.sync({ key: sync.character.key, savedAt: sync.savedAt }, sync);
    }
    savedAt = sync.savedAt;
    const mini = page.locator('#today-map svg');
    await expect(mini).toHaveAttribute('data-zone', zone);
    await expect(mini.locator('.rm-label.kind-town', { hasText: town }), town).toHaveClass(/side-friendly/);
    await expect(mini.locator('.rm-place.kind-town.side-friendly title', { hasText: town })).toHaveCount(1);
  }
});

// Creature areas: a disc in the colour of their levels against the
// character's, with the creature's name and levels, on the full map only;
// the legend names them only where they are drawn.
test('creature areas around a new character in Elwynn, coloured by their levels', async ({ page, companion }, testInfo) => {
  const northshire = elwynn(48, 41);
  const sync = mapSync({
    world: northshire, zone: 'Elwynn Forest', subzone: 'Northshire Valley', faction: 'Alliance', level: 3,
    steps: [step(1, elwynn(49, 36)), step(2, elwynn(47, 43), 'turnin'), step(3, markOf('Elwynn Forest', 'Goldshire'))],
  });
  await saveAndOpen(page, companion, sync);
  const card = page.locator('#routemap .routemap-card');
  // The whole zone is framed: every area of Elwynn is drawn.
  await expect(card.locator('.rm-area')).toHaveCount(ZONES.find((z) => z.name === 'Elwynn Forest').places.filter((p) => p[3] === 'mob').length);
  const colours = () => card.locator('.rm-area').evaluateAll((els) => {
    const wanted = ['Kobold Vermin 1–3', 'Defias Thug 2–9', 'Prowler 8–10'];
    return wanted.map((name) => els.find((e) => e.textContent === name).getAttribute('class'));
  });
  expect(await colours()).toEqual(['rm-area lvl-gold', 'rm-area lvl-orange', 'rm-area lvl-red']);
  // Labels carry the name, levels and colour of their area where there is room.
  await expect(card.locator('.rm-label.kind-mob')).not.toHaveCount(0);
  const unmatched = await card.locator('svg').evaluate((map) => [...map.querySelectorAll('.rm-label.kind-mob')].filter((label) => {
    const level = [...label.classList].find((c) => c.startsWith('lvl-'));
    return ![...map.querySelectorAll('.rm-area')].some((area) => area.textContent === label.textContent && area.classList.contains(level));
  }).map((label) => label.textContent));
  expect(unmatched).toEqual([]);
  await expect(card.locator('.rm-legend li')).toHaveText(['You', 'Next stops', 'Worth doing', 'Town', 'Flight master', 'Creatures (levels)']);
  await expect(card.locator('.rm-credit')).toContainText('creatures');
  await screenshots(page, testInfo, 'route-elwynn-new');

  // The small map shows towns alone.
  await page.locator('.nav [data-tab="today"]').click();
  const mini = page.locator('#today-map svg');
  await expect(mini.locator('.rm-label.kind-town', { hasText: 'Goldshire' })).toHaveCount(1);
  await expect(mini.locator('.rm-area, .kind-mob, .kind-place')).toHaveCount(0);
  await page.locator('.nav [data-tab="route"]').click();

  // At level 12 the same areas are far below or below the character.
  const older = mapSync({ world: northshire, zone: 'Elwynn Forest', faction: 'Alliance', level: 12, steps: sync.plan.steps });
  older.savedAt = sync.savedAt + 5;
  await companion.sync({ key: older.character.key, savedAt: older.savedAt }, older);
  await expect.poll(colours).toEqual(['rm-area lvl-grey', 'rm-area lvl-green', 'rm-area lvl-green']);

  // Moonglade has no creature areas: its legend does not promise them.
  const moonglade = ZONES.find((z) => z.name === 'Moonglade');
  const [top, bottom, left, right] = moonglade.rect;
  const middle = { c: 1, x: (top + bottom) / 2, y: (left + right) / 2 };
  const quiet = mapSync({ world: middle, zone: 'Moonglade', faction: 'Alliance', steps: [step(1, yardsNorth(middle, 100))] });
  quiet.savedAt = older.savedAt + 5;
  await companion.sync({ key: quiet.character.key, savedAt: quiet.savedAt }, quiet);
  await expect(card.locator('svg')).toHaveAttribute('data-zone', 'Moonglade');
  await expect(card.locator('.rm-area')).toHaveCount(0);
  await expect(card.locator('.rm-legend li')).toHaveText(['You', 'Next stops', 'Worth doing', 'Town', 'Flight master']);
});

test('a stop turned in according to the chat log drops off and the next stop gets the halo', async ({ page, companion }) => {
  const sync = mapSync({
    world: barrens(52, 30), zone: 'The Barrens',
    steps: [
      { kind: 'turnin', text: 'Turn in: The Forgotten Pools', at: barrens(51, 31) },
      step(2, barrens(45, 40)), step(3, barrens(44, 50)),
    ],
  });
  await saveAndOpen(page, companion, sync);
  const pins = () => page.locator('#routemap .rm-stop').evaluateAll((els) => els.map((e) => [e.dataset.stops, e.classList.contains('is-first')]));
  await expect(page.locator('#routemap .rm-stop')).toHaveCount(3);
  companion.chatLog([[sync.savedAt + 10, 'The Forgotten Pools completed.']]);
  await expect(page.locator('#routemap .rm-stop')).toHaveCount(2);
  expect((await pins()).sort()).toEqual([['2', true], ['3', false]]);
  await expect(page.locator('#routemap .rm-note')).toContainText('2 stops');
});

// The whole zone or the route framing: the scale bar tells how far the frame reaches.
const FRAMINGS = [
  { what: 'view "route" without stops still frames the whole zone', view: 'route', steps: [], scale: '1k yd', toggle: 0 },
  { what: 'view "zone" with a stop frames the whole zone', view: 'zone', steps: [step(1, elwynn(43, 64))], scale: '1k yd', toggle: 1 },
  { what: 'view "route" with a stop frames the route', view: 'route', steps: [step(1, elwynn(43, 64))], scale: '100 yd', toggle: 1 },
];
for (const f of FRAMINGS) {
  test(`framing: ${f.what}`, async ({ page, companion }) => {
    const sync = mapSync({ world: elwynn(42, 65), zone: 'Elwynn Forest', steps: f.steps });
    await page.addInitScript((v) => localStorage.setItem('kv.mapView', v), f.view);
    await saveAndOpen(page, companion, sync);
    const card = page.locator('#routemap .routemap-card');
    await expect(card.locator('svg')).toHaveAttribute('data-zone', 'Elwynn Forest');
    await expect(card.locator('.rm-scale text')).toHaveText(f.scale);
    await expect(card.locator('.segmented')).toHaveCount(f.toggle);
  });
}

test('a point outside every zone draws without a zone, and alone it is nothing to draw', async ({ page, companion }) => {
  const nowhere = { c: 0, x: 30000, y: 30000 };
  const sync = mapSync({ world: nowhere, zone: '', steps: [step(1, yardsNorth(nowhere, 300))] });
  await saveAndOpen(page, companion, sync);
  const map = page.locator('#routemap svg.routemap-svg');
  await expect(map).toHaveAttribute('data-zone', '');
  await expect(map.locator('.rm-stop')).toHaveCount(1);
  await expect(map.locator('.rm-land')).toHaveCount(0);
  await expect(map.locator('.rm-player')).toHaveCount(1);

  // A broken save with a stop a billion yards away still draws, without a grid.
  const broken = mapSync({ world: nowhere, zone: '', steps: [step(1, { c: 0, x: 1e9, y: -1e9 })] });
  broken.savedAt += 3;
  await companion.sync({ key: broken.character.key, savedAt: broken.savedAt }, broken);
  await expect(page.locator('#routemap .rm-leg-first')).toHaveCount(1);
  await expect(page.locator('#routemap .rm-grid')).toHaveAttribute('d', '');

  const alone = mapSync({ world: nowhere, zone: '', steps: [step(1)] });
  alone.savedAt += 5;
  await companion.sync({ key: alone.character.key, savedAt: alone.savedAt }, alone);
  await expect(page.locator('#routemap .rm-empty')).toContainText('0.9.3');
  await expect(page.locator('#routemap svg')).toHaveCount(0);
  await expect(page.locator('#today-map')).toBeHidden();
});

test('a plan of 8 steps without places: nothing to draw, and the note counts them', async ({ page, companion }) => {
  const sync = mapSync({ zone: 'The Barrens', steps: Array.from({ length: 8 }, (_, i) => step(i + 1)) });
  await saveAndOpen(page, companion, sync);
  const card = page.locator('#routemap .routemap-card');
  await expect(card.locator('.rm-empty')).toContainText('sync from Wayloom 0.9.3 or later');
  await expect(card.locator('.rm-note')).toHaveText('8 steps have no known location');
  await expect(card.locator('svg')).toHaveCount(0);
  await page.locator('.nav [data-tab="today"]').click();
  await expect(page.locator('#today-map')).toBeHidden();
  await expect(page.locator('#today-hero')).not.toHaveClass(/has-map/);
});

test('without a plan the card says the addon plans a route from the quest log', async ({ page, companion }) => {
  await saveAndOpen(page, companion, mapSync({ zone: 'The Barrens' }));
  await expect(page.locator('#routemap .rm-empty')).toContainText('quest log');
});

test('texts from the game on the map are shown as text, without colour and link codes', async ({ page, companion }) => {
  const evil = '<img src=x onerror="window.__ran=1"><b>Bold</b>';
  const sync = mapSync({
    world: barrens(52, 30), zone: 'The Barrens', subzone: `Cross${evil}`,
    steps: [{ kind: 'turnin', text: `Turn in: |cff00ff00Green|r  ${evil}`, at: barrens(51, 31) }],
    notable: [{ id: 'n1', title: `/cffff0000Red/r ${evil}`, kind: 'bag', minLevel: 1, reward: '|Hitem:4496|h[Small Brown Pouch]|h', at: barrens(53, 31) }],
  });
  await saveAndOpen(page, companion, sync);
  const map = page.locator('#routemap svg.routemap-svg');
  await expect(map.locator('.rm-stop title')).toHaveText(`1. Turn in: Green ${evil}`);
  await expect(map.locator('.rm-notable title')).toHaveText(`Red ${evil} — [Small Brown Pouch]`);
  await expect(map.locator('.rm-notable-title')).toHaveText(`Red ${evil}`);
  await expect(map.locator('.rm-player title')).toHaveText(`You · Cross${evil}`);
  await expect(page.locator('img[src="x"], #routemap b')).toHaveCount(0);
  expect(await page.evaluate(() => window.__ran)).toBeUndefined();
});

test('gameText removes colour, link and texture codes and folds blanks', async ({ page, companion }) => {
  await open(page, companion);
  const cases = [
    ['|cffff8000Legendary|r item', 'Legendary item'],
    ['/cff1eff00Uncommon/r  and\t\tplain', 'Uncommon and plain'],
    ['Loot |cff0070dd|Hitem:1:0|h[Blue Thing]|h|r now', 'Loot [Blue Thing] now'],
    ['|TInterface\\Icons\\Coin:0|t 5 gold', '5 gold'],
    ['  a   b  ', 'a b'],
    ['line one\nline two', 'line one\nline two'],
    ['and/or w/c', 'and/or w/c'],
  ];
  const got = await page.evaluate((list) => list.map(([input]) => gameText(input)), cases);
  expect(got).toEqual(cases.map((c) => c[1]));
});

test('the zone table: 46 zones, rectangles as the data gives them, flight masters and places inside', async ({ page, companion }) => {
  await open(page, companion);
  const table = await page.evaluate(() => ZONE_MAPS);
  const csv = fs.readFileSync(path.join(__dirname, '../../tools/zonemaps/data/zones.csv'), 'utf8').trim().split('\n').slice(1)
    .map((line) => line.split(','));
  expect(table).toHaveLength(46);
  expect(table.filter((z) => z.c === 0)).toHaveLength(25);
  expect(table.filter((z) => z.c === 1)).toHaveLength(21);
  for (const [area, name, c, left, right, top, bottom] of csv) {
    const z = table.find((e) => e.area === Number(area));
    expect(z, name).toBeTruthy();
    expect([z.name, z.c]).toEqual([name, Number(c)]);
    expect(z.rect).toEqual([Number(top), Number(bottom), Number(left), Number(right)]);
  }
  const inBox = (x, y) => x >= 0 && x <= 1000 && y >= 0 && y <= 1000;
  for (const z of table) {
    expect(z.hi, z.name).toHaveLength(3);
    expect(Array.isArray(z.trails)).toBe(true);
    expect(z.land).toMatch(/^M[\d .MLQZ]+Z$/);
    for (const [x, y, faction] of z.fp) {
      expect(inBox(x, y), `${z.name} flight master ${x},${y}`).toBe(true);
      expect(['A', 'H', 'AH']).toContain(faction);
    }
    for (const p of z.places) {
      expect(p).toHaveLength(8);
      expect(inBox(p[1], p[2]), `${z.name}: ${p[0]}`).toBe(true);
      expect(['city', 'town', 'camp', 'mob', 'place']).toContain(p[3]);
      expect(['A', 'H', 'N', '']).toContain(p[4]);
      // Creature areas have their levels and a radius; nothing else invents levels.
      if (p[3] === 'mob') {
        expect(p[5][0] >= 1 && p[5][0] <= p[5][1] && p[5][1] <= 63 && p[6] > 0, `${z.name}: ${p[0]} ${p[5]}`).toBe(true);
      } else {
        expect(p[5], `${z.name}: ${p[0]}`).toBeNull();
      }
    }
  }
  const creatureRows = fs.readFileSync(path.join(__dirname, '../../tools/zonemaps/data/creatures.csv'), 'utf8').trim().split('\n').length - 1;
  expect(table.flatMap((z) => z.places).filter((p) => p[3] === 'mob')).toHaveLength(creatureRows);
  // A subzone with a flight master or an inn is a town of their side; a
  // neutral inn (Gadgetzan's goblins) makes it a town of both.
  const kindOf = (zone, name) => table.find((z) => z.name === zone).places.find((p) => p[0] === name).slice(3, 5);
  const towns = [
    ['The Barrens', 'The Crossroads', 'H'], ['Elwynn Forest', 'Goldshire', 'A'], ['Durotar', 'Razor Hill', 'H'],
    ['Tirisfal Glades', 'Brill', 'H'], ['Mulgore', 'Bloodhoof Village', 'H'], ['Redridge Mountains', 'Lakeshire', 'A'],
    ['Teldrassil', 'Dolanaar', 'A'], ['Tanaris', 'Gadgetzan', 'N'], ['Westfall', 'Sentinel Hill', 'A'],
  ];
  for (const [zone, name, side] of towns) expect(kindOf(zone, name), name).toEqual(['town', side]);
  // An inn standing in a land feature's subzone does not rename that feature a town.
  expect(kindOf('Ashenvale', 'Night Run')).toEqual(['place', '']);
});

// The generator refuses data it cannot place, names the file and line, and
// leaves the output as it was.
test('the zone table generator refuses a missing column or a row outside every zone, writing nothing', () => {
  const root = path.join(__dirname, '../..');
  const data = path.join(root, 'tools/zonemaps/data');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kv-zonemaps-bad-'));
  const cases = [
    { file: 'creatures.csv', edit: (t) => t.replace('max_level,', ''), error: /creatures\.csv has no column max_level/ },
    { file: 'innkeepers.csv', edit: (t) => t.replace(/^name,zone,faction,continent,zone_x_pct,zone_y_pct/m, 'name,zone,faction,continent,x,zone_y_pct'), error: /innkeepers\.csv has no column zone_x_pct/ },
    { file: 'creatures.csv', edit: (t) => `${t.trimEnd()}\nNowhere,9999,0,50.0,50.0,5.0,10,12,40,Ghost\n`, error: /creatures\.csv line 611: area 9999 is none of the zones/ },
    { file: 'towns.csv', edit: (t) => t.replace(',Alterac Mountains,36,0,82.09,', ',Alterac Mountains,36,0,182.09,'), error: /towns\.csv line 2: zone_x_pct 182\.09 lies outside the zone/ },
    { file: 'flightmasters.csv', edit: (t) => t.replace(',0,45.7,46.1,', ',0,45.7,north,'), error: /flightmasters\.csv line 2: zone_y_pct is 'north', not a number/ },
  ];
  for (const c of cases) {
    const folder = path.join(dir, 'data');
    fs.rmSync(folder, { recursive: true, force: true });
    fs.cpSync(data, folder, { recursive: true });
    const text = fs.readFileSync(path.join(folder, c.file), 'utf8');
    const bad = c.edit(text);
    expect(bad, c.file).not.toBe(text);
    fs.writeFileSync(path.join(folder, c.file), bad);
    const out = path.join(dir, 'zonemaps.js');
    fs.writeFileSync(out, 'the previous table');
    let failure = null;
    try {
      execFileSync('python3', [path.join(root, 'tools/zonemaps/make_zonemaps.py'), folder, out], { stdio: 'pipe' });
    } catch (err) {
      failure = err;
    }
    expect(failure, c.file).not.toBeNull();
    expect(failure.status).toBe(1);
    expect(String(failure.stderr)).toMatch(c.error);
    expect(String(failure.stderr)).toMatch(/nothing written/);
    expect(fs.readFileSync(out, 'utf8')).toBe('the previous table');
    expect(fs.readdirSync(dir).sort()).toEqual(['data', 'zonemaps.js']);
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

test('the committed zone table is what the generator makes from the data folder', () => {
  const root = path.join(__dirname, '../..');
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'kv-zonemaps-')), 'zonemaps.js');
  execFileSync('python3', [path.join(root, 'tools/zonemaps/make_zonemaps.py'), path.join(root, 'tools/zonemaps/data'), out]);
  expect(fs.readFileSync(out, 'utf8')).toBe(fs.readFileSync(path.join(root, 'src/app/static/zonemaps.js'), 'utf8'));
  fs.rmSync(path.dirname(out), { recursive: true, force: true });
});
