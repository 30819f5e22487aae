// A fuller save for the views: a route plan, gear, kills and a quest log,
// as a level-24 character in The Barrens would have after an evening.
'use strict';
const { sampleSync } = require('./saved_variables');

function richSync(options = {}) {
  const sync = sampleSync(Object.assign({ level: 24 }, options));
  sync.character.xp = 14200;
  sync.character.xpMax = 21300;
  sync.character.rested = 4100;
  sync.character.money = 384250;
  sync.character.spec = 'Enhancement';
  sync.character.talents = { unspent: 1, next: 'Thundering Strikes' };
  // World yards (x north, y west) on Kalimdor, around the Crossroads.
  sync.location = { zone: 'The Barrens', subzone: 'The Crossroads', world: { c: 1, x: -470, y: -2600 } };
  sync.quests = [
    { id: 870, title: 'The Forgotten Pools', level: 18, complete: true },
    { id: 871, title: 'Disrupt the Attacks', level: 22 },
    { id: 872, title: 'The Angry Scytheclaws', level: 24 },
    { id: 873, title: 'Samophlange', level: 20, complete: true },
  ];
  sync.plan = {
    xpPerHour: 18000,
    sessionXPPerHour: 15400,
    hub: { name: 'The Crossroads', zone: 'The Barrens' },
    steps: [
      { kind: 'turnin', text: 'Turn in: The Forgotten Pools', detail: '~5m\nTonga Runetotem, the Crossroads', at: { c: 1, x: -430, y: -2640 } },
      { kind: 'objective', text: 'Kill 12 Kolkar Stormers for Disrupt the Attacks', detail: '~20m\nWest of the Crossroads', at: { c: 1, x: -280, y: -1940 } },
      { kind: 'turnin', text: 'Turn in: Samophlange', detail: '~10m', at: { c: 1, x: -430, y: -2640 } },
      { kind: 'travel', text: 'Fly to Ratchet', detail: '~4m', at: { c: 1, x: -890, y: -3710 } },
      { kind: 'pickup', text: 'Pick up: Raptor Thieves', detail: '~2m', at: { c: 1, x: -900, y: -3690 } },
    ],
  };
  sync.gear = [
    { slot: 1, itemID: 6223, name: 'Crested Heater Shield', quality: 2, minLevel: 20 },
    { slot: 5, itemID: 2870, name: 'Shining Silver Breastplate', quality: 3, minLevel: 23 },
    { slot: 7, itemID: 120, name: "Thug Pants", quality: 1, minLevel: 5 },
    { slot: 8, itemID: 2308, name: 'Fine Leather Boots', quality: 1, minLevel: 8 },
    { slot: 16, itemID: 1482, name: 'Shadowfang', quality: 3, minLevel: 18 },
  ];
  sync.bags = { free: 3, items: 61 };
  sync.kills = {
    mobs: [
      { name: 'Kolkar Stormer', kills: 23, avgXP: 212.4, looted: 20, avgCoin: 41, minLevel: 22, maxLevel: 23, here: true,
        drops: [{ itemID: 4585, name: 'Kolkar Booty Key', count: 3, quality: 1, sell: 0 }, { itemID: 5571, name: 'Small Black Pouch', count: 1, quality: 1, sell: 62 }] },
      { name: 'Zhevra Runner', kills: 9, avgXP: 190, looted: 9, valuePerCorpse: 55, minLevel: 19 },
    ],
    session: { kills: 32, minutes: 48, killsPerHour: 40, killXPPerHour: 8400 },
  };
  return sync;
}

