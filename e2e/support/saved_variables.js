// A character's saved-variables file as the game writes it: tabs, bracketed
// keys and list entries with a position comment, holding the addon's
// KorvelSync table built from a plain object.
'use strict';

function luaString(text) {
  return `"${String(text).replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\n').replace(/\r/g, '\\r')}"`;
}

function write(value, depth) {
  const indent = '\t'.repeat(depth + 1);
  const close = '\t'.repeat(depth);
  if (Array.isArray(value)) {
    return `{\n${value.map((v, i) => `${indent}${write(v, depth + 1)}, -- [${i + 1}]\n`).join('')}${close}}`;
  }
  if (value && typeof value === 'object') {
    return `{\n${Object.entries(value).map(([k, v]) => `${indent}[${luaString(k)}] = ${write(v, depth + 1)},\n`).join('')}${close}}`;
  }
  if (typeof value === 'string') return luaString(value);
  if (typeof value === 'boolean') return value ? 'true' : 'false';
  if (typeof value === 'number') return Number.isInteger(value) ? String(value) : String(+value.toPrecision(14));
  return 'nil';
}

function savedVariablesText(sync) {
  return `\nKorvelSync = ${write(sync, 0)}\nKorvelCharDB = nil\n`;
}

// One save of a character in The Barrens with "The Forgotten Pools" in its log.
function sampleSync({ seq = 1, requestSeq = 0, reason = 'load', savedAt, level = 20, key = 'Thrall-Whitemane' } = {}) {
  return {
    contract: 1,
    addon: '1.2.0',
    seq,
    requestSeq,
    reason,
    savedAt: savedAt || Math.floor(Date.now() / 1000),
    character: {
      key, name: key.split('-')[0], realm: key.split('-')[1], level, class: 'Shaman', race: 'Orc', faction: 'Horde',
      xp: 1000, xpMax: 8800, rested: 1200, money: 123456,
    },
    location: { zone: 'The Barrens' },
    quests: [{ id: 870, title: 'The Forgotten Pools', level: 18 }],
  };
}

module.exports = { savedVariablesText, sampleSync };
