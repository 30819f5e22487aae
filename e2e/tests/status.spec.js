// The status line in the sidebar: the first rule that applies wins.
'use strict';
const { test, expect, open } = require('../support/fixtures');

const KEY = { settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-status-00000000' } };
const now = () => Math.floor(Date.now() / 1000);

const cases = [
  { name: 'no game installation', options: { game: false }, text: 'World of Warcraft not found', tone: 'error' },
  { name: 'no AI key', options: {}, text: 'Coach not connected', tone: 'warning' },
  { name: 'key but no character', options: KEY, text: 'Waiting for the game', tone: 'warning' },
  {
    name: 'a save', options: KEY, text: 'Synced 5 min ago', tone: 'ok',
    setup: (c) => c.sync({ savedAt: now() - 300 }),
  },
  {
    name: 'chat-log progress after the save', options: KEY, text: 'Live · just now', tone: 'ok',
    setup: async (c) => {
      await c.sync({ savedAt: now() - 300 });
      c.chatLog([[now() - 5, 'You gain 1,250 experience.']]);
      await c.waitFor(async () => ((await c.state()).characters[0] || {}).live, 10000, 'the live progress');
    },
  },
  {
    name: 'advice being written', options: KEY, text: 'Thinking…', tone: 'busy',
    setup: (c) => { c.fake.delay = 20000; return c.sync({ seq: 2, requestSeq: 2, reason: 'sync' }); },
  },
];

for (const item of cases) {
  test.describe(`status with ${item.name}`, () => {
    test.use({ companionOptions: item.options });
    test(`says "${item.text}"`, async ({ page, companion }) => {
      if (item.setup) await item.setup(companion);
      await page.addInitScript(() => localStorage.setItem('wl.welcome', 'later'));
      await open(page, companion);
      await expect(page.locator('#status .status-text')).toHaveText(item.text, { timeout: 10000 });
      await expect(page.locator('#status')).toHaveAttribute('data-tone', item.tone);
    });
  });
}

test.describe('status when the program is gone', () => {
  test.use({ companionOptions: KEY });
  test('turns red after six seconds without the stream', async ({ page, companion }) => {
    await open(page, companion);
    await expect(page.locator('#status .status-text')).toHaveText('Waiting for the game');
    companion.process.kill('SIGTERM');
    await companion.exited;
    await page.waitForTimeout(4000);
    await expect(page.locator('#status .status-text')).toHaveText('Waiting for the game');
    await expect(page.locator('#status .status-text')).toHaveText("Can't reach the app: is it still running?", { timeout: 6000 });
    await expect(page.locator('#status')).toHaveAttribute('data-tone', 'error');
  });
});
