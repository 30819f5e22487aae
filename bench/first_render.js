// first_render: time from opening the token link to the first fully drawn
// Today view (character bar, next step, Coach's plan) with COUNT characters,
// in Debian's chromium driven by Playwright, and the size of the page files.
// usage: node bench/first_render.js KORVEL_COMPANION MAKE_GAME [COUNT] [RUNS]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startProgram, launchBrowser } = require('./dashboard_program');

const [binary, makeGame, countText = '50', runsText = '20'] = process.argv.slice(2);
if (!binary || !makeGame) {
  console.error('usage: node bench/first_render.js KORVEL_COMPANION MAKE_GAME [COUNT] [RUNS]');
  process.exit(2);
}
const count = Number(countText), runs = Number(runsText);

function median(xs) { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; }
function p90(xs) { const s = xs.slice().sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * 0.9))]; }

async function main() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kv-first-render-'));
  const wow = path.join(home, 'wow');
  execFileSync(makeGame, [wow, String(count)]);
  const program = await startProgram(binary, home, wow, count);
  const browser = await launchBrowser();
  const wall = [], inPage = [];
  for (let run = 0; run <= runs; run++) {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    // Marks the moment the view is fully drawn, measured from navigation start.
    await page.addInitScript(() => {
      localStorage.setItem('wl.welcome', 'later');
      new MutationObserver((_, observer) => {
        const done = document.querySelector('#hero .hero-name') && document.querySelector('#next-up .next-title') &&
          document.querySelector('#plan-card .card-head') && document.querySelector('#settings-view .settings-group');
        if (done) { window.__drawn = performance.now(); observer.disconnect(); }
      }).observe(document, { childList: true, subtree: true });
    });
    const start = performance.now();
    await page.goto(program.link);
    await page.waitForFunction(() => window.__drawn !== undefined, null, { polling: 'raf' });
    const end = performance.now();
    if (run > 0) {  // the first run warms the browser's caches of its own
      wall.push(end - start);
      inPage.push(await page.evaluate(() => window.__drawn));
      if (process.env.KV_DETAIL) console.log(JSON.stringify(await page.evaluate(() => { const n = performance.getEntriesByType("navigation")[0]; return { redirect: n.redirectEnd, response: n.responseEnd, dcl: n.domContentLoadedEventEnd, drawn: window.__drawn, res: performance.getEntriesByType("resource").map((r) => [r.name.split("/").pop(), Math.round(r.startTime), Math.round(r.responseEnd)]) }; })));
    }
    await context.close();
  }
  await browser.close();
  program.stop();
  fs.rmSync(home, { recursive: true, force: true });

  const web = path.join(__dirname, '../src/app/static');
  let pages = 0, fonts = 0;
  for (const name of fs.readdirSync(web, { recursive: true })) {
    const file = path.join(web, name);
    if (!fs.statSync(file).isFile()) continue;
    if (name.startsWith('fonts')) fonts += fs.statSync(file).size; else pages += fs.statSync(file).size;
  }
  console.log(`characters ${count}, runs ${runs}`);
  console.log(`token link to drawn view (driver): median ${median(wall).toFixed(0)} ms, p90 ${p90(wall).toFixed(0)} ms`);
  console.log(`navigation start to drawn view (in page): median ${median(inPage).toFixed(0)} ms, p90 ${p90(inPage).toFixed(0)} ms`);
  console.log(`page files ${(pages / 1024).toFixed(1)} KiB, typefaces ${(fonts / 1024).toFixed(1)} KiB`);
}

main().catch((err) => { console.error(err); process.exit(1); });
