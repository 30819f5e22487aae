// The Character, Gear and Route views drawn from a save: the paper doll and
// its tooltips, attributes, talents, professions, upgrade candidates, the
// quest lists with the game's difficulty colours, and tabs from fragments.
'use strict';
const { test, expect, open, screenshots } = require('../support/fixtures');
const { fullSync } = require('../support/rich_save');
const { sampleSync } = require('../support/saved_variables');

test.use({ companionOptions: { settings: { aiProvider: 'anthropic', autoAdvice: false }, env: { ANTHROPIC_API_KEY: 'sk-ant-good-armory-000000000' } } });

test('a full save: paper doll, tooltips, attributes, talents and professions', async ({ page, companion }, testInfo) => {
  const sync = fullSync();
  await companion.sync({ savedAt: sync.savedAt }, sync);
  await page.goto(`${companion.link}#character`);
  const doll = page.locator('#character-view .doll');
  await expect(doll).toBeVisible();

  // Slots in the game's paper-doll order.
  const slots = (side) => doll.locator(`.doll-col.${side} .slot-tile`).evaluateAll((els) => els.map((e) => Number(e.dataset.slot)));
  expect(await slots('left')).toEqual([1, 2, 3, 15, 5, 4, 19, 9]);
  expect(await slots('right')).toEqual([10, 6, 7, 8, 11, 12, 13, 14]);
  expect(await page.locator('.doll-weapons .slot-tile').evaluateAll((els) => els.map((e) => Number(e.dataset.slot)))).toEqual([16, 17, 18]);

  const tile = (slot) => page.locator(`#character-view .slot-tile[data-slot="${slot}"]`);
  await expect(tile(1).locator('.slot-name')).toHaveText('Cutthroat Helm');
  await expect(tile(1).locator('.slot-sub')).toHaveText('ilvl 26 · req 21');
  await expect(tile(12).locator('.slot-sub')).toHaveText('Empty: worth filling');
  await expect(tile(13).locator('.slot-sub')).toHaveText('Empty');
  await expect(tile(4).locator('.slot-sub')).toHaveText('Empty');
  // A bag upgrade outranks being behind; a level-2 cloak at 24 is behind.
  await expect(tile(3).locator('.slot-flag')).toHaveText('▲');
  await expect(tile(15).locator('.slot-flag')).toHaveText('!');
  await expect(tile(15).locator('.slot-flag')).toHaveAttribute('title', 'Behind your level');

  // Quality colours of both themes, through the theme's variables.
  await expect(tile(5).locator('.slot-name')).toHaveCSS('color', 'rgb(58, 155, 255)');
  await expect(tile(15).locator('.slot-name')).toHaveCSS('color', 'rgb(157, 157, 157)');

  const centre = page.locator('.doll-centre');
  await expect(centre.locator('.doll-number')).toHaveText('21Item level');
  await expect(centre.locator('.q-pill')).toHaveText(['3 Rare', '6 Uncommon', '3 Common', '1 Poor']);
  await expect(page.locator('.doll-card .card-head')).toContainText('Item level 21');

  // The tooltip: hover shows it beside the tile in the game's order.
  const tip = page.locator('#tooltip');
  // In view first: the scroll that brings it there hides tooltips.
  await tile(16).scrollIntoViewIfNeeded();
  await page.waitForTimeout(100);
  await tile(16).hover();
  await expect(tip).toBeVisible();
  await expect(tip.locator('p')).toHaveText(['Shadowfang', 'Main HandOne-Handed Swords', 'Item Level 24', '12.6 damage per second · Speed 2.90',
    'Equip: +10 Attack Power', 'Requires Level 18', 'Rare', 'Wayloom score 31 for your spec', 'Sells for 39s 11c']);
  const [tileBox, tipBox] = [await tile(16).boundingBox(), await tip.boundingBox()];
  expect(Math.abs(tipBox.x - (tileBox.x + tileBox.width + 10))).toBeLessThan(1);
  await page.mouse.move(2, 2);
  await expect(tip).toBeHidden();
  // A tile at the right edge puts its tooltip on the left; click toggles, Escape hides.
  await page.setViewportSize({ width: 1000, height: 900 });
  await tile(14).click();
  await expect(tip).toBeVisible();
  const [edgeBox, leftTip] = [await tile(14).boundingBox(), await tip.boundingBox()];
  expect(leftTip.x + leftTip.width).toBeLessThanOrEqual(edgeBox.x - 9);
  await tile(14).click();
  await expect(tip).toBeHidden();
  // A tooltip closed by a click elsewhere opens again with one click.
  await tile(14).click();
  await expect(tip).toBeVisible();
  await page.locator('.doll-card .card-head h2').click();
  await expect(tip).toBeHidden();
  await tile(14).click();
  await expect(tip).toBeVisible();
  await tile(14).click();
  await expect(tip).toBeHidden();
  // On a phone neither side fits: below the tile, 8 px apart, inside the window.
  await page.setViewportSize({ width: 390, height: 844 });
  await tile(16).evaluate((el) => el.scrollIntoView({ block: 'center' }));
  await tile(16).click();
  const [lowTile, lowTip] = [await tile(16).boundingBox(), await tip.boundingBox()];
  expect(Math.abs(lowTip.y - (lowTile.y + lowTile.height + 8)), JSON.stringify([lowTile, lowTip])).toBeLessThan(1);
  expect(lowTip.x).toBeGreaterThanOrEqual(8);
  expect(lowTip.x + lowTip.width).toBeLessThanOrEqual(390 - 8);
  await page.mouse.wheel(0, 200);
  await expect(tip).toBeHidden();
  await page.setViewportSize({ width: 1440, height: 900 });
  await tile(1).focus();
  await expect(tip.locator('.tip-name')).toHaveText('Cutthroat Helm');
  await page.keyboard.press('Escape');
  await expect(tip).toBeHidden();
  await tile(3).hover();
  await expect(tip).toContainText('Upgrade in your bags: Barbaric Cloth Belt (+12%)');
  await expect(tip).toContainText('About 16 levels behind you. See Gear.');
  await page.mouse.move(2, 2);

  const stats = page.locator('.attributes-card .stat-row');
  await expect(stats.locator('dt')).toHaveText(['Health', 'Strength', 'Agility', 'Stamina', 'Intellect', 'Spirit', 'Mana', 'Armor',
    'Attack Power', 'Spell Power', 'Spell Crit', 'Mana per 5', 'Crit', 'Dodge', 'Parry', 'Block', 'Main hand DPS', 'Rested XP', 'Mount']);
  await expect(stats.locator('dd')).toHaveText(['540 / 612', '58', '31', '55', '41', '47', '605 / 780', '1,418', '146', '12', '2.50%', '6',
    '5.21%', '4.50%', '5.00%', '6.25%', '23.4 (2.90s)', '4.1k', 'Not yet']);

  const talents = page.locator('.talents-card');
  await expect(talents.locator('.bar-label')).toHaveText(['Elemental', 'Enhancement', 'Restoration']);
  expect(await talents.locator('.meter-fill').evaluateAll((els) => els.map((e) => e.style.width))).toEqual(['33.3333%', '66.6667%', '0%']);
  await expect(talents).toContainText('Next point: Thundering Strikes');
  await expect(talents.locator('.picks li').nth(1).locator('.pip.on')).toHaveCount(3);
  await expect(talents.locator('.picks li').nth(1).locator('.pip')).toHaveCount(5);

  const professions = page.locator('.professions-card .profession');
  await expect(professions.locator('.bar-figure')).toHaveText(['150 / 225', '110 / 150', '72 / 75']);
  await expect(professions.nth(2)).toContainText('Near the cap: train the next rank.');
  await expect(professions.filter({ hasText: 'Near the cap' })).toHaveCount(1);
  await expect(page.locator('#kills-card tbody tr')).toHaveCount(2);
  await page.evaluate(() => document.activeElement.blur());
  await screenshots(page, testInfo, 'character');

  await page.evaluate(() => { localStorage.setItem('wl.theme', 'light'); applyLook(); });
  await expect(tile(5).locator('.slot-name')).toHaveCSS('color', 'rgb(0, 89, 179)');
  await expect(tile(15).locator('.slot-name')).toHaveCSS('color', 'rgb(107, 107, 107)');
});

