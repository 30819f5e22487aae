// Usage sharing against the real program and a fake of the maker's service:
// the question asked once, its two answers, the Settings switch, and the
// upload being exactly the report the page links to.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { test: base, expect, open, screenshots } = require('../support/fixtures');

const test = base.extend({
  companionSettings: [{}, { option: true }],
  companionOptions: async ({ maker, companionSettings }, use) => use({
    settings: Object.assign({ aiProvider: 'anthropic', autoAdvice: false }, companionSettings),
    env: { ANTHROPIC_API_KEY: 'sk-ant-api03-sharing-test-0000', KV_REPORT_SERVER: maker.url, KV_COACH_SERVER: maker.url, KV_LOOPBACK_ONLY: '1' },
  }),
});

// World data the addon collected, in an account-wide saved-variables file.
function collect(companion, mobs = 3) {
  const file = path.join(companion.flavor, 'WTF/Account/ACCOUNT/SavedVariables/Wayloom.lua');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, `
KorvelDB = {
	["quests"] = {
		[870] = {
			["giver"] = 3449,
			["pos"] = { 52.1, 31.8 },
		},
	},
	["mobs"] = {
		[3100] = {
			["kills"] = ${mobs},
			["xp"] = 112,
		},
	},
}
`);
}

async function report(companion) {
  const res = await fetch(`http://127.0.0.1:${companion.port}/api/report`, { headers: { Cookie: `korvel_companion=${companion.token}` } });
  expect(res.status).toBe(200);
  return res.text();
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

test('"No thanks" sends nothing and the question stays gone after a reload', async ({ page, companion, maker }, testInfo) => {
  collect(companion);
  await companion.sync();
  await open(page, companion);
  const card = page.locator('#share-ask .share-card');
  await expect(card.locator('h2')).toHaveText('Help make Wayloom better?');
  await expect(card.locator('.field-list li')).toHaveCount(5);
  await expect(card.getByRole('link', { name: 'See exactly what is sent' })).toHaveAttribute('href', '/api/report');
  await screenshots(page, testInfo, 'share-ask', page.locator('#hero'));

  await card.getByRole('button', { name: 'No thanks' }).click();
  await expect(card).toHaveCount(0);
  await page.reload();
  await expect(page.locator('#status .status-text')).not.toBeEmpty();
  await expect(page.locator('#share-ask .share-card')).toHaveCount(0);
  const file = companion.settingsFile();
  expect([file.share, file.shareAsked]).toEqual([false, 2]);
  await pause(1000);
  expect(maker.reports).toHaveLength(0);
});

test('"Yes, share" sends one report, byte for byte the one the page links to', async ({ page, companion, maker }) => {
  collect(companion);
  await companion.sync();
  await open(page, companion);
  await page.locator('#share-ask').getByRole('button', { name: 'Yes, share' }).click();
  await expect(page.locator('#share-ask .share-card')).toHaveCount(0);
  await expect.poll(() => maker.reports.length).toBe(1);
  const sent = maker.reports[0];
  expect(sent.headers['content-encoding']).toBe('gzip');
  expect(sent.body).toBe(await report(companion));
  expect(JSON.parse(sent.body).mobs).toBeTruthy();

  await page.locator('.sidebar [data-tab="settings"]').click();
  const group = page.locator('.settings-group', { has: page.locator('h2', { hasText: 'Usage sharing' }) });
  await expect(group.locator('#share')).toBeChecked();
  await expect(group).toContainText('Last sent just now');
  await pause(1000);
  expect(maker.reports).toHaveLength(1);
});

test('the Settings switch turns sharing on and off, and off stops uploads', async ({ page, companion, maker }, testInfo) => {
  collect(companion);
  await companion.sync();
  await open(page, companion);
  await page.locator('#share-ask').getByRole('button', { name: 'No thanks' }).click();
  await page.locator('.sidebar [data-tab="settings"]').click();
  const group = page.locator('.settings-group', { has: page.locator('h2', { hasText: 'Usage sharing' }) });
  await expect(group.locator('.field-list li')).toHaveCount(5);
  await expect(group.locator('code.private')).toHaveText(/^[0-9a-f]{32}$/);
  await screenshots(page, testInfo, 'share-settings', group);

  // On: one upload at once.
  await group.getByText('Share anonymous usage').click();
  await expect.poll(() => maker.reports.length).toBe(1);
  await expect(group).toContainText('Last sent just now');

  // Off while an upload of new data is on its way: it is called off and
  // does not count as sent, so turning sharing on again sends it.
  collect(companion, 4);
  await group.getByText('Share anonymous usage').click();
  await expect(group.locator('#share')).not.toBeChecked();
  maker.reportDelay = 3000;
  await group.getByText('Share anonymous usage').click();
  await expect.poll(() => maker.reports.length).toBe(2);
  // The group may be drawn anew as the upload starts; a press that lands
  // while it moves is pressed again, but only while the switch still shows on.
  await expect(async () => {
    if (await group.locator('#share').isChecked()) await group.getByText('Share anonymous usage').click();
    await expect(group.locator('#share')).not.toBeChecked({ timeout: 1000 });
  }).toPass();
  await expect.poll(() => companion.settingsFile().share).toBe(false);
  const sentHash = companion.settingsFile().lastReport;
  await pause(3500);
  expect(companion.settingsFile().lastReport).toBe(sentHash);
  await expect(page.locator('#activity-list')).toContainText('Sharing data to improve Wayloom: off. Nothing more will be sent.');
  expect(await page.locator('#activity-list li', { hasText: 'Sent anonymous Wayloom data' }).count()).toBe(1);
  maker.reportDelay = 0;
  await group.getByText('Share anonymous usage').click();
  await expect.poll(() => maker.reports.length).toBe(3);
  expect(maker.reports[2].body).toBe(maker.reports[1].body);
});

test.describe('after a yes to an older list', () => {
  test.use({ companionSettings: { share: true, shareConsent: 1, shareAsked: 1 } });

  test('the question is asked again and nothing is sent until the answer', async ({ page, companion, maker }) => {
    collect(companion);
    await companion.sync();
    await open(page, companion);
    const card = page.locator('#share-ask .share-card');
    await expect(card.locator('h2')).toHaveText('Sharing changed: is this still fine?');
    await page.locator('.sidebar [data-tab="settings"]').click();
    await expect(page.locator('#settings-view #share')).not.toBeChecked();
    await pause(1000);
    expect(maker.reports).toHaveLength(0);
    await card.getByRole('button', { name: 'Yes, share' }).click();
    await expect.poll(() => maker.reports.length).toBe(1);
    await expect(page.locator('#settings-view #share')).toBeChecked();
  });
});
