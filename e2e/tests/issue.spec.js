// The problem-report sheet against the real program and a fake of the
// maker's service: what it shows is what is sent, and nothing personal is;
// refusals the page makes itself send nothing; unticking the details leaves
// the game out; a refusal from the service shows as text; one report per
// press; a typed description outlives a reload.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { test: base, expect, open, screenshots } = require('../support/fixtures');
const { savedVariablesText } = require('../support/saved_variables');
const { richSync } = require('../support/rich_save');

const API_KEY = 'sk-ant-api03-Seeded7Key7For7Reports7000';
const NAME = 'Velindra';
const REALM = 'Mograine';
const ACCOUNT = 'ANNWOWACCT';
const EMAIL = 'ann.player@example.org';
const NOTE = `The arrow on the map points into the lake. Mail ${EMAIL}`;

const test = base.extend({
  companionOptions: async ({ maker }, use) => use({
    settings: { aiProvider: 'anthropic', autoAdvice: false },
    env: { ANTHROPIC_API_KEY: API_KEY, KV_REPORT_SERVER: maker.url, KV_COACH_SERVER: maker.url, KV_LOOPBACK_ONLY: '1' },
  }),
});

// A save of a character with a problem note left in game; its account
// folder has a name of its own, the note names a folder under the home.
async function seed(companion, { noteAt = Math.floor(Date.now() / 1000) - 60 } = {}) {
  const sync = richSync({ key: `${NAME}-${REALM}` });
  sync.plan.steps[1].detail = `Ask ${NAME} in ${REALM} chat`;
  sync.issue = {
    note: NOTE, at: noteAt, step: 'Run to the Crossroads', zone: 'The Barrens',
    errors: [`Interface/AddOns/Wayloom/src/UI/Arrow.lua:12 in ${companion.dir}/wow for ${NAME}`],
    diag: [`key ${API_KEY}`],
  };
  const file = path.join(companion.flavor, 'WTF/Account', ACCOUNT, REALM, NAME, 'SavedVariables/Wayloom.lua');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, savedVariablesText(sync));
  await companion.waitFor(async () => {
    const s = await companion.state();
    return s && s.characters.some((c) => c.snapshot && c.snapshot.savedAt === sync.savedAt);
  }, 10000, 'the seeded save');
  return sync;
}

// Opens the sheet from the sidebar and resolves with the preview it fetched.
async function openSheet(page) {
  const answer = page.waitForResponse((r) => r.url().includes('/api/issue?') && r.request().method() === 'GET');
  await page.locator('.sidebar [data-action="report-problem"]').click();
  const preview = await (await answer).json();
  await expect(page.locator('#issue-send')).toBeVisible();
  return preview;
}

// Counts the page's POSTs to /api/issue.
function countSends(page) {
  const sends = { count: 0 };
  page.on('request', (r) => { if (r.method() === 'POST' && r.url().endsWith('/api/issue')) sends.count++; });
  return sends;
}

async function clearShot(sheet) {
  const remove = sheet.getByRole('button', { name: 'Remove' });
  if (await remove.count()) await remove.click();
}

function png(bytes) {
  const data = Buffer.alloc(bytes);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(data);
  return data;
}

test('the sheet shows in full what is sent, sends exactly that, and nothing personal', async ({ page, companion, maker }, testInfo) => {
  await seed(companion);
  await open(page, companion);
  const preview = await openSheet(page);
  expect(preview.available).toBe(true);
  const sheet = page.locator('#issue');

  // The note from the game is offered, copied into the description, and
  // being about the map it picks the route category.
  await expect(sheet.locator('.issue-note-text')).toHaveText(preview.details.inGame.note);
  await expect(sheet.locator('#issue-text')).toHaveValue(preview.details.inGame.note);
  await expect(sheet.locator('#issue-kind')).toHaveValue('route');
  // The reply address waits for the player.
  await expect(sheet.locator('#issue-email')).toHaveValue('');
  // The details are shown themselves, not counted.
  const shown = sheet.locator('#issue-preview');
  for (const line of [...preview.details.log, ...preview.details.game.quests, ...preview.details.game.steps, ...preview.details.inGame.errors]) {
    await expect(shown).toContainText(line);
  }
  await expect(shown).toContainText(preview.details.extra.AI);
  await screenshots(page, testInfo, 'issue-sheet');
  await screenshots(page, testInfo, 'issue-sheet-details', shown);

  await sheet.locator('#issue-text').fill(`Stuck at ${REALM} on ${NAME}, write to ${EMAIL}`);
  await sheet.locator('#issue-email').fill('reply@example.net');
  const shot = png(3000);
  await sheet.locator('#issue-shot').setInputFiles({ name: 'C:\\Users\\ann\\Pictures\\WoW 1.png', mimeType: 'image/png', buffer: shot });
  await sheet.getByRole('button', { name: 'Send report' }).click();
  await expect(sheet.locator('.issue-ref')).toHaveText('R-0001');
  await expect(sheet).toContainText('reply@example.net');
  await screenshots(page, testInfo, 'issue-sent');

  expect(maker.issues).toHaveLength(1);
  const sent = maker.issues[0].json;
  for (const key of ['app', 'addon', 'os', 'extra', 'game', 'inGame', 'log']) expect(sent[key], key).toEqual(preview.details[key]);
  expect(sent.kind).toBe('route');
  expect(sent.email).toBe('reply@example.net');
  expect(sent.shot.data).toBe(shot.toString('base64'));
  const body = maker.issues[0].body;
  for (const secret of [NAME, REALM, ACCOUNT, companion.dir, EMAIL, API_KEY]) expect(body, secret).not.toContain(secret);

  // Sent once, the note is not offered again; the draft is gone.
  await sheet.getByRole('button', { name: 'Close' }).first().click();
  await expect(sheet).toBeHidden();
  await openSheet(page);
  await expect(sheet.locator('.issue-note')).toHaveCount(0);
  await expect(sheet.locator('.issue-tip')).toContainText('/kv report');
  await expect(sheet.locator('#issue-text')).toHaveValue('');
});

