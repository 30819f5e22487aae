// Settings controls save the whole settings record with one field changed,
// and the change lands in settings.json.
'use strict';
const fs = require('node:fs');
const { test, expect, open, screenshots } = require('../support/fixtures');
const { twoNewSaves } = require('../support/new_save');

test.use({ companionOptions: { settings: { aiProvider: 'anthropic' }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-settings-0000000' } } });

test('changes persist in settings.json and show in the page', async ({ page, companion }) => {
  test.skip(!(await companion.serves('/api/settings')), 'needs the settings endpoint');
  await companion.sync();
  await page.goto(`${companion.link}`);
  await page.locator('.sidebar [data-tab="settings"]').click();
  const view = page.locator('#settings-view');
  await expect(view.locator('h2')).toHaveText(['Wayloom account', 'AI connection', 'Addon', 'Advice', 'Phone', 'Battle.net region', 'Usage sharing', 'Appearance']);
  await expect(view).toContainText('Key connected');
  await expect(view).toContainText('from ANTHROPIC_API_KEY');

  const cases = [
    { act: () => view.getByText('Plan ahead on every reload and logout').click(), field: 'autoAdvice', value: false },
    { act: () => view.getByText('Use on my phone (same Wi-Fi)').click(), field: 'lan', value: true },
    { act: () => view.getByText('Thorough').click(), field: 'speed', value: 'thorough' },
    { act: () => view.locator('select#model').selectOption('claude-haiku-5-5'), field: 'model', value: 'claude-haiku-5-5' },
  ];
  for (const c of cases) {
    await c.act();
    await expect.poll(() => companion.settingsFile()[c.field], { message: c.field }).toEqual(c.value);
  }
  // Every change kept the others.
  const file = companion.settingsFile();
  expect([file.autoAdvice, file.lan, file.speed, file.model, file.wowRoot]).toEqual([false, true, 'thorough', 'claude-haiku-5-5', companion.wow]);
  await expect(page.locator('#activity-list')).toContainText('Phone access on. Restart Wayloom Companion to apply it.');

  // The page shows the stored values after a reload.
  await page.reload();
  await page.locator('.sidebar [data-tab="settings"]').click();
  await expect(view.locator('#autoAdvice')).not.toBeChecked();
  await expect(view.locator('#lan')).toBeChecked();
  await expect(view.locator('#speed-thorough')).toBeChecked();
  await expect(view.locator('select#model')).toHaveValue('claude-haiku-5-5');

  // A folder that is not the game is refused and changes nothing.
  await view.locator('#settings-folder-input').fill(companion.dir);
  await view.getByRole('button', { name: 'Save' }).click();
  await expect(view.locator('.field-error')).toContainText("that folder doesn't look like World of Warcraft");
  expect(companion.settingsFile().wowRoot).toBe(companion.wow);
});

test('typing is kept while new game saves arrive', async ({ page, companion }, testInfo) => {
  await companion.sync();
  await open(page, companion);
  await page.locator('.sidebar [data-tab="settings"]').click();
  const view = page.locator('#settings-view');
  const cases = [
    { field: view.locator('#settings-folder-input'), typed: '/games/World of Warcraft' },
    { field: view.getByLabel(/API key/), typed: 'sk-ant-typed-by-hand-0000' },
  ];
  let seq = 2;
  for (const c of cases) {
    await c.field.fill('');
    await c.field.pressSequentially(c.typed.slice(0, 8));
    await twoNewSaves(page, companion, seq);
    seq += 2;
    await c.field.pressSequentially(c.typed.slice(8));
    await expect(c.field).toBeFocused();
    await expect(c.field).toHaveValue(c.typed);
  }

  // A change made elsewhere waits while the player types, and shows once the
  // focus leaves; the key field keeps what was typed across that redraw.
  const res = await fetch(`http://127.0.0.1:${companion.port}/api/settings`, {
    method: 'POST', headers: { Cookie: `korvel_companion=${companion.token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ ...(await companion.state()).settings, speed: 'thorough' }),
  });
  expect(res.status).toBe(200);
  await expect.poll(() => page.evaluate(() => state.settings.speed)).toBe('thorough');
  await expect(view.locator('#speed-thorough')).not.toBeChecked();
  await view.locator('h2', { hasText: 'Appearance' }).click();
  await expect(view.locator('#speed-thorough')).toBeChecked();
  await expect(cases[1].field).toHaveValue(cases[1].typed);
  await expect(cases[0].field).toHaveValue(cases[0].typed);
  await cases[1].field.scrollIntoViewIfNeeded();
  await screenshots(page, testInfo, 'settings-typed');
});

test.describe('addon rows', () => {
  // A fuller Wayloom, newer than the companion's copy, and an older copy of
  // the companion's own files in a second game version.
  test.use({ companionOptions: {
    settings: { aiProvider: 'anthropic' }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-settings-0000000' }, addon: '999.0',
    files: {
      '_classic_era_/Interface/AddOns/Wayloom/src/Data/PlayerRoutes.lua': '-- the planner\n',
      '_ptr_/Interface/AddOns/Wayloom/Wayloom.toc': '## Version: 0.0.1\n',
    },
  } });

  test('offer only installs that update, and say why not elsewhere', async ({ page, companion }, testInfo) => {
    await companion.sync();
    await open(page, companion);
    // The banner offers the update of the older copy alone.
    await expect(page.locator('#banner')).toContainText('(you have 0.0.1)');
    await page.locator('.sidebar [data-tab="settings"]').click();
    const view = page.locator('#settings-view');
    const fuller = view.locator('[data-flavor="_classic_era_"]');
    await expect(fuller).toContainText('Wayloom 999.0');
    await expect(fuller.locator('.install-refusal')).toHaveText(/^The installed Wayloom 999.0 is newer than the companion's copy .+: keep it, installing would put the older copy in its place\.$/);
    await expect(fuller.getByRole('button')).toHaveCount(0);
    const older = view.locator('[data-flavor="_ptr_"]');
    await older.scrollIntoViewIfNeeded();
    await screenshots(page, testInfo, 'settings-addon-rows');

    await older.getByRole('button', { name: 'Update' }).click();
    await expect(older).toContainText('(up to date)');
    await expect(older.getByRole('button')).toHaveCount(0);
    await expect(page.locator('#banner')).toBeEmpty();
    expect(fs.readFileSync(`${companion.wow}/_classic_era_/Interface/AddOns/Wayloom/src/Data/PlayerRoutes.lua`, 'utf8')).toBe('-- the planner\n');
  });
});
