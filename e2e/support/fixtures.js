// The test fixture: a fresh program per test (stopped afterwards) and the
// screenshots a test leaves in its output.
'use strict';
const base = require('@playwright/test');
const { Companion } = require('./companion');
const { startFakeMaker } = require('./fake_maker');

const test = base.test.extend({
  // A fake of the maker's service; a test that uses it points the program at
  // it through companionOptions.
  maker: async ({}, use) => {
    const m = await startFakeMaker();
    try {
      await use(m);
    } finally {
      await m.close();
    }
  },
  // Options for Companion.start; a test sets them with test.use.
  companionOptions: [{}, { option: true }],
  companion: async ({ companionOptions }, use) => {
    const c = await Companion.start(companionOptions);
    try {
      await use(c);
    } finally {
      await c.stop();
    }
  },
});

// Opens the token link and waits for the first state to be drawn.
async function open(page, companion) {
  await page.goto(companion.link);
  await base.expect(page.locator('#status .status-text')).not.toBeEmpty();
}

// Pictures of the page as it is now: wide (1440 x 900) and the desktop
// window's own size (1280 x 880, where the chat docks beside a narrow view),
// each in the dark and the light theme, and a phone. With `focus` (a
// locator), each picture is scrolled to show that part of the page.
async function screenshots(page, testInfo, name, focus) {
  const size = page.viewportSize();
  const set = async (theme) => {
    await page.evaluate((t) => { localStorage.setItem('wl.theme', t); applyLook(); }, theme);
    if (focus) await focus.evaluate((el) => el.scrollIntoView({ block: 'start' }));
    await page.waitForTimeout(300);  // colour transitions end
  };
  for (const [label, width, height] of [['wide', 1440, 900], ['window', 1280, 880]]) {
    await page.setViewportSize({ width, height });
    for (const theme of ['dark', 'light']) {
      await set(theme);
      await page.screenshot({ path: testInfo.outputPath(`${name}-${label}-${theme}.png`) });
    }
  }
  await page.setViewportSize({ width: 390, height: 844 });
  await set('dark');
  await page.screenshot({ path: testInfo.outputPath(`${name}-phone.png`) });
  await page.setViewportSize(size);
}

module.exports = { test, expect: base.expect, open, screenshots };
