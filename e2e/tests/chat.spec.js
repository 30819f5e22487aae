// The coach chat in the page: answers stream in piece by piece from the fake
// vendor, "New chat" starts over, failures show their sentence, a closed
// page ends the vendor call, and the AI's markup stays text.
'use strict';
const { test, expect, open, screenshots } = require('../support/fixtures');

const GOOD_KEY = 'sk-ant-good-chat-0000000000000';

test.use({ companionOptions: { settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: GOOD_KEY } } });

// Opens the Coach view of a synced character.
async function openCoach(page, companion) {
  await companion.sync();
  await open(page, companion);
  await page.evaluate(() => { location.hash = 'coach'; });
  await expect(page.locator('body')).toHaveAttribute('data-tab', 'coach');
}

async function ask(page, question) {
  await page.locator('#chat-input').fill(question);
  await page.locator('#chat-send').click();
}

// The streamed chat requests the fake got, as parsed bodies.
function chatRequests(fake) {
  return fake.requests.filter((r) => r.url.startsWith('/v1/messages')).map((r) => JSON.parse(r.body)).filter((b) => b.stream);
}

test('an answer streams in piece by piece; New chat starts over', async ({ page, companion }, testInfo) => {
  await openCoach(page, companion);
  companion.fake.chat = { pieces: ['Turn in ', 'The Forgotten Pools ', 'at the Crossroads.'], hold: 2 };
  await ask(page, 'Where should I level next?');
  const answer = page.locator('#chat-log .msg.coach .msg-body');
  // The first pieces are on the page while the vendor still holds the last.
  await expect(answer).toHaveText('Turn in The Forgotten Pools ');
  expect(companion.fake.holding).toBe(true);
  companion.fake.release();
  await expect(answer).toHaveText('Turn in The Forgotten Pools at the Crossroads.');
  await expect(page.locator('#chat-log .msg.coach button')).toHaveText('Show in game');
  await expect(page.locator('#chat-log .msg.me')).toHaveText('Where should I level next?');

  companion.fake.chat = { pieces: ['Drop ', 'Disrupt the Attacks.'] };
  await ask(page, 'Which quests should I drop?');
  await expect(page.locator('#chat-log .msg.coach .msg-body').nth(1)).toHaveText('Drop Disrupt the Attacks.');
  expect(chatRequests(companion.fake).at(-1).messages).toHaveLength(3);
  await screenshots(page, testInfo, 'coach');

  // New chat: the page asks the program to forget and shows the starters.
  const reset = page.waitForRequest((r) => r.url().endsWith('/api/chat/reset') && r.method() === 'POST');
  await page.locator('#chat-reset').click();
  expect(JSON.parse((await reset).postData())).toEqual({ key: 'Thrall-Whitemane' });
  await expect(page.locator('#chat-log .msg')).toHaveCount(0);
  await expect(page.locator('#chat-log .starters')).toBeVisible();
  companion.fake.chat = null;
  await ask(page, 'Hello again?');
  await expect(page.locator('#chat-log .msg.coach .msg-body')).toHaveText('Head to the Crossroads.');
  const fresh = chatRequests(companion.fake).at(-1).messages;
  expect(fresh).toHaveLength(1);
  expect(fresh[0].content[0].text).toContain('Current game snapshot:');
});

for (const [name, chat, sentence] of [
  ['an error event', { pieces: ['Head ', 'north'], errorAfter: 1 }, 'The AI service is busy. Sync again in a moment.'],
  ['a cut-off reply', { pieces: ['Head ', 'north'], stop: 'max_tokens' }, "The AI's answer was cut off. Try again."],
  ['a dropped connection', { pieces: ['Head ', 'north'], breakAfter: 1 }, "Can't reach the AI service. Check your internet connection."],
]) {
  test(`${name} in the middle of an answer shows its sentence`, async ({ page, companion }) => {
    await openCoach(page, companion);
    companion.fake.chat = chat;
    await ask(page, 'Where next?');
    const bubble = page.locator('#chat-log .msg.coach');
    await expect(bubble.locator('.field-error')).toHaveText(sentence);
    await expect(bubble.locator('.msg-body')).toHaveText(chat.stop ? 'Head north' : 'Head ');
    await expect(bubble.locator('button')).toHaveCount(0);
  });
}

test('a question longer than the program takes is refused on the page, and kept', async ({ page, companion }) => {
  await openCoach(page, companion);
  const asked = [];
  page.on('request', (r) => { if (r.url().endsWith('/api/chat')) asked.push(r); });
  // 4,000 characters of four bytes each: 16,000 bytes, four times what the program takes.
  const long = '😀'.repeat(4000);
  await ask(page, long);
  const note = page.locator('#chat-note');
  await expect(note).toHaveText('This question is too long for the coach: shorten it by about 3,000 characters, then ask again.');
  await page.locator('#chat-input').press('Enter');
  await expect(page.locator('#chat-input')).toHaveValue(long);
  await expect(page.locator('#chat-log .msg')).toHaveCount(0);
  expect(asked).toHaveLength(0);

  // 1,000 of them are exactly 4,000 bytes: the note goes as the text fits, and the question is sent whole.
  const fits = '😀'.repeat(1000);
  await page.locator('#chat-input').fill(fits);
  await expect(note).toBeHidden();
  await page.locator('#chat-send').click();
  await expect(page.locator('#chat-log .msg.coach .msg-body')).toHaveText('Head to the Crossroads.');
  await expect(page.locator('#chat-log .msg.me')).toHaveText(fits);
  expect(asked).toHaveLength(1);
  expect(JSON.stringify(chatRequests(companion.fake).at(-1).messages.at(-1))).toContain(fits);
});

test('closing the page ends the vendor call', async ({ page, companion }) => {
  await openCoach(page, companion);
  companion.fake.chat = { pieces: ['Head ', 'north.'], hold: 1 };
  await ask(page, 'Where next?');
  await expect(page.locator('#chat-log .msg.coach .msg-body')).toHaveText('Head ');
  await page.close();
  await expect.poll(() => companion.fake.hangUps, { timeout: 5000 }).toBe(1);
});

test('a program that goes away mid-answer is not taken for a finished answer', async ({ page, companion }) => {
  await openCoach(page, companion);
  companion.fake.chat = { pieces: ['Head ', 'north.'], hold: 1 };
  await ask(page, 'Where next?');
  const bubble = page.locator('#chat-log .msg.coach');
  await expect(bubble.locator('.msg-body')).toHaveText('Head ');
  companion.process.kill('SIGKILL');
  await expect(bubble.locator('.field-error')).toHaveText(
    'The connection to Wayloom Companion was lost before the answer ended. Ask again.');
  await expect(bubble.locator('button')).toHaveCount(0);
});

test('markup in the AI answer is shown as text', async ({ page, companion }) => {
  await openCoach(page, companion);
  const evil = '<img src=x onerror="window.__ran=1"><b>bold</b>';
  companion.fake.chat = { pieces: ['Try ', evil] };
  await ask(page, '<i>Where?</i>');
  await expect(page.locator('#chat-log .msg.coach .msg-body')).toHaveText(`Try ${evil}`);
  await expect(page.locator('#chat-log .msg.me')).toHaveText('<i>Where?</i>');
  await expect(page.locator('#chat-log img, #chat-log b, #chat-log i')).toHaveCount(0);
  expect(await page.evaluate(() => window.__ran)).toBeUndefined();
});