// Everything the Character, Gear and Today views draw: item levels and
// stats, the character sheet, talents, professions, pickups, quest
// rewards, bag upgrades, the mount goal and rewards worth a detour.
function fullSync(options = {}) {
  const sync = richSync(options);
  const c = sync.character;
  c.talents = {
    unspent: 0, next: 'Thundering Strikes',
    trees: [{ name: 'Elemental', points: 5 }, { name: 'Enhancement', points: 10 }, { name: 'Restoration', points: 0 }],
    picks: [{ tree: 2, name: 'Shield Specialization', rank: 5, max: 5 }, { tree: 2, name: 'Thundering Strikes', rank: 3, max: 5 }, { tree: 1, name: 'Convection', rank: 2, max: 5 }],
  };
  c.professions = { Mining: 72, Skinning: 110, 'First Aid': 150 };
  sync.gear = [
    { slot: 1, itemID: 10404, name: 'Cutthroat Helm', quality: 2, minLevel: 21, itemLevel: 26, subType: 'Mail', stats: { armor: 170, str: 6, sta: 5 }, score: 14.5, sell: 1210 },
    { slot: 2, itemID: 12035, name: 'Smooth Stone Necklace', quality: 2, minLevel: 19, itemLevel: 24, stats: { sta: 4, spi: 3 }, sell: 900 },
    { slot: 3, itemID: 6709, name: 'Moonglow Vest', quality: 1, minLevel: 8, itemLevel: 13, subType: 'Leather', stats: { armor: 40 } },
    { slot: 5, itemID: 2870, name: 'Shining Silver Breastplate', quality: 3, minLevel: 23, itemLevel: 28, subType: 'Mail', stats: { armor: 289, str: 8, sta: 7 }, score: 22.1, sell: 2740 },
    { slot: 6, itemID: 6468, name: 'Deviate Scale Belt', quality: 3, minLevel: 21, itemLevel: 26, subType: 'Leather', stats: { armor: 61, agi: 7, sta: 6 } },
    { slot: 7, itemID: 120, name: 'Thug Pants', quality: 1, minLevel: 5, itemLevel: 10, subType: 'Cloth', stats: { armor: 12 } },
    { slot: 8, itemID: 2308, name: 'Fine Leather Boots', quality: 1, minLevel: 8, itemLevel: 13, subType: 'Leather' },
    { slot: 9, itemID: 6198, name: 'Jurassic Wristguards', quality: 2, minLevel: 20, itemLevel: 25, subType: 'Mail', stats: { armor: 88, spi: 3 } },
    { slot: 10, itemID: 5195, name: 'Gold Flecked Gloves', quality: 2, minLevel: 17, itemLevel: 22, subType: 'Leather', stats: { armor: 52, int: 3 } },
    { slot: 11, itemID: 5009, name: 'Mindbender Loop', quality: 2, minLevel: 20, itemLevel: 25, stats: { int: 4, spi: 3 } },
    { slot: 15, itemID: 4757, name: 'Cracked Leather Cloak', quality: 0, minLevel: 2, itemLevel: 7, subType: 'Cloth', stats: { armor: 8 } },
    { slot: 16, itemID: 1482, name: 'Shadowfang', quality: 3, minLevel: 18, itemLevel: 24, subType: 'One-Handed Swords', stats: { dps: 12.6, speed: 2.9, attackPower: 10 }, score: 31, sell: 3911 },
    { slot: 17, itemID: 6223, name: 'Crested Heater Shield', quality: 2, minLevel: 20, itemLevel: 25, subType: 'Shields', stats: { armor: 540, blockValue: 9 } },
  ];
  sync.stats = {
    health: 540, healthMax: 612, str: 58, agi: 31, sta: 55, int: 41, spi: 47, armor: 1418, attackPower: 146, crit: 5.214,
    dodge: 4.5, parry: 5, block: 6.25, mainHandDps: 23.44, mainHandSpeed: 2.9, power: 605, powerMax: 780, powerType: 'MANA',
    spellPower: 12, spellCrit: 2.5, mp5: 6,
  };
  sync.upgrades = [
    { name: 'Barbaric Cloth Belt', percent: 12, slot: 3, quality: 2, itemID: 6384 },
    { name: 'Heavy Woolen Cloak', percent: 0, emptySlot: false, quality: 1, itemID: 2584 },
  ];
  sync.questRewards = [
    { questID: 899, title: 'Consumed by Hatred', level: 24, choice: true, giver: 'Mankrik', complete: false,
      objective: { name: 'Kolkar camp', zone: 'The Barrens', x: 42, y: 23 }, turnin: { name: 'The Crossroads', zone: 'The Barrens', x: 52, y: 31 },
      items: [{ itemID: 6505, name: 'Crescent Staff', quality: 2, slot: 7, percent: 38, usable: true }, { itemID: 6504, name: 'Wingblade', quality: 2, slot: 16, percent: -4, usable: true }] },
  ];
  sync.pickups = [
    { id: 850, title: 'Kolkar Leaders', level: 30, giver: 'Regthar Deathgate' },
    { id: 855, title: 'Centaur Bracers', level: 27, giver: 'Regthar Deathgate' },
    { id: 852, title: 'Hezrul Bloodmark', level: 24, elite: true, giver: 'Regthar Deathgate' },
    { id: 848, title: 'Fungal Spores', level: 20, giver: 'Tonga Runetotem' },
    { id: 875, title: 'Harpy Raiders', level: 18, giver: 'Darsok Swiftdagger' },
  ];
  sync.quests = [
    { id: 870, title: 'The Forgotten Pools', level: 18, complete: true, xp: 1350 },
    { id: 871, title: 'Disrupt the Attacks', level: 22, xp: 2100, objectives: [{ text: 'Kolkar Stormer slain', have: 7, need: 12 }] },
    { id: 872, title: 'The Angry Scytheclaws', level: 24, xp: 2500, objectives: [{ text: 'Scytheclaw Pureblood slain', have: 2, need: 8 }] },
    { id: 873, title: 'Samophlange', level: 20, complete: true, xp: 1800 },
    { id: 874, title: 'Wailing Caverns', level: 22, dungeon: true, group: 5, xp: 4200, objectives: [{ text: 'Serpentbloom', have: 0, need: 10 }] },
  ];
  sync.mountGoal = {
    name: 'Horde wolf', level: 40, cost: 900000, honored: false, money: 384250, short: 515750, percent: 43, levelsLeft: 16,
    perLevel: 21000, levelsMeasured: 6, projected: 720250, needPerLevel: 32234, hoursLeft: 41.5, status: 'behind', classNote: 'Shamans get Ghost Wolf at 20: a fast ride until then.',
  };
  sync.notable = [
    { id: 'mankrik', title: "Lost in Battle", kind: 'gear', minLevel: 17, reward: 'Mankrik\'s wife: 1,700 XP', where: 'The Crossroads', zone: 'The Barrens', distance: 340, tip: 'Her body lies south of the Crossroads.' },
    { id: 'bag', title: 'Samophlange Manual', kind: 'bag', minLevel: 18, reward: '10-slot bag', zone: 'The Barrens', distance: 2450 },
    { id: 'rite', title: 'Call of Water', kind: 'class', minLevel: 20, reward: 'Water Totem', zone: 'Durotar' },
  ];
  sync.weekLog = weekLog((sync.savedAt || Math.floor(Date.now() / 1000)) * 1000);
  return sync;
}

// The addon's day log of two weeks of evenings up to the day of `now` (the
// tests run in UTC): rows of day, level, minutes, XP and where time leaked.
function weekLog(now) {
  const day = (back) => new Date(now - back * 86400000).toISOString().slice(0, 10);
  const rows = [
    [12, 19, 70, 9000], [10, 20, 95, 13500], [8, 21, 60, 8800],
    [6, 21, 110, 15500, { deaths: 2, deadMinutes: 9, runMinutes: 6 }], [5, 22, 45, 6200, { taxiMinutes: 8 }],
    [3, 22, 130, 17800, { deaths: 1, deadMinutes: 4, lowZoneMinutes: 12, dungeonMinutes: 35 }],
    [2, 23, 85, 12100, { runMinutes: 5 }], [0, 24, 40, 5400, { taxiMinutes: 4 }],
  ];
  return rows.map(([back, level, minutes, xp, leaks]) => Object.assign({ day: day(back), level, minutes, xp }, leaks || {}));
}

module.exports = { richSync, fullSync };
