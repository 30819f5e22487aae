// Battle.net in the Character and Gear views, against fakes of its hosts:
// signing in through the popup in both modes until icons and the render are
// on the doll, a cancelled sign-in, a reused redirect, "Sign in again" after
// the API refuses the token, item names holding markup, and a sign-out that
// deletes the pictures from disk.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const base = require('@playwright/test');
const { open, screenshots } = require('../support/fixtures');
const { Companion } = require('../support/companion');
const { startFakeBnet } = require('../support/fake_bnet');
const { richSync } = require('../support/rich_save');

const expect = base.expect;

// A program whose Battle.net hosts are the fake's, in the test's mode.
const test = base.test.extend({
  mode: ['server', { option: true }],
  bnet: async ({}, use) => {
    const fake = await startFakeBnet();
    try { await use(fake); } finally { await fake.close(); }
  },
  companion: async ({ bnet, mode }, use) => {
    const c = await Companion.start({
      settings: { aiProvider: 'anthropic', autoAdvice: false },
      env: Object.assign({ ANTHROPIC_API_KEY: 'sk-ant-good-armory-000000000' }, bnet.env(mode)),
    });
    try { await use(c); } finally { await c.stop(); }
  },
});

const cacheDir = (companion) => path.join(companion.settingsDir, 'cache', 'bnet');

// Clicks the card's sign-in button and follows the popup to its last page.
async function signIn(page) {
  const popup = page.context().waitForEvent('page');
  await page.locator('#bnet-login').click();
  const tab = await popup;
  await tab.waitForLoadState();
  await expect(tab.locator('p')).not.toBeEmpty();
  return tab;
}

async function showCharacter(page, companion) {
  const sync = richSync();
  await companion.sync({ savedAt: sync.savedAt }, sync);
  await open(page, companion);
  await page.goto(`${companion.link}#character`);
  await expect(page.locator('#bnet-card')).toBeVisible();
}

const tile = (page, slot) => page.locator(`#character-view .slot-tile[data-slot="${slot}"]`);

for (const mode of ['server', 'direct']) {
  test.describe(`${mode} mode`, () => {
    test.use({ mode });

    test('signing in fills the doll with icons, the render and full tooltips', async ({ page, companion, bnet }, testInfo) => {
      await showCharacter(page, companion);
      await expect(page.locator('#bnet-card h2')).toHaveText('Battle.net Armory');
      // Without a sign-in only "direct" mode can look characters up.
      if (mode === 'server') await expect(page.locator('#attribution-character')).toBeEmpty();

      const tab = await signIn(page);
      await expect(tab.locator('p')).toHaveText('Signed in to Battle.net. You can close this tab and go back to Wayloom Companion.');
      await tab.close();

      await expect(page.locator('#bnet-card h2')).toHaveText('Battle.net · US');
      await expect(page.locator('#bnet-pick option:checked')).toHaveText('Thrall · 24 Shaman');
      await expect(page.locator('#character-view .doll-crest img.render')).toBeVisible({ timeout: 15000 });
      await expect(tile(page, 16).locator('img.item-icon')).toBeVisible();
      await expect(page.locator('.hero .crest img.avatar')).toBeVisible();
      await expect(page.locator('#attribution-character')).toContainText('Battle.net API');

      // A slot the addon had not read takes the Battle.net item and its tooltip.
      await expect(tile(page, 3).locator('.slot-name')).toHaveText('Serpent Shoulders');
      await tile(page, 3).hover();
      const tip = page.locator('#tooltip');
      await expect(tip.locator('p')).toHaveText(['Serpent Shoulders', 'Item Level 29', 'Binds when picked up', 'ShoulderLeather', '88 Armor',
        '+5 Agility', 'Durability 60 / 60', 'Requires Level 23', 'Equip: Improves your chance to get a critical strike by 1%.',
        '"Scales of a coiled serpent."', 'Sell Price: 12s 50c']);
      // An item changed since the last logout leaves the addon's on the doll.
      await expect(tile(page, 7).locator('.slot-name')).toHaveText('Thug Pants');
      // Markup in an item's name stays text.
      await expect(tile(page, 15).locator('.slot-name')).toHaveText('<b>Plainstrider</b> Cloak & "Co"');
      await expect(tile(page, 15).locator('b')).toHaveCount(0);
      // Pictures came from the program, never from the image host.
      const pictures = await page.evaluate(() => [...document.images].map((i) => new URL(i.src).origin === location.origin && i.src));
      expect(pictures.length).toBeGreaterThan(3);
      expect(pictures.every(Boolean)).toBe(true);

      if (mode === 'server') {
        await page.mouse.move(2, 2);
        await page.evaluate(() => document.activeElement.blur());
        await screenshots(page, testInfo, 'character-bnet');
        await page.goto(`${companion.link}#gear`);
        await expect(page.locator('#gear-view .upgrade-slot').first()).toBeVisible();
        await expect(page.locator('#attribution-gear')).toContainText('Battle.net API');
        await screenshots(page, testInfo, 'gear-bnet');
        await page.goto(`${companion.link}#character`);
      }

      // Sign-out deletes the pictures and the saved reads from disk.
      expect(fs.existsSync(path.join(cacheDir(companion), 'armory.json'))).toBe(true);
      await page.locator('#bnet-logout').click();
      await expect(page.locator('#bnet-card h2')).toHaveText('Battle.net Armory');
      expect(fs.existsSync(cacheDir(companion))).toBe(false);
      await expect(page.locator('#character-view .doll-crest img')).toHaveCount(0);
      expect(bnet.requests.length).toBeGreaterThan(0);
    });
  });
}

