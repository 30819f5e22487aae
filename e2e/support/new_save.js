// A new save of the sample character, as the game writes one while the
// player has the dashboard open, awaited until the page has drawn it and its
// session card has been refreshed for it.
'use strict';

async function newSave(page, companion, seq) {
  const tick = await page.evaluate(() => ui.tick);
  const sync = await companion.sync({ seq, savedAt: Math.floor(Date.now() / 1000) + seq });
  await page.waitForFunction(([savedAt, before]) =>
    state.characters.some((c) => c.snapshot && c.snapshot.savedAt === savedAt) && ui.tick > before, [sync.savedAt, tick]);
}

// Two saves: the page redraws on the second what the first changed locally.
async function twoNewSaves(page, companion, seq) {
  await newSave(page, companion, seq);
  await newSave(page, companion, seq + 1);
}

module.exports = { twoNewSaves };
