// A new program version serves new page files: the first state with a new
// version reloads the page, exactly once.
'use strict';
const { test, expect, open } = require('../support/fixtures');

test('a new version in the state reloads the page once', async ({ page, companion }) => {
  const state = await companion.state();
  // The stream is answered here with the real state; after the "update"
  // the version it carries changes. Each answer ends the stream, so the
  // page reconnects every 2 seconds and sees the version again.
  let version = state.version;
  let streams = 0;
  await page.route('**/api/events', (route) => {
    streams++;
    route.fulfill({ status: 200, headers: { 'Content-Type': 'text/event-stream' }, body: `data: ${JSON.stringify(Object.assign({}, state, { version }))}\n\n` });
  });
  let loads = 0;
  page.on('load', () => { loads++; });
  await page.addInitScript(() => localStorage.setItem('wl.welcome', 'later'));
  await open(page, companion);
  await expect(page.locator('#versions')).toContainText(`App ${state.version}`);
  await page.waitForTimeout(2500);
  expect(loads).toBe(1);

  version = '9.9.9';
  await expect(page.locator('#versions')).toContainText('App 9.9.9', { timeout: 6000 });
  const seen = streams;
  await expect.poll(() => streams, { timeout: 8000 }).toBeGreaterThan(seen + 1);
  expect(loads).toBe(2);
});
