// armory_icons: a cold paper doll of 19 item icons whose image host answers
// after 5 seconds, and GET /api/state meanwhile. Signs in (server mode)
// against the Battle.net fakes of the browser tests, asks for 19 uncached
// icons at once, and times /api/state back to back until they are served.
// usage (from e2e/): node ../bench/armory_icons.js KORVEL_COMPANION
'use strict';
const path = require('node:path');
process.env.KV_COMPANION = path.resolve(process.argv[2] || '');
const { Companion } = require('../e2e/support/companion');
const { startFakeBnet } = require('../e2e/support/fake_bnet');

function pct(xs, p) { const s = xs.slice().sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; }

async function main() {
  const fake = await startFakeBnet();
  fake.imageDelay = 5000;
  const c = await Companion.start({ env: fake.env('server'), settings: { autoAdvice: false } });
  const cookie = { Cookie: `korvel_companion=${c.token}` };
  const base = `http://127.0.0.1:${c.port}`;
  try {
    const login = await (await fetch(`${base}/api/bnet/login`, { method: 'POST', headers: Object.assign({ 'Content-Type': 'application/json' }, cookie), body: '{}' })).json();
    const toDone = (await fetch(login.url, { redirect: 'manual' })).headers.get('location');
    await fetch(toDone.replace('localhost', '127.0.0.1'), { headers: { Host: `localhost:${c.port}` } });
    await c.waitFor(async () => (await c.state()).bnet.connected, 5000, 'the sign-in');

    const started = Date.now();
    let iconsDone = 0;
    const icons = Array.from({ length: 19 }, (_, i) => fetch(`${base}/api/bnet/icon/item/${30001 + i}`, { headers: cookie })
      .then((r) => r.arrayBuffer().then(() => r.status)).finally(() => { iconsDone++; }));
    const times = [];
    while (iconsDone < 19) {
      const t = performance.now();
      const res = await fetch(`${base}/api/state`, { headers: cookie });
      await res.text();
      times.push(performance.now() - t);
    }
    const statuses = await Promise.all(icons);
    console.log(`19 cold icons served in ${((Date.now() - started) / 1000).toFixed(1)} s, statuses ${[...new Set(statuses)].join(',')}`);
    console.log(`GET /api/state meanwhile: ${times.length} requests, median ${pct(times, 0.5).toFixed(2)} ms, p99 ${pct(times, 0.99).toFixed(2)} ms, worst ${Math.max(...times).toFixed(2)} ms`);
  } finally {
    await c.stop();
    await fake.close();
  }
}

main().catch((err) => { console.error(err); process.exit(1); });