test('class and race show as the words the game shows, not its tokens', async ({ page, companion }) => {
  // Each case: the character, the game's race and class tokens, the words.
  const cases = [
    ['Thrall-Whitemane', 'Human', 'WARRIOR', 'Human', 'Warrior'],
    ['Arthas-Whitemane', 'Scourge', 'DEATHKNIGHT', 'Undead', 'Death Knight'],
    ['Tyrande-Whitemane', 'NightElf', 'DRUID', 'Night Elf', 'Druid'],
    ['Rexxar-Whitemane', 'Orc', 'Hunter', 'Orc', 'Hunter'],
  ];
  for (const [key, race, cls] of cases) {
    const sync = fullSync({ key });
    Object.assign(sync.character, { race, class: cls, spec: '' });
    await companion.sync({ key, savedAt: sync.savedAt }, sync);
  }
  await page.goto(`${companion.link}#character`);
  for (const [key, , , raceWord, classWord] of cases) {
    await page.locator('#hero select.picker').selectOption(key);
    await expect(page.locator('#hero .hero-who')).toHaveText(`${raceWord} ${classWord} · Horde · The Barrens`);
    await expect(page.locator('.doll-centre .doll-name + p')).toHaveText(classWord);
  }
});

test('the Gear view ranks the weakest slots and shows where upgrades wait', async ({ page, companion }, testInfo) => {
  const sync = fullSync();
  await companion.sync({ savedAt: sync.savedAt }, sync);
  await page.goto(`${companion.link}#upgrades`);
  await expect(page.locator('body')).toHaveAttribute('data-tab', 'gear');
  const slots = page.locator('#gear-view .upgrade-slot');
  // Slots with a path first (legs: quest reward, shoulder: bag upgrade), then
  // by weakness; the rest only from a weakness of 8.
  expect(await slots.locator('.slot-tile').evaluateAll((els) => els.map((e) => Number(e.dataset.slot)))).toEqual([7, 3, 12, 15, 8]);
  await expect(slots.first().locator('.upgrade-reason')).toHaveText('About 19 levels behind you');
  await expect(slots.nth(1).locator('.option')).toContainText('In your bags Barbaric Cloth Belt · +12%');
  const quest = slots.first().locator('.option');
  await expect(quest).toContainText('Quest reward Crescent Staff · +38% · pick it as your reward');
  await expect(quest).toContainText('Consumed by Hatred · Do: Kolkar camp, The Barrens (42, 23) · Turn in: The Crossroads, The Barrens (52, 31) · From Mankrik');
  await expect(quest.getByRole('button')).toHaveText('/kv go 899');
  await expect(slots.nth(2).locator('.upgrade-reason')).toHaveText('Empty slot');
  await expect(page.locator('#gear-view')).toContainText('In your bags now: Heavy Woolen Cloak. Equip it.');
  await expect(page.locator('#find-upgrades')).toBeEnabled();
  await screenshots(page, testInfo, 'gear');

  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await quest.getByRole('button').click();
  await expect(quest.getByRole('button')).toHaveText('Copied');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('/kv go 899');
});

