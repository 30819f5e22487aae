// Theme, recording mode, the phone layout, Ctrl+K and the address fragment.
'use strict';
const { test, expect, open, screenshots } = require('../support/fixtures');
const { richSync } = require('../support/rich_save');

test.use({ companionOptions: { settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-look-000000000' } } });

test('theme and recording mode apply at once and stay after a reload', async ({ page, companion }) => {
  await companion.sync();
  await open(page, companion);
  const html = page.locator('html');
  await expect(html).toHaveAttribute('data-theme', 'dark');
  await page.locator('.sidebar [data-tab="settings"]').click();
  await page.getByText('Light', { exact: true }).click();
  await expect(html).toHaveAttribute('data-theme', 'light');
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  expect(background).toBe('rgb(244, 243, 239)');

  await page.emulateMedia({ colorScheme: 'dark' });
  await page.getByText('Match Windows').click();
  await expect(html).toHaveAttribute('data-theme', 'dark');
  await page.emulateMedia({ colorScheme: 'light' });
  await expect(html).toHaveAttribute('data-theme', 'light');

  // Recording mode blurs the folder path.
  const folder = page.locator('#settings-folder-input');
  await expect(folder).toHaveCSS('filter', 'none');
  await page.getByText(/^Recording mode/).click();
  await expect(html).toHaveClass(/recording/);
  await expect(folder).toHaveCSS('filter', 'blur(6px)');

  await page.reload();
  await expect(page.locator('#status .status-text')).not.toBeEmpty();
  await expect(html).toHaveClass(/recording/);
  expect(await page.evaluate(() => [localStorage.getItem('wl.theme'), localStorage.getItem('wl.recording')])).toEqual(['system', '1']);
});

test('phone layout: tab bar, More menu and the chat as the Coach view', async ({ page, companion }, testInfo) => {
  const jaina = richSync({ key: 'Jaina-Whitemane' });
  await companion.sync({ key: jaina.character.key, savedAt: jaina.savedAt }, jaina);
  await page.setViewportSize({ width: 390, height: 844 });
  await open(page, companion);
  await expect(page.locator('.sidebar')).toBeHidden();
  const tabbar = page.locator('.tabbar');
  await expect(tabbar).toBeVisible();
  await expect(tabbar.locator('.tab-item')).toHaveText(['Today', 'Route', 'Coach', 'Character', 'More']);
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  expect(width).toBeLessThanOrEqual(390);

  await page.locator('#more-button').click();
  const menu = page.locator('#more-menu');
  await expect(menu.getByRole('menuitem')).toHaveText(['Gear', 'Level 60', 'Settings', 'Report a problem']);
  await page.locator('#hero').click();
  await expect(menu).toBeHidden();
  await page.locator('#more-button').click();
  await menu.getByRole('menuitem', { name: 'Settings' }).click();
  await expect(page.locator('[data-view="settings"]')).toBeVisible();
  await expect(page.locator('#more-button')).toHaveClass(/current/);
  await expect(page).toHaveURL(/#settings$/);
  await screenshots(page, testInfo, 'settings');

  await tabbar.getByText('Coach').click();
  await expect(page.locator('#coach-home #chat-input')).toBeFocused();
  await expect(page.locator('#chat-dock')).toBeHidden();
});

test('Ctrl+K reaches the chat; fragments old and new open their tabs', async ({ page, companion }) => {
  await companion.sync();
  await open(page, companion);
  // Wide: the chat is docked beside Today.
  await expect(page.locator('#chat-dock #chat-input')).toBeVisible();
  await page.keyboard.press('Control+k');
  await expect(page.locator('#chat-dock #chat-input')).toBeFocused();
  await expect(page.locator('body')).toHaveAttribute('data-tab', 'today');

  // Narrower: the chat is the Coach view.
  await page.setViewportSize({ width: 1100, height: 800 });
  await page.locator('#hero').click();
  await page.keyboard.press('Control+k');
  await expect(page.locator('body')).toHaveAttribute('data-tab', 'coach');
  await expect(page.locator('#coach-home #chat-input')).toBeFocused();

  for (const [fragment, tab] of [['quests', 'route'], ['upgrades', 'gear'], ['overview', 'today'], ['endgame', 'endgame'], ['nonsense', 'today']]) {
    await page.evaluate((f) => { location.hash = f; }, fragment);
    await expect(page.locator('body')).toHaveAttribute('data-tab', tab);
    await expect(page.locator(`.view[data-view="${tab}"]`)).toHaveJSProperty("hidden", false);
    await expect(page).toHaveURL(new RegExp(`#${tab}$`));
  }
});
