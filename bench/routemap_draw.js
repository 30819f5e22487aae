// routemap_draw: how long the route map takes to draw, and a full re-render
// of the Today view with its small map, in Debian's chromium driven by
// Playwright. The character stands in The Barrens (a big zone with many
// places) with a plan of 8 placed steps and 6 notable starts nearby.
// usage: node bench/routemap_draw.js KORVEL_COMPANION [RUNS]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startProgram, launchBrowser } = require('./dashboard_program');
const { savedVariablesText } = require(path.join(__dirname, '../e2e/support/saved_variables'));
const { richSync } = require(path.join(__dirname, '../e2e/support/rich_save'));

const [binary, runsText = '300'] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node bench/routemap_draw.js KORVEL_COMPANION [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);

// A world point at The Barrens' map percentages.
function barrens(xPct, yPct) {
  const [top, bottom, left, right] = [1612.49987793, -5143.75, 2622.91650391, -7510.41650391];
  return { c: 1, x: Math.round(top - (yPct / 100) * (top - bottom)), y: Math.round(left - (xPct / 100) * (left - right)) };
}

function benchSync() {
  const sync = richSync({ savedAt: Math.floor(Date.now() / 1000) - 30 });
  sync.location = { zone: 'The Barrens', subzone: 'The Crossroads', world: barrens(52, 30) };
  const spots = [[51, 31], [51, 31], [49, 38], [45, 42], [44, 50], [47, 58], [52, 62], [56, 66]];
  sync.plan.steps = spots.map(([x, y], i) => ({ kind: i % 2 ? 'turnin' : 'objective', text: `Quest step ${i + 1}`, detail: '~10m', at: barrens(x, y) }));
  sync.notable = [[53, 34], [48, 44], [42, 48], [50, 60], [55, 64], [46, 36]].map(([x, y], i) => ({
    id: `n${i}`, title: `Notable quest ${i + 1}`, kind: 'gear', minLevel: 20, reward: 'Gear', at: barrens(x, y),
  }));
  return sync;
}

function quantile(xs, q) { const s = xs.slice().sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * q))]; }

async function main() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kv-routemap-'));
  const wow = path.join(home, 'wow');
  const sync = benchSync();
  const [name, realm] = sync.character.key.split('-');
  const file = path.join(wow, '_classic_era_/WTF/Account/ACCOUNT', realm, name, 'SavedVariables/Wayloom.lua');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, savedVariablesText(sync));
  const program = await startProgram(binary, home, wow, 1);
  const browser = await launchBrowser();
  const page = await (await browser.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
  await page.addInitScript(() => localStorage.setItem('wl.welcome', 'later'));
  await page.goto(program.link);
  await page.waitForSelector('#today-map svg .rm-stop');
  // Each run forgets what the containers drew, redraws, and forces style and
  // layout so the figure holds the browser's work as well as the script's.
  const figures = await page.evaluate((n) => {
    const forget = (ids) => ids.forEach((id) => { const el = document.getElementById(id); if (el) delete el.dataset.sig; });
    const time = (ids, draw) => {
      const out = [];
      for (let i = 0; i < n + 10; i++) {
        forget(ids);
        const t = performance.now();
        draw();
        document.body.getBoundingClientRect();
        document.querySelector('#routemap svg').getBBox();
        if (i >= 10) out.push(performance.now() - t);  // the first runs warm up
      }
      return out;
    };
    return {
      map: time(['routemap', 'today-map'], () => renderRouteMap()),
      today: time(['today', 'stale-notice', 'routemap', 'today-map'], () => renderToday()),
      stops: document.querySelectorAll('#routemap .rm-stop').length,
      notables: document.querySelectorAll('#routemap .rm-notable').length,
      nodes: document.querySelectorAll('#routemap svg *, #today-map svg *').length,
    };
  }, runs);
  await browser.close();
  program.stop();
  fs.rmSync(home, { recursive: true, force: true });
  const line = (label, xs) => console.log(`${label}: median ${quantile(xs, 0.5).toFixed(2)} ms, p95 ${quantile(xs, 0.95).toFixed(2)} ms`);
  console.log(`runs ${runs}; pins ${figures.stops}, notable starts ${figures.notables}, SVG elements ${figures.nodes}`);
  line('route map, both sizes', figures.map);
  line('Today re-render with its map', figures.today);
}

main().catch((err) => { console.error(err); process.exit(1); });
