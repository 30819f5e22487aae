// Home-network access: the QR code in Settings while it is on (and gone
// while off), and what a phone signed in with the phone link may not do.
'use strict';
const { test, expect, open, screenshots } = require('../support/fixtures');

// The address the code opens: a machine here has no home network of its own.
const LAN_ADDRESS = '192.168.50.2';

test.use({ companionOptions: { settings: { aiProvider: 'anthropic', lan: true, autoAdvice: false },
  env: { ANTHROPIC_API_KEY: 'sk-ant-good-phone-00000000', KV_LAN_ADDRESS: LAN_ADDRESS } } });

// The phone token from the PC's state; never the dashboard's.
async function phoneToken(companion) {
  const state = await companion.state();
  const url = new URL(state.phone.url);
  expect(url.host).toBe(`${LAN_ADDRESS}:${companion.port}`);
  const token = url.searchParams.get('t');
  expect(token).not.toBe(companion.token);
  return token;
}

test('the QR code loads while home-network access is on and is gone while off', async ({ page, companion }, testInfo) => {
  await companion.sync();
  await open(page, companion);
  await page.locator('.sidebar [data-tab="settings"]').click();
  const group = page.locator('.settings-group', { has: page.locator('h2', { hasText: 'Phone' }) });
  const qr = group.locator('img.qr');
  await expect(qr).toBeVisible();
  await expect.poll(() => qr.evaluate((img) => img.complete && img.naturalWidth)).toBeGreaterThan(100);
  await expect(group.locator('.phone-address')).toHaveText(`http://${LAN_ADDRESS}:${companion.port}`);
  await expect(group.getByRole('button', { name: 'Forget my phones' })).toBeVisible();
  expect(await page.content()).not.toContain(companion.token);
  await screenshots(page, testInfo, 'phone-settings', group);

  // Forget my phones asks first; dismissed, the token stays.
  const before = await phoneToken(companion);
  page.once('dialog', (dialog) => dialog.dismiss());
  await group.getByRole('button', { name: 'Forget my phones' }).click();
  expect(await phoneToken(companion)).toBe(before);
  page.once('dialog', (dialog) => dialog.accept());
  await group.getByRole('button', { name: 'Forget my phones' }).click();
  await expect.poll(() => phoneToken(companion)).not.toBe(before);
  await expect(page.locator('#activity-list')).toContainText('Phones are signed out.');

  await group.getByText('Use on my phone (same Wi-Fi)').click();
  await expect.poll(() => companion.settingsFile().lan).toBe(false);
  await expect(qr).toHaveCount(0);
  const status = await page.evaluate(async () => (await fetch('/api/qr.png')).status);
  expect(status).toBe(404);
});

test('a phone signed in with the phone link cannot reach the API key endpoints', async ({ browser, companion }, testInfo) => {
  await companion.sync();
  const token = await phoneToken(companion);
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const page = await phone.newPage();
  await page.goto(`http://127.0.0.1:${companion.port}/?t=${token}`);
  await expect(page.locator('#status .status-text')).not.toBeEmpty();

  const answers = await page.evaluate(async () => {
    const send = async (path, body) => {
      const res = await fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
      return [res.status, (await res.json()).error];
    };
    return [
      await send('/api/apikey', { provider: 'anthropic', key: 'sk-ant-from-a-phone-000000' }),
      await send('/api/apikey', { provider: 'anthropic', key: '' }),
    ];
  });
  for (const [status, error] of answers) {
    expect(status).toBe(403);
    expect(error).toBe("open Wayloom Companion on your PC to change API keys; a phone can't");
  }
  const state = await page.evaluate(async () => (await fetch('/api/state')).json());
  expect(state.onPhone).toBe(true);
  expect(JSON.stringify(state)).not.toMatch(/"mask"|sk-ant-good-phone/);
  expect(state.phone).toBeUndefined();

  // The page leaves out what a phone can't do.
  await page.evaluate(() => { location.hash = 'settings'; });
  const view = page.locator('#settings-view');
  await expect(view).toContainText('You are on your phone.');
  await expect(view.locator('.key-panel')).toBeHidden();
  await expect(view.locator('#lan')).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath('phone-signed-in-phone.png') });
  await phone.close();
});
