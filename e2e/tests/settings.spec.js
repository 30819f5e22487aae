// Settings controls save the whole settings record with one field changed,
// and the change lands in settings.json.
'use strict';
const { test, expect, open } = require('../support/fixtures');

test.use({ companionOptions: { settings: { aiProvider: 'anthropic' }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-settings-0000000' } } });

test('changes persist in settings.json and show in the page', async ({ page, companion }) => {
  test.skip(!(await companion.serves('/api/settings')), 'needs the settings endpoint');
  await companion.sync();
  await page.goto(`${companion.link}`);
  await page.locator('.sidebar [data-tab="settings"]').click();
  const view = page.locator('#settings-view');
  await expect(view.locator('h2')).toHaveText(['AI connection', 'Addon', 'Advice', 'Appearance']);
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
