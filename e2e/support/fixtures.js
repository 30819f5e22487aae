// The test fixture: a fresh program per test (stopped afterwards) and the
// three screenshots every test leaves in its output.
'use strict';
const base = require('@playwright/test');
const { Companion } = require('./companion');

const test = base.test.extend({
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

// Wide dark, wide light and phone pictures of the page as it is now.
async function screenshots(page, testInfo, name) {
  const size = page.viewportSize();
  const set = async (theme) => {
    await page.evaluate((t) => { localStorage.setItem('wl.theme', t); applyLook(); }, theme);
    await page.waitForTimeout(300);  // colour transitions end
  };
  await page.setViewportSize({ width: 1440, height: 900 });
  await set('dark');
  await page.screenshot({ path: testInfo.outputPath(`${name}-wide-dark.png`) });
  await set('light');
  await page.screenshot({ path: testInfo.outputPath(`${name}-wide-light.png`) });
  await set('dark');
  await page.setViewportSize({ width: 390, height: 844 });
  await page.screenshot({ path: testInfo.outputPath(`${name}-phone.png`) });
  await page.setViewportSize(size);
}

module.exports = { test, expect: base.expect, open, screenshots };