test('refusals the page makes itself send nothing', async ({ page, companion, maker }) => {
  await companion.sync();
  await open(page, companion);
  await openSheet(page);
  const sends = countSends(page);
  const sheet = page.locator('#issue');
  const error = sheet.locator('#issue-error');
  const cases = [
    { name: 'four letters between blanks', text: '   abcd  ', says: 'Please describe what happened.' },
    { name: 'over 4000 letters', text: 'é'.repeat(4001), says: 'Please shorten the description to 4,000 characters (it has 4,001).' },
    { name: 'a screenshot one byte over 4 MiB', text: 'The map is blank.', shot: { name: 'big.png', mimeType: 'image/png', buffer: png(4194305) },
      says: 'That screenshot is too big: pick one under 4 MB.' },
    { name: 'a GIF', text: 'The map is blank.', shot: { name: 'anim.gif', mimeType: 'image/gif', buffer: Buffer.from('GIF89a') },
      says: 'Pick a PNG, JPEG or WebP picture.' },
    { name: 'a reply address without a domain', text: 'The map is blank.', email: 'ann@', says: 'Check the reply address, or leave it empty.' },
  ];
  for (const c of cases) {
    await sheet.locator('#issue-text').fill(c.text);
    await sheet.locator('#issue-email').fill(c.email || '');
    await clearShot(sheet);
    if (c.shot) await sheet.locator('#issue-shot').setInputFiles(c.shot);
    await sheet.getByRole('button', { name: 'Send report' }).click();
    await expect(error, c.name).toHaveText(c.says);
  }
  // A screenshot of exactly 4 MiB is taken.
  await clearShot(sheet);
  await sheet.locator('#issue-shot').setInputFiles({ name: 'edge.png', mimeType: 'image/png', buffer: png(4194304) });
  await expect(sheet.locator('.issue-shot')).toContainText('edge.png (4.0 MB)');
  await expect(sheet.locator('.field-error')).toHaveCount(1);  // the empty send line only
  expect(sends.count).toBe(0);
  expect(maker.issues).toHaveLength(0);

  // Five letters of two bytes each are a description.
  await sheet.getByRole('button', { name: 'Remove' }).click();
  await sheet.locator('#issue-text').fill('ééééé');
  await sheet.locator('#issue-email').fill('');
  await sheet.getByRole('button', { name: 'Send report' }).click();
  await expect(sheet.locator('.issue-ref')).toHaveText('R-0001');
  expect(sends.count).toBe(1);
});

test('unticking the details leaves out the game, the in-game note and the log', async ({ page, companion, maker }) => {
  await seed(companion);
  await open(page, companion);
  await openSheet(page);
  const sheet = page.locator('#issue');
  const groups = sheet.locator('.issue-group summary');
  await expect(groups).toHaveText(['App and system', 'Game', 'In-game note', 'Activity log']);
  await sheet.getByText('Include game and app details (recommended)').click();
  await expect(groups).toHaveText(['App and system']);
  await sheet.getByRole('button', { name: 'Send report' }).click();
  await expect(sheet.locator('.issue-ref')).toBeVisible();
  const sent = maker.issues[0].json;
  expect(Object.keys(sent).filter((k) => ['game', 'inGame', 'log'].includes(k))).toEqual([]);
  expect(sent.extra.AI).toBe('Own Claude key');
  // The note was not sent, so it is still offered.
  await sheet.getByRole('button', { name: 'Close' }).first().click();
  await openSheet(page);
  await expect(sheet.locator('.issue-note-text')).toContainText('The arrow on the map');
});

