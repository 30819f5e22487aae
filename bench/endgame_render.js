// endgame_render: script time of drawing the Level 60 tab's eight full
// cards (facts, tables, goal form) for a heavy level-60 save (2,000 recipes,
// 500 mobs, 50 other characters), in Debian's chromium driven by Playwright.
// The cards' data is loaded once; each run draws them anew from it. Also
// the whole POST /api/endgame answer as the page receives it.
// usage: node bench/endgame_render.js KORVEL_COMPANION [RUNS]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startProgram, launchBrowser } = require('./dashboard_program');
const { savedVariablesText, sampleSync } = require('../e2e/support/saved_variables');

const [binary, runsText = '30'] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node bench/endgame_render.js KORVEL_COMPANION [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);

function heavySave(now) {
  const sync = sampleSync({ level: 60, key: 'Heavy-Whitemane', savedAt: now });
  sync.character.money = 25000000;
  sync.kills = { mobs: Array.from({ length: 500 }, (_, i) => ({ name: `Mob ${i}`, kills: 20 + (i % 90), looted: 18 + (i % 80), valuePerCorpse: 150 + (i % 400) })) };
  sync.endgame = {
    recipes: Array.from({ length: 2000 }, (_, i) => ({ profession: 'Alchemy', name: `Recipe ${i}`, itemID: 10000 + i, price: i % 3 ? 5000 + 17 * i : 0,
      reagents: [{ itemID: 1, count: 2, name: 'Herb', price: 800 }, { itemID: 2, count: 1, name: 'Vial' }] })),
    runs: { recent: Array.from({ length: 30 }, (_, i) => ({ name: i % 2 ? 'Stratholme' : 'Scholomance', start: now - i * 20000, minutes: 55 + i, loot: [{ name: 'Blue', quality: 3 }] })) },
    attunements: [{ name: 'Molten Core', done: true }, { name: "Onyxia's Lair" }],
    resistances: { fire: 60 },
    consumables: Array.from({ length: 12 }, (_, i) => ({ itemID: i + 1, name: `Potion ${i}`, count: 5 })),
    honor: { rank: 6, rankName: 'Senior Sergeant', progress: 40, weekHK: 200, weekHonor: 9000 },
    journey: { readiness: 62, items: Array.from({ length: 40 }, (_, i) => ({ itemID: 13000 + i, name: `Upgrade ${i}`, slot: 'Chest', percent: 10 + i, instance: 'Stratholme', from: 'A boss', chance: 4, runs: 17 })),
      instances: [{ name: 'Stratholme', value: 4.5, items: 20 }, { name: 'Molten Core', value: 9, items: 20, raid: true }] },
  };
  return sync;
}

function median(xs) { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; }

async function main() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kv-endgame-render-'));
  const wow = path.join(home, 'wow');
  const now = Math.floor(Date.now() / 1000);
  const write = (sync) => {
    const [name, realm] = sync.character.key.split('-');
    const file = path.join(wow, '_classic_era_/WTF/Account/ACCOUNT', realm, name, 'SavedVariables/Wayloom.lua');
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, savedVariablesText(sync));
  };
  fs.mkdirSync(path.join(wow, '_classic_era_/Interface/AddOns/Wayloom'), { recursive: true });
  fs.writeFileSync(path.join(wow, '_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc'), '## Version: 1.2.0\n');
  for (let i = 0; i < 50; i++) write(sampleSync({ level: 20 + (i % 40), key: `Alt${i}-Whitemane`, savedAt: now - 3600 - i }));
  write(heavySave(now));
  const program = await startProgram(binary, home, wow, 51);
  const browser = await launchBrowser();
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.addInitScript(() => { localStorage.setItem('wl.welcome', 'later'); localStorage.setItem('kv.character', 'Heavy-Whitemane'); });
  await page.goto(`${program.link}#endgame`);
  await page.locator('.nav [data-tab="endgame"]').click();
  await page.waitForFunction(() => document.querySelectorAll('.eg-card').length === 8);
  const times = await page.evaluate((n) => {
    const out = [];
    for (let i = 0; i < n; i++) {
      delete $('endgame-view').dataset.sig;
      const start = performance.now();
      renderEndgame();
      out.push(performance.now() - start);
    }
    return out;
  }, runs);
  // The whole answer of POST /api/endgame over the loopback socket, as the page asks.
  const answers = await page.evaluate(async (n) => {
    const out = [];
    for (let i = 0; i <= n; i++) {
      const start = performance.now();
      await post('/api/endgame', { key: 'Heavy-Whitemane' });
      if (i > 0) out.push(performance.now() - start);
    }
    return out;
  }, runs);
  await browser.close();
  program.stop();
  fs.rmSync(home, { recursive: true, force: true });
  console.log(`POST /api/endgame from the page: median ${median(answers).toFixed(2)} ms, worst ${Math.max(...answers).toFixed(2)} ms over ${runs} requests`);
  console.log(`eight full cards drawn: median ${median(times).toFixed(2)} ms of script, first ${times[0].toFixed(2)} ms, worst ${Math.max(...times).toFixed(2)} ms over ${runs} draws`);
}

main().catch((err) => { console.error(err); process.exit(1); });