test('a bare level-25 save: empty slots, difficulty colours and the quest log', async ({ page, companion }) => {
  const evil = '<img src=x onerror="window.__ran=1">';
  const sync = sampleSync({ level: 25 });
  // Player level 25, grey level 18: red from 30, orange from 28, yellow from
  // 23 to 27, green above 18, grey at 18 and below.
  sync.gear = [{ slot: 1, itemID: 10404, name: 'Cutthroat Helm', quality: 2, minLevel: 21 }];
  sync.pickups = [30, 28, 27, 24, 23, 22, 20, 19, 18].map((level, i) => ({ id: 900 + i, title: `Quest at ${level}`, level, giver: 'Regthar' }));
  sync.quests = [
    { id: 1, title: `<b>Bold</b> claims ${evil}`, level: 26, objectives: [{ text: 'Claims', have: 1, need: 4 }] },
    { id: 2, title: 'Ready one', level: 21, complete: true },
    { id: 3, title: 'Dungeon run', level: 24, dungeon: true, group: 5, failed: true },
  ];
  await companion.sync({ level: 25, savedAt: sync.savedAt }, sync);
  await page.goto(`${companion.link}#character`);

  // Below 30 the trinkets are not expected; below 20 nothing is missing from the doll's lists.
  const tile = (slot) => page.locator(`#character-view .slot-tile[data-slot="${slot}"]`);
  await expect(tile(13).locator('.slot-sub')).toHaveText('Empty');
  await expect(tile(14).locator('.slot-sub')).toHaveText('Empty');
  await expect(tile(11).locator('.slot-sub')).toHaveText('Empty: worth filling');
  await expect(page.locator('.doll-centre .doll-number')).toHaveText('21Average required level');
  await expect(page.locator('.attributes-card .stat-row dt')).toHaveText(['Rested XP', 'Mount']);
  await expect(page.locator('#kills-card')).toContainText('Kill a few mobs and sync');

  await page.evaluate(() => { location.hash = 'quests'; });
  await expect(page.locator('body')).toHaveAttribute('data-tab', 'route');
  const levels = page.locator('#route-lists .pickups .lvl');
  await expect(levels).toHaveText(['30', '28', '27', '24', '23', '22', '20', '19', '18']);
  expect(await levels.evaluateAll((els) => els.map((e) => e.className.replace('lvl diff-', '')))).toEqual(
    ['red', 'orange', 'yellow', 'yellow', 'yellow', 'green', 'green', 'green', 'grey']);
  await expect(levels.first()).toHaveCSS('color', 'rgb(255, 77, 77)');
  await page.evaluate(() => { localStorage.setItem('wl.theme', 'light'); applyLook(); });
  await expect(levels.first()).toHaveCSS('color', 'rgb(200, 30, 30)');
  await expect(levels.last()).toHaveCSS('color', 'rgb(108, 113, 122)');

  const log = page.locator('#route-lists .quest-log');
  await expect(log.locator('.quest-title')).toHaveText(['Ready one', 'Dungeon run', `<b>Bold</b> claims ${evil}`]);
  await expect(log.locator('.quest-row').nth(1).locator('.tag')).toHaveText(['Failed', 'Dungeon', 'Group 5']);
  await expect(log.locator('.card-head')).toContainText('3 / 25');
  await expect(page.locator('#route-badge')).toHaveText('1 ready');
  await expect(page.locator('img[src="x"], #route-lists b')).toHaveCount(0);
  expect(await page.evaluate(() => window.__ran)).toBeUndefined();

  await page.evaluate(() => { location.hash = 'armory-of-nowhere'; });
  await expect(page.locator('body')).toHaveAttribute('data-tab', 'today');
});

test('a save without gear says nothing is worn yet', async ({ page, companion }) => {
  await companion.sync({ level: 25 });
  await page.goto(`${companion.link}#character`);
  await expect(page.locator('.doll-card')).toContainText('No equipment read yet. Click Ask AI in game, then Reload now, or log in with Battle.net above.');
  await expect(page.locator('.doll')).toHaveCount(0);
});