test('a refusal from the service shows as text and keeps what was typed', async ({ page, companion, maker }) => {
  maker.issueAnswer = { status: 422, body: JSON.stringify({ error: '<img src=x onerror="window.hacked=1"><b>Too many reports</b>' }) };
  await companion.sync();
  await open(page, companion);
  await openSheet(page);
  const sheet = page.locator('#issue');
  await sheet.locator('#issue-kind').selectOption('bug');
  await sheet.locator('#issue-text').fill('The session card froze after a flight.');
  await sheet.locator('#issue-email').fill('reply@example.net');
  await sheet.getByRole('button', { name: 'Send report' }).click();
  await expect(sheet.locator('#issue-error')).toHaveText('<img src=x onerror="window.hacked=1"><b>Too many reports</b>');
  await expect(sheet.locator('#issue-error b, #issue-error img')).toHaveCount(0);
  expect(await page.evaluate(() => window.hacked)).toBeUndefined();
  await expect(sheet.locator('#issue-text')).toHaveValue('The session card froze after a flight.');
  await expect(sheet.locator('#issue-email')).toHaveValue('reply@example.net');
  await expect(sheet.locator('#issue-kind')).toHaveValue('bug');
  await expect(sheet.getByRole('button', { name: 'Send report' })).toBeEnabled();

  // The service takes it on the next try.
  maker.issueAnswer = { status: 200, body: '{"id":"R-7"}' };
  await sheet.getByRole('button', { name: 'Send report' }).click();
  await expect(sheet.locator('.issue-ref')).toHaveText('R-7');
});

test('details that changed after they were shown are shown again before anything is sent', async ({ page, companion, maker }) => {
  await companion.sync({ level: 20 });
  await open(page, companion);
  const before = await openSheet(page);
  expect(before.details.game.level).toBe(20);
  const sheet = page.locator('#issue');
  await sheet.locator('#issue-text').fill('The level shown is old.');
  // The game saves again while the sheet is open.
  await companion.sync({ seq: 2, level: 21, savedAt: Math.floor(Date.now() / 1000) + 5 });
  const again = page.waitForResponse((r) => r.url().includes('/api/issue?') && r.request().method() === 'GET');
  await sheet.getByRole('button', { name: 'Send report' }).click();
  const after = await (await again).json();
  await expect(sheet.locator('#issue-error')).toHaveText('the details changed: look again');
  expect(after.details.game.level).toBe(21);
  await expect(sheet.locator('.issue-rows dt:text-is("Level") + dd')).toHaveText('21');
  await expect(sheet.locator('#issue-text')).toHaveValue('The level shown is old.');
  expect(maker.issues).toHaveLength(0);
  await sheet.getByRole('button', { name: 'Send report' }).click();
  await expect(sheet.locator('.issue-ref')).toHaveText('R-0001');
  expect(maker.issues[0].json.game.level).toBe(21);
});

test('a double click sends one report', async ({ page, companion, maker }) => {
  maker.issueDelay = 600;
  await companion.sync();
  await open(page, companion);
  await openSheet(page);
  const sends = countSends(page);
  const sheet = page.locator('#issue');
  await sheet.locator('#issue-text').fill('Sending this twice by accident.');
  await sheet.locator('#issue-send').dblclick();
  await expect(sheet.locator('.issue-ref')).toBeVisible();
  expect(sends.count).toBe(1);
  expect(maker.issues).toHaveLength(1);
});

test('a typed description outlives a reload until it is sent', async ({ page, companion, maker }) => {
  await companion.sync();
  await open(page, companion);
  await openSheet(page);
  const sheet = page.locator('#issue');
  await sheet.locator('#issue-kind').selectOption('coach');
  await sheet.locator('#issue-text').fill('The coach forgot my gear.');
  await sheet.getByRole('button', { name: 'Not now' }).click();
  await expect(sheet).toBeHidden();
  await openSheet(page);
  await expect(sheet.locator('#issue-text')).toHaveValue('The coach forgot my gear.');
  await page.reload();
  // The sheet comes back by itself, as it was.
  await expect(sheet.locator('#issue-text')).toHaveValue('The coach forgot my gear.');
  await expect(sheet.locator('#issue-kind')).toHaveValue('coach');
  await sheet.getByRole('button', { name: 'Send report' }).click();
  await expect(sheet.locator('.issue-ref')).toBeVisible();
  expect(maker.issues[0].json.text).toBe('The coach forgot my gear.');
  await page.reload();
  await expect(page.locator('#status .status-text')).not.toBeEmpty();
  await expect(sheet).toBeHidden();
  await openSheet(page);
  await expect(sheet.locator('#issue-text')).toHaveValue('');
});

test('on a phone the sheet opens from the More menu over the whole screen, and Escape closes it', async ({ page, companion }) => {
  await seed(companion);
  await page.setViewportSize({ width: 390, height: 844 });
  await open(page, companion);
  await page.locator('#more-button').click();
  await page.locator('#more-menu').getByRole('menuitem', { name: 'Report a problem' }).click();
  const panel = page.locator('.issue-panel');
  await expect(panel).toBeVisible();
  await expect(page.locator('#more-menu')).toBeHidden();
  const box = await panel.boundingBox();
  expect([box.x, box.width]).toEqual([0, 390]);
  expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(390);
  // The keyboard stays inside the sheet.
  await expect(page.locator('#issue-kind')).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(page.locator('#issue')).toBeHidden();
  await expect(page.locator('#more-button')).toBeFocused();
});
