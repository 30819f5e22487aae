// The Today view: the next step with the chat log's progress laid over the
// save, the tiles, the mount and worth-doing cards, and the weekly report
// card drawn from report records.
'use strict';
const { test, expect, open, screenshots } = require('../support/fixtures');
const { fullSync } = require('../support/rich_save');

test.use({ companionOptions: { settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-today-0000000000' } } });

test('steps turned in since the save drop out of next up and the step count', async ({ page, companion }, testInfo) => {
  const now = Math.floor(Date.now() / 1000);
  const sync = fullSync({ savedAt: now - 120 });
  sync.plan.steps = [
    { kind: 'turnin', text: 'Turn in: The Forgotten Pools', detail: '~5m\nTonga Runetotem' },
    { kind: 'turnin', text: 'Turn in: Samophlange', detail: '~10m' },
    { kind: 'objective', text: 'Do: Kill 12 Kolkar Stormers', detail: '~1h 5m\nWest of the Crossroads\nStay near the road' },
    { kind: 'travel', text: 'Fly to Ratchet', detail: '~20m' },
  ];
  await companion.sync({ savedAt: sync.savedAt }, sync);
  await open(page, companion);

  const next = page.locator('#next-up');
  await expect(next.locator('.next-title')).toHaveText('The Forgotten Pools');
  await expect(next.locator('.pill')).toHaveText('Turn in');
  await expect(next.locator('.eyebrow')).toHaveText('Next up · The Crossroads, The Barrens');
  await expect(next.locator('.next-detail')).toHaveText('Tonga Runetotem · about 5m');
  await expect(next.locator('.next-list li')).toHaveText(['Turn in Samophlange', 'Do Kill 12 Kolkar Stormers', 'Travel Fly to Ratchet']);
  await expect(next.locator('.step-count')).toHaveText('4 open steps · about 1h 40m');

  companion.chatLog([
    [now - 60, 'The Forgotten Pools completed.'],
    [now - 50, 'Experience gained: 1350.'],
    [now - 40, 'Samophlange completed.'],
    [now - 30, 'Quest accepted: Raptor Thieves.'],
  ]);
  await expect(next.locator('.next-title')).toHaveText('Kill 12 Kolkar Stormers', { timeout: 10000 });
  await expect(next.locator('.pill')).toHaveText('Do');
  await expect(next.locator('.next-detail')).toHaveText('West of the Crossroads · Stay near the road · about 1h 5m');
  // 65 minutes for "~1h 5m" and 20 for the flight; the two turned in are not counted.
  await expect(next.locator('.step-count')).toHaveText('2 open steps · about 1h 25m');
  await expect(page.locator('#today .live-line')).toHaveText(
    'Since your last save: 1.4k XP, turned in The Forgotten Pools, Samophlange, picked up Raptor Thieves');
  // The log counts the quests not yet turned in.
  const tiles = page.locator('#today .tile');
  await expect(tiles.nth(3).locator('.tile-value')).toHaveText('3/25');

  await next.getByRole('button', { name: 'Open full route' }).click();
  await expect(page.locator('body')).toHaveAttribute('data-tab', 'route');
  await expect(page.locator('#route-lists .step.done')).toHaveCount(2);
});

test('tiles, mount savings and rewards worth a detour', async ({ page, companion }, testInfo) => {
  const sync = fullSync();
  await companion.sync({ savedAt: sync.savedAt }, sync);
  await open(page, companion);

  const tiles = page.locator('#today .tile');
  await expect(tiles.locator('.tile-label')).toHaveText(['XP / hour', 'To level 25', 'Session', 'Quest log']);
  await expect(tiles.locator('.tile-value')).toHaveText(['15k', '~28m', '–', '5/25']);
  await expect(tiles.locator('.tile-note')).toHaveText(['86% of plan', '7.1k XP to go', 'after 10 minutes', '2 ready to turn in']);
  await expect(tiles.first().locator('.tile-note')).toHaveClass(/tone-warn/);
  await expect(page.locator('#endgame-tag')).toHaveText('at 50');
  await expect(page.locator('#endgame-tag')).toBeVisible();
  await screenshots(page, testInfo, 'today');

  const mount = page.locator('.mount-card');
  await expect(mount.locator('.status-pill')).toHaveText('Behind');
  await expect(mount.locator('.mount-line')).toHaveText('38g of 90g · Horde wolf at level 40');
  await expect(mount.locator('.mount-notes li')).toHaveText([
    'Shamans get Ghost Wolf at 20: a fast ride until then.',
    'You keep about 2g per level (measured over 6 levels).',
    "At this pace you'll have 72g at level 40.",
    "You need 3g per level from here; you're 52g short.",
    'About 41h 30m of play to level 40.',
  ]);
  expect(await mount.locator('.meter-fill').evaluate((el) => el.style.width)).toBe('43%');
  await mount.getByRole('button', { name: 'Ask for a gold plan' }).click();
  await expect(page.locator('#chat-input')).toHaveValue('Give me a gold plan: I need 52g more for Horde wolf by level 40.');
  await expect(page.locator('#chat-input')).toBeFocused();

  const worth = page.locator('.notable-card .notable');
  await expect(worth).toHaveCount(3);
  await expect(worth.first()).toContainText("Mankrik's wife: 1,700 XP");
  await expect(worth.first()).toContainText('Start: The Crossroads · 340 yd · 17+');
  await expect(worth.nth(1)).toContainText('Start: The Barrens · 2.5k yd · 18+');
  await expect(worth.locator('.pill')).toHaveText(['Gear', 'Bag', 'Class']);
});

test("at the desktop window's size the week card and the quest log keep their contents in place", async ({ page, companion }, testInfo) => {
  const sync = fullSync();
  await companion.sync({ savedAt: sync.savedAt }, sync);
  await page.setViewportSize({ width: 1280, height: 880 });
  await open(page, companion);
  await expect(page.locator('#chat-dock')).toBeVisible();

  // Every part of the week card lies within the card.
  const week = page.locator('#weekly-card');
  await expect(week.locator('.level-table tbody tr')).toHaveCount(4);
  const card = await week.boundingBox();
  for (const part of [week.locator('.level-table'), week.getByRole('button', { name: 'Copy text' }), week.getByRole('button', { name: 'Copy image' })]) {
    const box = await part.boundingBox();
    expect(box.x).toBeGreaterThanOrEqual(card.x);
    expect(box.x + box.width).toBeLessThanOrEqual(card.x + card.width);
  }
  await week.scrollIntoViewIfNeeded();
  await screenshots(page, testInfo, 'today-week');

  // A quest with two tags keeps its title on one line.
  await page.setViewportSize({ width: 1280, height: 880 });
  await page.evaluate(() => { location.hash = 'route'; });
  const title = page.locator('#route-lists .quest-log .quest-row', { hasText: 'Group 5' }).locator('.quest-title');
  await expect(title).toHaveText('Wailing Caverns');
  const lines = await title.evaluate((el) => Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight)));
  expect(lines).toBe(1);
  await title.scrollIntoViewIfNeeded();
  await screenshots(page, testInfo, 'route-lists');
});

test('without a character the next-up card asks for a sync', async ({ page, companion }) => {
  await page.addInitScript(() => localStorage.setItem('wl.welcome', 'later'));
  await open(page, companion);
  await expect(page.locator('#next-up .next-title')).toHaveText('Sync from the game to see your next step');
  await expect(page.locator('#today .tile')).toHaveCount(0);
  await expect(page.locator('#endgame-tag')).toBeHidden();
});

// A report of the weekly card: a week of seven days with the given minutes.
function report({ minutesByDay, week: weekFields, ...fields } = {}) {
  const days = ['2026-03-02', '2026-03-03', '2026-03-04', '2026-03-05', '2026-03-06', '2026-03-07', '2026-03-08'];
  const minutes = minutesByDay || [0, 300, 3, 0, 60, 0, 120];
  const week = Object.assign({
    from: days[0], to: days[6], minutes: 483, xp: 90000, levels: 2.9, startLevel: 12, endLevel: 15, typicalHours: 10.5,
    deaths: 3, deadMinutes: 12, taxiMinutes: 30, runMinutes: 15, detourMinutes: 0, dungeonMinutes: 40, lostMinutes: 57, measured: true,
  }, weekFields || {});
  const out = Object.assign({
    source: 'addon', week, days: days.map((day, i) => ({ day, minutes: minutes[i], xp: minutes[i] * 180 })),
    vsTypical: 25, headline: 'You leveled 25% faster than a typical player this week.', enough: true,
    levels: [{ level: 12, minutes: 90, xp: 8000, share: 0.79, hours: 1.9, typical: 2.1 }, { level: 13, minutes: 200, xp: 11400, share: 1, hours: 3.33, typical: 2.4 }],
    tips: ['Set your hearthstone at the hub.'], share: 'My week in WoW: levels 12 to 15, 8h 03m played, 2.8 h per level, 25% faster than a typical player. Measured by Wayloom (wayloom.gg)',
  }, fields);
  return out;
}

test('weekly card: badge, bars, leaks and levels from report records', async ({ page, companion }) => {
  await page.addInitScript(() => localStorage.setItem('wl.welcome', 'later'));
  await open(page, companion);
  // Each case: the report's comparisons and the badge text, tone and label.
  const badges = [
    [{ vsTypical: 40, vsLastWeek: 2 }, ['+40%', 'tone-up', 'vs typical']],
    [{ vsTypical: 40, vsLastWeek: -12 }, ['-12%', 'tone-down', 'vs last week']],
    [{ vsTypical: -2 }, ['±0%', 'tone-flat', 'vs typical']],
    [{ vsTypical: 2, vsLastWeek: 3 }, ['+3%', 'tone-up', 'vs last week']],
    [{ vsTypical: -3 }, ['-3%', 'tone-down', 'vs typical']],
  ];
  for (const [fields, [text, tone, against]] of badges) {
    const got = await page.evaluate((r) => {
      const card = weeklyCard(r, {});
      const badge = card.querySelector('.badge-pct');
      return [badge.querySelector('strong').textContent, badge.className, badge.querySelector('span').textContent];
    }, report(fields));
    expect(got[0], JSON.stringify(fields)).toBe(text);
    expect(got[1]).toContain(tone);
    expect(got[2]).toBe(against);
  }

  const full = await page.evaluate((r) => {
    const card = weeklyCard(r, { name: 'Thrall' });
    document.body.append(card);
    const texts = (sel) => [...card.querySelectorAll(sel)].map((e) => e.textContent);
    return {
      range: card.querySelector('.eyebrow').textContent,
      heights: [...card.querySelectorAll('.day-bar')].map((b) => b.style.height),
      names: texts('.day-name'),
      tip: card.querySelector('.day:nth-child(2)').title,
      tiles: texts('.week-tile'),
      leaks: [...card.querySelectorAll('.leak')].map((l) => [l.querySelector('.leak-text').textContent, l.querySelector('.leak-figure').textContent, l.querySelector('.meter-fill').style.width]),
      levels: [...card.querySelectorAll('.level-table tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent)),
      pace: card.querySelector('.level-table tbody td:nth-child(4)').className,
      fixes: texts('.week-tips li'),
      buttons: texts('.share-line button'),
    };
  }, report({ week: { deaths: 1 }, lastWeek: { from: '2026-02-23', to: '2026-03-01', minutes: 400, levels: 2, measured: true, lostMinutes: 70 } }));
  expect(full.range).toBe('Last 7 days · Mar 2 – Mar 8');
  // The busiest day is full height; 3 minutes of 300 still shows 4%.
  expect(full.heights).toEqual(['0%', '100%', '4%', '0%', '20%', '0%', '40%']);
  expect(full.names).toEqual(['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']);
  expect(full.tip).toBe('Mar 3: 5h 00m played, 54k XP');
  expect(full.tiles).toEqual(['Played8h 03m40m in dungeons', 'Levels2.9level 12 to 15', 'Hours per level2.8htypical 3.6h', 'Time leaked57m12% of play']);
  expect(full.leaks).toEqual([
    ['Deaths1 death, dead or running back', '12m · 2%', '6%'],
    ['Long runs2+ minutes on the move with nothing to show', '15m · 3%', '9%'],
    ['Flight paths', '30m · 6%', '18%'],
    ['DetoursIn zones well below your level', '0m · 0%', '0%'],
  ]);
  expect(full.levels).toEqual([['12', '1h 30m', '79%', '1.9h', '2.1h'], ['13', '3h 20m', '100%', '3.3h', '2.4h']]);
  expect(full.pace).toContain('tone-good');
  expect(full.fixes).toEqual(['Set your hearthstone at the hub.']);
  expect(full.buttons).toEqual(['Copy text', 'Copy image']);
  await expect(page.locator('body > .weekly')).toContainText('Last week: 6h 40m played · 3.3h per level · 1h 10m leaked');

  // Deaths in the plural; an unmeasured week has no leak rows and no leak tile.
  const plural = await page.evaluate((r) => weeklyCard(r, {}).querySelector('.leak-text').textContent, report());
  expect(plural).toBe('Deaths3 deaths, dead or running back');
  const unmeasured = await page.evaluate((r) => [weeklyCard(r, {}).querySelectorAll('.leak').length, weeklyCard(r, {}).querySelectorAll('.week-tile').length],
    report({ week: { measured: false } }));
  expect(unmeasured).toEqual([0, 3]);

  // Not enough play: the head and the day bars only, without a badge.
  const thin = await page.evaluate((r) => {
    const card = weeklyCard(r, {});
    return [card.querySelector('.weekly-headline').textContent, card.querySelectorAll('.day-bar').length,
      card.querySelectorAll('.badge-pct, .week-tile, .leak, .level-table, .week-tips, .share-line, .footnote').length];
  }, report({ enough: false, vsTypical: 0, headline: 'Play at least 30 minutes this week and your report card fills in.', tips: undefined, share: undefined }));
  expect(thin).toEqual(['Play at least 30 minutes this week and your report card fills in.', 7, 0]);

  // Before the first report the card says it is loading.
  expect(await page.evaluate(() => weeklyCard(null).textContent)).toContain('Loading your week…');
});

test('weekly card: the picture is copied, or saved where the browser cannot copy it', async ({ page, companion }) => {
  await page.addInitScript(() => localStorage.setItem('wl.welcome', 'later'));
  await open(page, companion);
  await page.evaluate((r) => document.body.append(weeklyCard(r, { name: 'Thrall' })), report());
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  const button = page.locator('body > .weekly .share-line button').nth(1);
  await button.click();
  await expect(button).toHaveText('Image copied');
  const size = await page.evaluate(async () => {
    const [item] = await navigator.clipboard.read();
    const bitmap = await createImageBitmap(await item.getType('image/png'));
    return [bitmap.width, bitmap.height];
  });
  expect(size).toEqual([1200, 630]);

  // A browser that cannot copy pictures gets a download instead.
  await page.evaluate((r) => {
    navigator.clipboard.write = () => Promise.reject(new DOMException('images are not supported', 'NotAllowedError'));
    document.body.lastChild.remove();
    document.body.append(weeklyCard(r, { name: 'Thrall' }));
  }, report());
  const again = page.locator('body > .weekly .share-line button').nth(1);
  const download = page.waitForEvent('download');
  await again.click();
  expect((await download).suggestedFilename()).toBe('wayloom-week-2026-03-08.png');
  await expect(again).toHaveText('Saved');
});
