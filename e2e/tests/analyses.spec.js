// The three AI analyses in the page, answered by the fake vendor in its real
// wire shape: the check-up card, the session review card and the Gear view's
// upgrade paths (kept across a reload). The AI's markup stays text.
'use strict';
const { test, expect, open, screenshots } = require('../support/fixtures');
const { fullSync } = require('../support/rich_save');

test.use({ companionOptions: { settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-analyses-0000000' } } });

// The schemas the fake was asked to answer in, in order.
function structuredKinds(fake) {
  return fake.requests.filter((r) => r.url.startsWith('/v1/messages')).map((r) => JSON.parse(r.body))
    .filter((b) => b.output_config && b.output_config.format).map((b) => Object.keys(b.output_config.format.schema.properties)[0]);
}

test('the check-up card shows ranked findings, and a failure in place', async ({ page, companion }, testInfo) => {
  const sync = fullSync();
  await companion.sync({ savedAt: sync.savedAt }, sync);
  companion.fake.answers.review = {
    summary: 'Train your new ranks: <b>Lightning Bolt</b> rank 4 waits.',
    findings: [
      { area: 'skills', impact: 'high', finding: 'Two spell ranks untrained', action: 'Visit the shaman trainer in Orgrimmar before you head out.' },
      { area: 'gear', impact: 'medium', finding: 'Grey cloak at level 24', action: 'Equip the <img src=x onerror=alert(1)> Heavy Woolen Cloak in your bags.' },
      { area: 'mount', impact: 'urgent', finding: 'Walking everywhere', action: 'Save for a mount at 40.' },
    ],
  };
  await page.goto(`${companion.link}#character`);
  const card = page.locator('#checkup-card');
  await card.getByRole('button', { name: 'Run AI check-up' }).click();
  const findings = card.locator('.findings li');
  await expect(findings).toHaveCount(3);
  await expect(card.locator('.lead')).toHaveText('Train your new ranks: <b>Lightning Bolt</b> rank 4 waits.');
  await expect(findings.nth(0)).toHaveClass(/impact-high/);
  await expect(findings.nth(0).locator('.tag')).toHaveText('Skills');
  await expect(findings.nth(1)).toContainText('Equip the <img src=x onerror=alert(1)> Heavy Woolen Cloak in your bags.');
  // An area and impact outside the lists are left out, the finding shown.
  await expect(findings.nth(2).locator('.tag')).toHaveCount(0);
  await expect(findings.nth(2)).toContainText('Walking everywhere');
  await expect(card).toContainText('Based on your save from');
  expect(structuredKinds(companion.fake)).toEqual(['summary']);
  await screenshots(page, testInfo, 'checkup', card);

  // A reply wrapped in prose is a sentence in place; the button works again.
  companion.fake.answers.review = 'Sure! Here is your check-up: {"summary":"x","findings":[]}';
  await card.getByRole('button', { name: 'Run AI check-up' }).click();
  await expect(card.locator('.field-error')).toHaveText("The AI's answer was incomplete. Try again.");
  await expect(card.getByRole('button', { name: 'Run AI check-up' })).toBeEnabled();
});

test('the session review card grades a session worth reviewing', async ({ page, companion }, testInfo) => {
  const start = Math.floor(Date.now() / 1000) - 35 * 60;
  await companion.sync({ seq: 1, savedAt: start, level: 20 });
  await companion.sync({ seq: 2, savedAt: start + 30 * 60, level: 21 }, { character: {
    key: 'Thrall-Whitemane', name: 'Thrall', realm: 'Whitemane', level: 21, class: 'Shaman', race: 'Orc', faction: 'Horde',
    xp: 2400, xpMax: 9800, rested: 0, money: 157556,
  } });
  companion.fake.answers.session_review = {
    grade: 'E',
    headline: '1.2 levels in 1h15m, a steady session.',
    wins: ['Level 21 reached in 75 minutes', '<i>3g 41s</i> earned'],
    timeLost: ['Likely some travel between The Barrens and Orgrimmar'],
    nextTime: [
      { action: 'Batch your Crossroads turn-ins', why: 'One visit instead of three saves about 10 minutes.' },
      { action: 'Train before you leave town', why: 'New ranks speed up every kill.' },
      { action: 'Pick up the Stonetalon quests', why: 'They fit your level and your route.' },
    ],
    shareLine: 'Leveled 20 to 21 in 75m with Wayloom.',
  };
  await open(page, companion);
  const card = page.locator('#session-card');
  const review = card.getByRole('button', { name: 'Review my session' });
  await expect(review).toBeEnabled();
  await review.click();
  // A grade outside A-F comes back as C.
  await expect(card.locator('.grade')).toHaveText('C');
  await expect(card.locator('.grade-row .lead')).toHaveText('1.2 levels in 1h15m, a steady session.');
  await expect(card).toContainText('What went well');
  await expect(card).toContainText('<i>3g 41s</i> earned');
  await expect(card).toContainText('Where time went');
  await expect(card.locator('ol li')).toHaveCount(3);
  await expect(card.locator('.share-line')).toContainText('Leveled 20 to 21 in 75m with Wayloom.');
  // The session went out with its money as the game writes it.
  const sent = companion.fake.requests.map((r) => r.body).find((b) => b.includes('"grade"'));
  expect(JSON.parse(sent).messages[0].content[0].text).toContain('"moneyGained":"3g 41s"');
  await screenshots(page, testInfo, 'session-review', card);
});

test('upgrade paths come from the coach and stay after a reload', async ({ page, companion }, testInfo) => {
  const sync = fullSync();
  await companion.sync({ savedAt: sync.savedAt }, sync);
  companion.fake.answers.upgrades = {
    summary: 'Chase <b>Cobrahn\'s Grasp</b> in Wailing Caverns first.',
    slots: [
      { slot: 15, why: 'A level-2 grey cloak at 24', options: [
        { item: "Cobrahn's Grasp", source: 'dungeon', where: 'Wailing Caverns - Lord Cobrahn', level: 20, note: '' },
        { item: 'Any green Agility cloak?', source: 'auction', where: 'Orgrimmar Auction House', level: 20, note: '' },
        { item: 'Glowing Lizardscale Cloak', source: 'drop', where: 'The Barrens', level: 95, note: 'probably <u>rare</u>' },
      ] },
      { slot: 8, why: 'Boots far below your level', options: [
        { item: 'Mail boots', source: 'vendor', where: 'Crossroads', level: 20, note: 'Not usable by shamans before 40' },
      ] },
      { slot: 20, why: 'No such slot', options: [{ item: 'Thing', source: 'drop', where: '', level: 10, note: '' }] },
    ],
  };
  await page.goto(`${companion.link}#gear`);
  const find = page.locator('#find-upgrades');
  await expect(find).toBeEnabled();
  await find.click();
  const summary = page.locator('#gear-view .paths-summary');
  await expect(summary).toHaveText("Chase <b>Cobrahn's Grasp</b> in Wailing Caverns first.");
  const slots = page.locator('#gear-view .upgrade-slot');
  // After a reply only slots with a path show: the cloak, the weakest, joins
  // legs and shoulder.
  const shown = () => slots.locator('.slot-tile').evaluateAll((els) => els.map((e) => Number(e.dataset.slot)));
  expect(await shown()).toEqual([15, 7, 3]);
  const cloak = slots.first();
  await expect(cloak.locator('.upgrade-reason')).toHaveText('A level-2 grey cloak at 24');
  await expect(cloak.locator('.option')).toHaveText([
    "Dungeon Cobrahn's Grasp · req 20Wailing Caverns - Lord Cobrahn",
    'World drop Glowing Lizardscale CloakThe Barrensprobably <u>rare</u>',
  ]);
  await expect(page.locator('#gear-view')).toContainText('Also behind your level: Finger, Feet');
  await expect(find).toBeEnabled();
  await screenshots(page, testInfo, 'upgrade-paths');

  // The reply is kept for this character across a reload.
  await page.reload();
  await expect(summary).toHaveText("Chase <b>Cobrahn's Grasp</b> in Wailing Caverns first.");
  expect(await shown()).toEqual([15, 7, 3]);
  expect(structuredKinds(companion.fake)).toEqual(['summary']);

  // A failed request shows its sentence; the button works again.
  companion.fake.answers.upgrades = '{"summary": "cut';
  await find.click();
  await expect(page.locator('#gear-view .field-error')).toHaveText("The AI's answer was incomplete. Try again.");
  await expect(find).toBeEnabled();
});
