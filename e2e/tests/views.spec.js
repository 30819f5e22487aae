// The views a player sees once set up: the character bar and picker, the
// Coach's plan, text from the game and the AI shown as text, the check-up
// and the kills table.
'use strict';
const { test, expect, open, screenshots } = require('../support/fixtures');
const { richSync } = require('../support/rich_save');

const GOOD_KEY = 'sk-ant-good-views-000000000000';

test.use({ companionOptions: { settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: GOOD_KEY } } });

test('picker lists two characters and falls back from a stored key that is gone', async ({ page, companion }, testInfo) => {
  const now = Math.floor(Date.now() / 1000);
  await companion.sync({ key: 'Thrall-Whitemane', savedAt: now - 120 }, {});
  const jaina = richSync({ key: 'Jaina-Whitemane', savedAt: now - 30 });
  await companion.sync({ key: 'Jaina-Whitemane', savedAt: jaina.savedAt }, jaina);

  await page.addInitScript(() => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('kv.character', 'Gone-Whitemane');
  });
  await open(page, companion);
  const picker = page.locator('#hero select.picker');
  // The most recently updated character comes first and stands in for the
  // stored key that is no longer listed.
  await expect(picker.locator('option')).toHaveText(['Jaina (24)', 'Thrall (20)']);
  await expect(picker).toHaveValue('Jaina-Whitemane');
  await expect(page.locator('#hero .hero-name')).toHaveText('Jaina');
  await expect(page.locator('#hero')).toContainText('14,200 / 21,300 XP');
  await expect(page.locator('#hero')).toContainText('38g 42s');
  await screenshots(page, testInfo, 'today');

  await picker.selectOption('Thrall-Whitemane');
  await expect(page.locator('#hero .hero-name')).toHaveText('Thrall');
  expect(await page.evaluate(() => localStorage.getItem('kv.character'))).toBe('Thrall-Whitemane');
  await page.reload();
  await expect(page.locator('#hero .hero-name')).toHaveText('Thrall');
  await expect(page.locator('#hero select.picker')).toHaveValue('Thrall-Whitemane');
});

test('markup from the game and the AI is shown as text and never runs', async ({ page, companion }, testInfo) => {
  const evil = '<img src=x onerror="window.__ran=1">';
  companion.fake.advice = {
    headline: `<b>Head</b> to the Crossroads ${evil}`,
    steps: [
      { kind: 'turnin', text: `Turn in <script>window.__ran=2</script>${evil}`, detail: '<i>soon</i>', questIDs: [870] },
      { kind: 'objective', text: 'Kill 12 Kolkar Stormers', detail: 'West of the Crossroads', questIDs: [] },
    ],
    tips: [{ kind: 'gear', text: `Equip <u>the boots</u>` }, { kind: 'general', text: 'Train at 24' }],
    skips: [{ questID: 871, title: 'Disrupt the Attacks', reason: 'Far from your route' }],
    answer: '',
  };
  const sync = richSync({ seq: 5, requestSeq: 5, reason: 'sync' });
  sync.quests[0].title = `<b>The Forgotten Pools</b>${evil}`;
  sync.plan.steps[0].text = `Turn in: <b>The Forgotten Pools</b>${evil}`;
  companion.save(sync);
  await open(page, companion);

  const plan = page.locator('#plan-card');
  await expect(plan.locator('.plan-headline')).toHaveText(`<b>Head</b> to the Crossroads ${evil}`, { timeout: 15000 });
  await expect(plan.locator('.step').first()).toContainText(`Turn in <script>window.__ran=2</script>${evil}`);
  await expect(plan.locator('.tips')).toContainText('Equip <u>the boots</u>');
  await expect(plan.locator('.tips .tag')).toHaveText(['Gear', 'Tip']);
  await expect(plan.locator('.skips')).toContainText('Disrupt the Attacks (Far from your route)');
  await expect(plan).toContainText('Updated just now');
  await expect(page.locator('#next-up .next-title')).toHaveText(`<b>The Forgotten Pools</b>${evil}`);
  await expect(page.locator('img[src="x"], b, u, i:not(:empty)')).toHaveCount(0);
  expect(await page.evaluate(() => window.__ran)).toBeUndefined();
  await screenshots(page, testInfo, 'plan');

  await page.locator('.nav [data-tab="character"]').click();
  const checkup = page.locator('#checkup-card');
  await expect(checkup).toContainText('Thug Pants (level 5)');
  await expect(checkup).toContainText('1 unspent point; next: Thundering Strikes');
  await expect(checkup).toContainText('3 free slots');
  await expect(checkup).toContainText('New class ranks at your trainer');
  const kills = page.locator('#kills-card');
  await expect(kills.locator('tbody tr').first().locator('td')).toHaveText(
    ['Kolkar Stormer [22-23] (here)', '23', '212', '41c', 'Small Black Pouch (5%)']);
  await expect(kills).toContainText('This session: 32 kills, 40 per hour, 8.4k XP per hour');
  await screenshots(page, testInfo, 'character');
});