test('a cancelled sign-in stores nothing; its redirect cannot be used again', async ({ page, companion, bnet }) => {
  await showCharacter(page, companion);
  bnet.cancel = true;
  const tab = await signIn(page);
  await expect(tab.locator('p')).toHaveText('Battle.net sign-in was cancelled.');
  const used = tab.url();
  await tab.goto(used);
  await expect(tab.locator('p')).toHaveText('That sign-in link has expired. Start again from Wayloom Companion.');
  await tab.close();
  expect((await companion.state()).bnet.connected).toBe(false);
  await expect(page.locator('#bnet-login')).toHaveText('Log in with Battle.net');
});

test('a refused token asks the player to sign in again', async ({ page, companion, bnet }) => {
  await showCharacter(page, companion);
  (await signIn(page)).close();
  await expect(page.locator('#bnet-refresh')).toHaveText('Refresh');
  await expect(page.locator('#character-view .doll-crest img.render')).toBeVisible({ timeout: 15000 });
  bnet.expired = true;
  await page.locator('#bnet-refresh').click();
  await expect(page.locator('#bnet-login')).toHaveText('Sign in again');
  await expect(page.locator('#bnet-card .notice.warn').first()).toHaveText('Battle.net sign-in expired');
  // The earlier read stays on the doll.
  await expect(tile(page, 3).locator('.slot-name')).toHaveText('Serpent Shoulders');
});

test('an outage keeps the account list and shows a short reason', async ({ page, companion, bnet }) => {
  await showCharacter(page, companion);
  (await signIn(page)).close();
  await expect(page.locator('#bnet-pick option:checked')).toHaveText('Thrall · 24 Shaman');
  bnet.accountOutage = true;
  const refresh = await page.evaluate(() => post('/api/bnet/sync', {}));
  expect(refresh).toEqual({ ok: true });
  const warning = page.locator('#bnet-card .notice.warn').first();
  await expect(warning).toContainText('503');
  expect(Buffer.byteLength(await warning.textContent())).toBeLessThanOrEqual(300 + 60);
  const state = await companion.state();
  expect(state.bnet.characters.map((c) => c.name)).toEqual(['Thrall']);
  expect(state.log.find((l) => l.text.startsWith('Battle.net characters: ')).text.length).toBeLessThan(400);
  await expect(page.locator('#bnet-pick option:checked')).toHaveText('Thrall · 24 Shaman');
});
