// The first-run screen, step by step as a new player meets it: the game
// folder, the addon, an AI key and the first sync.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { test, expect, open, screenshots } = require('../support/fixtures');
const { twoNewSaves } = require('../support/new_save');

const welcome = (page) => page.locator('#welcome');

test.describe('first run: game folder', () => {
  test.use({ companionOptions: { wowRoot: '', addon: '' } });

  test('refuses a folder that is not the game, then takes the right one', async ({ page, companion }, testInfo) => {
    await open(page, companion);
    await expect(welcome(page)).toBeVisible();
    await expect(welcome(page).getByText('Step 1 of 4')).toBeVisible();
    await expect(page.locator('#status')).toContainText('World of Warcraft not found');
    await screenshots(page, testInfo, 'first-run-game');

    // The server's sentence shows under the field, which keeps what was typed.
    const folder = welcome(page).locator('#welcome-folder-input');
    const notGame = path.join(companion.dir, 'documents');
    fs.mkdirSync(notGame);
    await folder.fill(notGame);
    await welcome(page).getByRole('button', { name: 'Use this folder' }).click();
    await expect(welcome(page).locator('.field-error')).toHaveText(
      "that folder doesn't look like World of Warcraft (it should contain _retail_ or similar)");
    await expect(folder).toHaveValue(notGame);
    expect(companion.settingsFile().wowRoot).toBe('');

    await folder.fill(companion.wow);
    await folder.press('Enter');
    await expect(welcome(page).getByText('Step 2 of 4')).toBeVisible();
    await expect(welcome(page).locator('.tick')).toHaveText(['World of Warcraft found']);
    await expect(welcome(page).locator('[data-flavor="_classic_era_"]')).toContainText('Wayloom not installed');
    expect(companion.settingsFile().wowRoot).toBe(companion.wow);
  });
});

test.describe('first run: addon', () => {
  test.use({ companionOptions: { addon: '' } });

  test('installs the carried addon into a flavour', async ({ page, companion }, testInfo) => {
    test.skip(!(await companion.serves('/api/install')), 'needs the install endpoint');
    await open(page, companion);
    const row = welcome(page).locator('[data-flavor="_classic_era_"]');
    await expect(row).toContainText('Wayloom not installed');
    await row.getByRole('button', { name: 'Install' }).click();
    await expect(welcome(page).getByText('Step 3 of 4')).toBeVisible();
    expect(fs.existsSync(path.join(companion.flavor, 'Interface/AddOns/Wayloom/Wayloom.toc'))).toBe(true);
    await screenshots(page, testInfo, 'first-run-ai');
  });
});

test.describe('first run: coach and first sync', () => {
  test('checks the key with the vendor, then waits for the first save', async ({ page, companion }, testInfo) => {
    await open(page, companion);
    await expect(welcome(page).getByText('Step 3 of 4')).toBeVisible();
    await expect(page.locator('#status')).toContainText('Coach not connected');
    await expect(page.locator('#setup-chip')).toHaveText('Finish setup · 2/4');

    await welcome(page).getByRole('button', { name: /Anthropic/ }).click();
    const key = welcome(page).getByLabel(/API key/);
    await key.fill('sk-ant-bad-0000000000000000');
    await welcome(page).getByRole('button', { name: 'Save key' }).click();
    await expect(welcome(page).locator('.field-error')).toContainText('rejected');
    await screenshots(page, testInfo, 'first-run-key');

    await key.fill('sk-ant-good-0000000000000000');
    await key.press('Enter');
    await expect(welcome(page).getByText('Step 4 of 4')).toBeVisible();
    await expect(welcome(page).locator('.tick')).toHaveText(['World of Warcraft found', 'Wayloom addon installed', 'Coach connected']);
    await expect(page.locator('#status')).toContainText('Waiting for the game');
    expect(companion.fake.requests.some((r) => r.method === 'GET' && r.url.startsWith('/v1/models/'))).toBe(true);
    expect(companion.settingsFile().aiProvider).toBe('anthropic');

    // The first save arrives, written as the game writes it, and the screen
    // closes by itself.
    await companion.sync();
    await expect(welcome(page)).toBeHidden();
    await expect(page.locator('#setup-chip')).toBeHidden();
    await expect(page.locator('#status')).toContainText('Synced just now');
    await expect(page.locator('#hero')).toContainText('Thrall');
  });

  test('keeps a key being typed while the game saves', async ({ page, companion }) => {
    await companion.sync();
    await open(page, companion);
    await expect(welcome(page).getByText('Step 3 of 4')).toBeVisible();
    await welcome(page).getByRole('button', { name: /Anthropic/ }).click();
    const key = welcome(page).getByLabel(/API key/);
    await key.pressSequentially('sk-ant-');
    await twoNewSaves(page, companion, 2);
    await key.pressSequentially('typed-0000');
    await expect(key).toBeFocused();
    await expect(key).toHaveValue('sk-ant-typed-0000');
    // What the player asks for shows at once, even from inside the field.
    await key.press('Enter');
    await expect(welcome(page).locator('.field-error')).toContainText('rejected');
    await expect(key).toHaveValue('sk-ant-typed-0000');
  });

  test('can be put off and reopened from the sidebar chip', async ({ page, companion }) => {
    await open(page, companion);
    await expect(welcome(page)).toBeVisible();
    await page.getByRole('button', { name: 'Set up later' }).click();
    await expect(welcome(page)).toBeHidden();
    await expect(page.locator('#setup-chip')).toHaveText('Finish setup · 2/4');
    await page.reload();
    await expect(page.locator('#status .status-text')).not.toBeEmpty();
    await expect(welcome(page)).toBeHidden();
    await page.locator('#setup-chip').click();
    await expect(welcome(page)).toBeVisible();
    expect(await page.evaluate(() => localStorage.getItem('wl.welcome'))).toBeNull();
  });
});
