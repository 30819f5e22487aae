// The Level 60 tab: the preview below level 50, the eight cards of a
// level-60 character, writing a plan, the gold goal form and the recap's
// picture and e-mail.
'use strict';
const fs = require('node:fs');
const { test, expect, open, screenshots } = require('../support/fixtures');

test.use({ companionOptions: { settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-endgame-0000000' } } });

// A level-60 save with everything the cards measure.
function endgameSave(now) {
  return {
    character: {
      key: 'Thrall-Whitemane', name: 'Thrall', realm: 'Whitemane', level: 60, class: 'SHAMAN', race: 'Orc', faction: 'Horde',
      xp: 0, xpMax: 0, money: 2500000, professions: { Herbalism: 300, Alchemy: 285 },
    },
    bags: { free: 6, items: 90 },
    kills: { mobs: [
      { name: 'Frostsaber Stalker', kills: 40, looted: 38, valuePerCorpse: 412 },
      { name: 'Winterfall Runner', kills: 22, looted: 20, valuePerCorpse: 260.4, here: true },
    ] },
    auction: { scannedAt: now - 3600, items: [{ id: 13463, name: 'Dreamfoil', market: 9000, why: 'in bags', trend: 1.1 }] },
    endgame: {
      runs: {
        recent: [
          { name: 'Stratholme', start: now - 3600, minutes: 52, deaths: 1, money: 1234, loot: [{ name: 'Runeblade of Baron Rivendare', quality: 4 }, { name: 'Piccolo', quality: 3 }] },
          { name: 'Stratholme', start: now - 90000, minutes: 61 },
        ],
        totals: [{ name: 'Stratholme', runs: 2, avgMinutes: 56.5 }],
      },
      attunements: [{ name: 'Molten Core', done: true }, { name: 'Onyxia\'s Lair', done: false }],
      resistances: { fire: 45, frost: 10 },
      consumables: [{ itemID: 13457, name: 'Greater Fire Protection Potion', count: 4 }],
      recipes: [
        { profession: 'Alchemy', name: 'Flask of the Titans', itemID: 13510, price: 900000, reagents: [{ itemID: 1, name: 'Black Lotus', count: 1, price: 600000 }, { itemID: 2, name: 'Stonescale Oil', count: 30 }] },
        { profession: 'Alchemy', name: 'Major Healing Potion', itemID: 13446, price: 12000, reagents: [{ itemID: 3, name: 'Golden Sansam', count: 2, price: 3000 }] },
      ],
      honor: { rank: 5, rankName: 'Sergeant', progress: 42.4, weekHK: 120, weekHonor: 4300 },
      journey: {
        readiness: 62, gearScore: 480,
        items: [{ itemID: 13505, name: 'Runeblade of Baron Rivendare', slot: 'Two-Hand', percent: 18, instance: 'Stratholme', from: 'Baron Rivendare', chance: 1.5, runs: 46 }],
        instances: [{ name: 'Stratholme', value: 4.25, items: 3 }, { name: 'Molten Core', value: 9.5, items: 6, raid: true }],
      },
    },
  };
}

async function syncTwice(companion, extra, now) {
  // Two saves half an hour apart: enough play this week for a recap.
  await companion.sync({ savedAt: now - 1900, level: 60 }, extra);
  await companion.sync({ savedAt: now, level: 60, seq: 2 }, extra);
}

function endgamePosts(page) {
  const seen = { count: 0 };
  page.on('request', (req) => { if (req.method() === 'POST' && new URL(req.url()).pathname === '/api/endgame') seen.count++; });
  return seen;
}

test('below level 50 the tab previews the coach until asked for the cards', async ({ page, companion }, testInfo) => {
  await companion.sync({ level: 49 });
  const posts = endgamePosts(page);
  await open(page, companion);
  await expect(page.locator('#endgame-tag')).toBeVisible();
  await page.locator('.nav [data-tab="endgame"]').click();
  const preview = page.locator('.eg-preview');
  await expect(preview.locator('h2')).toHaveText('Unlocks at level 50');
  await expect(preview.locator('.eg-ring')).toHaveText('1level');
  await expect(preview.locator('p.muted').first()).toHaveText('1 level to go. When you get there, this is where the max-level coach lives:');
  await expect(preview.locator('.eg-preview-list li strong')).toHaveText(['Gold goal', 'Gear Journey', 'Dungeon debrief', 'Raid Ready', 'Weekly recap', 'Alt coach, crafting profit and PvP rank']);
  expect(posts.count).toBe(0);
  await screenshots(page, testInfo, 'endgame-preview');

  await preview.getByRole('button', { name: 'Show the cards anyway' }).click();
  await expect(page.locator('.eg-card')).toHaveCount(8);
  await expect(page.locator('.eg-card[data-feature="gear"] .notice')).toHaveText('Update the Wayloom addon (0.9.0 or newer) and /reload so it can track level 60 play.');
  // Without a goal the gold card still shows its form, and its button waits.
  await expect(page.locator('.eg-card[data-feature="gold"] form')).toBeVisible();
  await expect(page.locator('.eg-card[data-feature="gold"] .card-head button')).toBeDisabled();
  expect(posts.count).toBe(1);

  // A state broadcast with the same save loads nothing; a new save does.
  await page.evaluate(() => render());
  await page.waitForTimeout(300);
  expect(posts.count).toBe(1);
  await companion.sync({ level: 49, seq: 2, savedAt: Math.floor(Date.now() / 1000) + 5 });
  await expect.poll(() => posts.count).toBe(2);
});

test('a level-60 character: facts, a gold goal, plans and the recap', async ({ page, companion }, testInfo) => {
  const now = Math.floor(Date.now() / 1000);
  await syncTwice(companion, endgameSave(now), now);
  await open(page, companion);
  await page.locator('.nav [data-tab="endgame"]').click();
  await expect(page.locator('.eg-card')).toHaveCount(8);

  const gold = page.locator('.eg-card[data-feature="gold"]');
  await expect(gold.locator('.notice')).toHaveText('Set a gold goal first (for example 1,000g for an epic mount).');
  await expect(gold.locator('tbody tr').first()).toHaveText(['Frostsaber Stalker', '4.12s', '40'].join(''));

  // A goal out of range is refused with the server's sentence.
  await gold.getByLabel('Gold goal').fill('2000000');
  await gold.getByRole('button', { name: 'Set goal' }).click();
  await expect(gold.getByRole('alert')).toHaveText('pick a goal between 1 and 1,000,000 gold');
  await gold.getByLabel('Gold goal').fill('1000');
  await gold.getByLabel('What the gold is for').fill('Epic wolf');
  await gold.getByRole('button', { name: 'Set goal' }).click();
  await expect(gold.getByRole('img', { name: 'Epic wolf: 25%' })).toBeVisible();
  await expect(gold.locator('.eg-facts > p').first()).toHaveText('750g to go.');
  await expect(gold.getByRole('button', { name: 'Update goal' })).toBeVisible();

  // An emptied field never removes the goal.
  await gold.getByLabel('Gold goal').fill('');
  await gold.getByRole('button', { name: 'Update goal' }).click();
  await expect(gold.getByRole('alert')).toHaveText('Type how much gold you want, or press Remove goal.');
  await expect(gold.getByRole('img', { name: 'Epic wolf: 25%' })).toBeVisible();
  await gold.getByLabel('Gold goal').fill('1000');

  // The cards' facts.
  await expect(page.locator('.eg-card[data-feature="gear"]').getByRole('img', { name: 'Gear vs best found: 62%' })).toBeVisible();
  await expect(page.locator('.eg-card[data-feature="gear"] tbody tr').nth(1)).toContainText('Molten Core (raid)');
  await expect(page.locator('.eg-card[data-feature="debrief"] .eg-facts p').first())
    .toHaveText('Stratholme: 52 min, 1 deaths, +12s 34c (your average 61 min).');
  await expect(page.locator('.eg-card[data-feature="raid"] .eg-checks li')).toHaveText(['Done: Molten Core', "To do: Onyxia's Lair"]);
  await expect(page.locator('.eg-card[data-feature="raid"] .eg-facts > p').first()).toHaveText('Resistances: fire 45, nature 0, frost 10, shadow 0, arcane 0.');
  await expect(page.locator('.eg-card[data-feature="alts"] .eg-facts > p')).toHaveText('Account gold 250g. Not played yet: Warrior, Hunter, Rogue, Priest, Mage, Warlock, Druid.');
  await expect(page.locator('.eg-card[data-feature="craft"] tbody td').nth(2)).toHaveText('60g*');
  await expect(page.locator('.eg-card[data-feature="pvp"] .eg-facts p')).toHaveText('Sergeant, 42% to next rank. This week: 120 honorable kills, 4300 honor.');

  // A plan: thinking first, then the report, the model's markup shown as text.
  companion.fake.delay = 600;
  companion.fake.answers.endgame = {
    headline: '<b>B-week</b>: 1 run, 750g to go.', grade: 'B',
    steps: [{ title: '<img src=x onerror=alert(1)>Run Stratholme twice', detail: 'Live side first.' }, { title: 'Post Dreamfoil', detail: '' }],
    watch: ['Onyxia key missing'], shareLine: 'This week: 1 Stratholme run and an epic with Wayloom.',
  };
  const recap = page.locator('.eg-card[data-feature="recap"]');
  await recap.getByRole('button', { name: 'Write my recap' }).click();
  await expect(recap.locator('.eg-thinking')).toHaveText('Thinking…');
  await expect(recap.locator('.eg-plan .grade')).toHaveText('B');
  await expect(recap.locator('.eg-plan .grade')).toHaveClass(/grade-B/);
  await expect(recap.locator('.eg-plan .lead')).toHaveText('<b>B-week</b>: 1 run, 750g to go.');
  await expect(recap.locator('.eg-plan b, .eg-plan img')).toHaveCount(0);
  await expect(recap.locator('.eg-steps > li > strong')).toHaveText(['<img src=x onerror=alert(1)>Run Stratholme twice', 'Post Dreamfoil']);
  await expect(recap.locator('.eg-watch li')).toHaveText(['Onyxia key missing']);
  await screenshots(page, testInfo, 'endgame-recap', recap);
  await page.evaluate(() => { window.scrollTo(0, 0); $('main').scrollTop = 0; });
  await screenshots(page, testInfo, 'endgame');

  // The share card as a 1200 x 630 PNG.
  const download = page.waitForEvent('download');
  await recap.getByRole('button', { name: 'Save card image' }).click();
  const file = await download;
  expect(file.suggestedFilename()).toBe('wayloom-recap.png');
  const png = fs.readFileSync(await file.path());
  expect(png.subarray(1, 4).toString()).toBe('PNG');
  expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([1200, 630]);

  // Without an account sign-in the e-mail is refused before any call.
  await recap.getByRole('button', { name: 'Email it to me' }).click();
  await expect(recap.locator('.eg-email [role="alert"]')).toHaveText('sign in to your Wayloom account in Settings to e-mail your recap');
  await expect(recap.locator('.eg-email button')).toHaveText('Try again');

  // A gold plan: no grade and no share line, whatever the model wrote.
  companion.fake.delay = 0;
  await gold.getByRole('button', { name: 'Plan tonight' }).click();
  await expect(gold.locator('.eg-plan .lead')).toHaveText('<b>B-week</b>: 1 run, 750g to go.');
  await expect(gold.locator('.eg-plan .grade, .eg-plan .share-line')).toHaveCount(0);
});

test('a plan that ends while the goal is being typed is drawn once the field is left', async ({ page, companion }) => {
  const now = Math.floor(Date.now() / 1000);
  await syncTwice(companion, endgameSave(now), now);
  await open(page, companion);
  await page.locator('.nav [data-tab="endgame"]').click();
  const pvp = page.locator('.eg-card[data-feature="pvp"]');
  await expect(pvp.getByRole('button', { name: 'Plan my rank' })).toBeEnabled();
  companion.fake.delay = 800;
  companion.fake.answers.endgame = { headline: 'Sergeant: aim for 5-8k honor.', grade: '', steps: [], watch: [], shareLine: '' };
  await pvp.getByRole('button', { name: 'Plan my rank' }).click();
  const field = page.locator('.eg-card[data-feature="gold"]').getByLabel('Gold goal');
  await field.click();
  await field.pressSequentially('12');
  await page.waitForTimeout(1500);  // the plan is back by now
  await expect(field).toBeFocused();
  await expect(field).toHaveValue('12');
  await expect(pvp.locator('.eg-plan')).toHaveCount(0);
  await page.locator('.eg-card[data-feature="pvp"] h2').click();
  await expect(pvp.locator('.eg-plan .lead')).toHaveText('Sergeant: aim for 5-8k honor.');
  await expect(field).toHaveValue('12');  // what was typed is kept
});
