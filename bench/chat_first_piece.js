// chat_first_piece: how long a piece of the coach's answer takes from the
// moment the (fake) vendor writes it to the moment the page shows it: the
// program's vendor call, its event stream and the page's reader together.
// The real program, the browser tests' fake Anthropic API and Debian's
// chromium driven by Playwright; PIECES pieces, each written once the page
// showed the one before. Both sides stamp wall-clock time in milliseconds
// (performance.timeOrigin + performance.now()).
// usage: node bench/chat_first_piece.js KORVEL_COMPANION [PIECES]
'use strict';
const path = require('node:path');

const [binary, piecesText = '50'] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node bench/chat_first_piece.js KORVEL_COMPANION [PIECES]');
  process.exit(2);
}
process.env.KV_COMPANION = path.resolve(binary);
const { chromium } = require(path.join(__dirname, '../e2e/node_modules/@playwright/test'));
const { Companion } = require(path.join(__dirname, '../e2e/support/companion'));
const count = Number(piecesText);

function percentile(xs, p) {
  const s = xs.slice().sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * p))];
}

// One question answered in `count` pieces "w0 ", "w1 ", ...; returns the
// delays to the DOM change and to the next drawn frame, per piece.
async function answer(page, fake, count) {
  const written = [];
  fake.chat = { pieces: Array.from({ length: count }, (_, i) => `w${i} `) };
  fake.onPiece = async (i, at) => {
    written[i] = at;
    await page.waitForFunction((n) => window.__seen.length > n, i, { polling: 1 });
  };
  await page.evaluate(() => { window.__seen = []; window.__frame = []; });
  await page.locator('#chat-input').fill('Where next?');
  await page.locator('#chat-send').click();
  await page.waitForFunction((n) => window.__frame.length >= n, count);
  const { seen, frame } = await page.evaluate(() => ({ seen: window.__seen, frame: window.__frame }));
  fake.onPiece = null;
  return { dom: seen.map((t, i) => t - written[i]), frame: frame.map((t, i) => t - written[i]) };
}

async function main() {
  const companion = await Companion.start({
    settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-bench-00000000000' },
  });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    await companion.sync();
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    // Stamps each new piece when the page has put it into the answer, and
    // again at the next frame.
    await page.addInitScript(() => {
      window.__seen = [];
      window.__frame = [];
      const now = () => performance.timeOrigin + performance.now();
      new MutationObserver(() => {
        const bodies = document.querySelectorAll('#chat-log .msg.coach .msg-body');
        const text = bodies.length ? bodies[bodies.length - 1].textContent : '';
        const pieces = text.split(' ').filter(Boolean).length;
        while (window.__seen.length < pieces) {
          const i = window.__seen.length;
          window.__seen.push(now());
          requestAnimationFrame(() => { window.__frame[i] = now(); });
        }
      }).observe(document, { childList: true, subtree: true, characterData: true });
    });
    await page.goto(companion.link + '#coach');
    await page.locator('#chat-input').waitFor();
    await answer(page, companion.fake, 5);  // warms the connection and the page
    await page.locator('#chat-reset').click();
    const { dom, frame } = await answer(page, companion.fake, count);
    const ms = (x) => x.toFixed(1);
    if (process.env.KV_DETAIL) console.log(dom.map((x) => x.toFixed(1)).join(" "));
    console.log(`pieces ${count}`);
    console.log(`vendor write to piece in the page (DOM): median ${ms(percentile(dom, 0.5))} ms, p95 ${ms(percentile(dom, 0.95))} ms, max ${ms(Math.max(...dom))} ms`);
    console.log(`vendor write to next drawn frame: median ${ms(percentile(frame, 0.5))} ms, p95 ${ms(percentile(frame, 0.95))} ms`);
  } finally {
    await browser.close();
    await companion.stop();
  }
}

main().catch((err) => { console.error(err); process.exit(1); });
