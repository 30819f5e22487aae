// The first-run screen, step by step as a new player meets it: the game
// folder, the addon, an AI key and the first sync.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { test, expect, open, screenshots } = require('../support/fixtures');

test.describe('first run', () => {
  test.use({ companionOptions: { wowRoot: '', addon: '' } });

  test('walks through game folder, addon, key and first sync', async ({ page, companion }, testInfo) => {
    test.skip(!(await companion.serves('/api/settings')) || !(await companion.serves('/api/install')),
      'needs the settings and install endpoints');
    await open(page, companion);
    const welcome = page.locator('#welcome');
    await expect(welcome).toBeVisible();
    await expect(welcome.getByText('Step 1 of 4')).toBeVisible();
    await expect(page.locator('#status')).toContainText('World of Warcraft not found');
    await screenshots(page, testInfo, 'first-run-game');

    // A folder that is not the game is refused with the server's sentence and
    // keeps what the player typed.
    const folder = welcome.locator('#welcome-folder-input');
    const notGame = path.join(companion.dir, 'documents');
    fs.mkdirSync(notGame);
    await folder.fill(notGame);
    await welcome.getByRole('button', { name: 'Use this folder' }).click();
    await expect(welcome.locator('.field-error')).toHaveText(
      "that folder doesn't look like World of Warcraft (it should contain _retail_ or similar)");
    await expect(folder).toHaveValue(notGame);
    expect(companion.settingsFile().wowRoot).toBe('');

    await folder.fill(companion.wow);
    await welcome.getByRole('button', { name: 'Use this folder' }).click();
    await expect(welcome.getByText('Step 2 of 4')).toBeVisible();
    await expect(welcome.locator('.tick')).toHaveText(['World of Warcraft found']);
    expect(companion.settingsFile().wowRoot).toBe(companion.wow);

    // Install into the one flavour.
    const row = welcome.locator('[data-flavor="_classic_era_"]');
    await expect(row).toContainText('Wayloom not installed');
    await row.getByRole('button', { name: 'Install' }).click();
    await expect(welcome.getByText('Step 3 of 4')).toBeVisible();
    expect(fs.existsSync(path.join(companion.flavor, 'Interface/AddOns/Wayloom/Wayloom.toc'))).toBe(true);
    await screenshots(page, testInfo, 'first-run-ai');

    // A key the vendor refuses shows its sentence; a good one is saved.
    await welcome.getByRole('button', { name: /Anthropic/ }).click();
    const key = welcome.getByLabel(/API key/);
    await key.fill('sk-ant-bad-0000000000000000');
    await welcome.getByRole('button', { name: 'Save key' }).click();
    await expect(welcome.locator('.field-error')).toContainText('rejected');
    await key.fill('sk-ant-good-0000000000000000');
    await welcome.getByRole('button', { name: 'Save key' }).click();
    await expect(welcome.getByText('Step 4 of 4')).toBeVisible();
    await expect(page.locator('#status')).toContainText('Waiting for the game');
    expect(companion.fake.requests.some((r) => r.method === 'GET' && r.url.startsWith('/v1/models/'))).toBe(true);

    // The first save arrives and the screen closes by itself.
    await companion.sync({ requestSeq: 0 });
    await expect(welcome).toBeHidden();
    await expect(page.locator('#setup-chip')).toBeHidden();
    await expect(page.locator('#status')).toContainText('Synced just now');
    await expect(page.locator('#hero')).toContainText('Thrall');
  });

  test('can be put off and reopened from the sidebar chip', async ({ page, companion }) => {
    await open(page, companion);
    await expect(page.locator('#welcome')).toBeVisible();
    await page.getByRole('button', { name: 'Set up later' }).click();
    await expect(page.locator('#welcome')).toBeHidden();
    await expect(page.locator('#setup-chip')).toHaveText('Finish setup · 0/4');
    await page.reload();
    await expect(page.locator('#status .status-text')).not.toBeEmpty();
    await expect(page.locator('#welcome')).toBeHidden();
    await page.locator('#setup-chip').click();
    await expect(page.locator('#welcome')).toBeVisible();
    expect(await page.evaluate(() => localStorage.getItem('wl.welcome'))).toBeNull();
  });
});
