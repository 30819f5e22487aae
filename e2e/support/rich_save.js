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
  sync.location = { zone: 'The Barrens', subzone: 'The Crossroads' };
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
      { kind: 'turnin', text: 'Turn in: The Forgotten Pools', detail: '~5m\nTonga Runetotem, the Crossroads' },
      { kind: 'objective', text: 'Kill 12 Kolkar Stormers for Disrupt the Attacks', detail: '~20m\nWest of the Crossroads' },
      { kind: 'turnin', text: 'Turn in: Samophlange', detail: '~10m' },
      { kind: 'travel', text: 'Fly to Ratchet', detail: '~4m' },
      { kind: 'pickup', text: 'Pick up: Raptor Thieves', detail: '~2m' },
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

module.exports = { richSync };
