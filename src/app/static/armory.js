'use strict';
// Tab switching, the shared tooltip, the character bar at the top, the
// Character view (paper doll, attributes, talents, professions, hunting log),
// the Gear view (upgrade candidates and the coach's upgrade paths) and the
// quest lists of the Route view, with the Battle.net card and what the armory
// adds to them: item icons, full tooltips, the character's pictures.
// All drawings are line art made here; text from the game goes in as text.
// Pictures come only from the companion's own cache.

const TABS = ['today', 'route', 'character', 'gear', 'coach', 'endgame', 'settings'];
const OLD_TABS = { overview: 'today', quests: 'route', upgrades: 'gear' };
const PORTRAIT_TABS = new Set(['character', 'gear']);
const MORE_TABS = new Set(['gear', 'endgame', 'settings']);

const KIND_LABELS = {
  pickup: 'Pick up', turnin: 'Turn in', objective: 'Do', travel: 'Travel', train: 'Train', vendor: 'Vendor', farm: 'Farm',
};

// A step's text without a leading kind label ("Turn in: ...").
function stepText(step) {
  const text = gameText(step.text);
  const label = KIND_LABELS[step.kind];
  return label && text.startsWith(`${label}:`) ? text.slice(label.length + 1).trim() : text;
}

// The "~1h 5m" estimate on a detail's first line, in minutes.
function stepMinutes(step) {
  const first = String(step.detail || '').split('\n')[0].trim();
  const m = /^~\s*(?:(\d+)\s*h)?\s*(?:(\d+)\s*m)?/.exec(first);
  return m && (m[1] || m[2]) ? (parseInt(m[1] || '0', 10) * 60 + parseInt(m[2] || '0', 10)) : 0;
}

// The detail's lines, then its time estimate as "about ...".
function stepDetails(step) {
  const lines = String(step.detail || '').split('\n').map((l) => gameText(l).trim()).filter(Boolean);
  const time = lines.length && lines[0].startsWith('~') ? `about ${lines.shift().slice(1).trim()}` : '';
  return time ? lines.concat(time) : lines;
}

function kindLabel(kind) { return KIND_LABELS[kind] || titleCase(kind); }

const SLOT_LABELS = ['Ammo', 'Head', 'Neck', 'Shoulder', 'Shirt', 'Chest', 'Waist', 'Legs', 'Feet', 'Wrist', 'Hands',
  'Finger', 'Finger', 'Trinket', 'Trinket', 'Back', 'Main Hand', 'Off Hand', 'Ranged / Relic', 'Tabard'];
const DOLL_LEFT = [1, 2, 3, 15, 5, 4, 19, 9];
const DOLL_RIGHT = [10, 6, 7, 8, 11, 12, 13, 14];
const DOLL_WEAPONS = [16, 17, 18];
const QUALITY_WORDS = ['Poor', 'Common', 'Uncommon', 'Rare', 'Epic', 'Legendary', 'Artifact', 'Heirloom'];

// The slots a character of this level is expected to fill.
function expectedSlots(level) {
  return new Set([1, 3, 5, 6, 7, 8, 9, 10, 15, 16].concat(level >= 20 ? [2, 11, 12] : [], level >= 30 ? [13, 14] : []));
}

// The game's class and race tokens ("WARRIOR", "NightElf", "Scourge") as
// the words the game shows ("Warrior", "Night Elf", "Undead"); a word that is
// already readable stays as it is.
const CLASS_WORDS = { DEATHKNIGHT: 'Death Knight', DEMONHUNTER: 'Demon Hunter' };
const RACE_WORDS = { Scourge: 'Undead' };

function classWord(token) {
  const text = String(token || '');
  if (CLASS_WORDS[text.toUpperCase()]) return CLASS_WORDS[text.toUpperCase()];
  return text === text.toUpperCase() ? titleCase(text.toLowerCase()) : text;
}

function raceWord(token) {
  const text = String(token || '');
  return RACE_WORDS[text] || text.replace(/([a-z])([A-Z])/g, '$1 $2');
}

function qualityOf(item) { return item && item.quality !== undefined && item.quality !== null ? item.quality : 1; }

// Item level minus 5, else the required level, else none.
function effectiveLevel(item) {
  if (item.itemLevel > 0) return item.itemLevel - 5;
  if (item.minLevel > 0) return item.minLevel;
  return null;
}

// Levels the item is behind the character, when it is 10 or more.
function levelsBehind(item, level) {
  const eff = effectiveLevel(item);
  return eff !== null && eff <= level - 10 ? level - eff : 0;
}

function greyLevel(p) {
  if (p <= 5) return 0;
  if (p <= 39) return p - Math.floor(p / 10) - 5;
  return p - Math.floor(p / 5) - 1;
}

// The game's colour for a quest or mob level against the player's level.
function difficulty(level, player) {
  if (!level) return 'yellow';
  const d = level - player;
  if (d >= 5) return 'red';
  if (d >= 3) return 'orange';
  if (d >= -2) return 'yellow';
  return level > greyLevel(player) ? 'green' : 'grey';
}

// ---- tab switching ----

function showTab(name) {
  let tab = OLD_TABS[name] || name;
  if (!TABS.includes(tab)) tab = 'today';
  const before = document.body.dataset.tab;
  document.querySelectorAll('button[data-tab]').forEach((b) => {
    b.classList.toggle('current', b.dataset.tab === tab);
    if (b.dataset.tab === tab) b.setAttribute('aria-current', 'page'); else b.removeAttribute('aria-current');
  });
  document.querySelectorAll('.view').forEach((v) => { v.hidden = v.dataset.view !== tab; });
  document.body.dataset.tab = tab;
  placeChat();
  if (PORTRAIT_TABS.has(before) !== PORTRAIT_TABS.has(tab)) renderHero(true);
  closeMore();
  $('more-button').classList.toggle('current', MORE_TABS.has(tab));
  if (location.hash.slice(1) !== tab) history.replaceState(null, '', `#${tab}`);
  hideTip();
  if (tab === 'coach') $('chat-input').focus();
  window.scrollTo(0, 0);
  $('main').scrollTop = 0;
}

function closeMore() {
  $('more-menu').hidden = true;
  $('more-button').setAttribute('aria-expanded', 'false');
}

function wireMore() {
  const button = $('more-button');
  button.addEventListener('click', (e) => {
    e.stopPropagation();
    const open = $('more-menu').hidden;
    $('more-menu').hidden = !open;
    button.setAttribute('aria-expanded', String(open));
  });
  document.addEventListener('click', (e) => {
    if (!$('more-menu').hidden && !e.target.closest('#more-menu')) closeMore();
  });
}
document.addEventListener('DOMContentLoaded', wireMore);

// ---- tooltip ----

let tipBox = null;     // the one shared tooltip element
let tipOwner = null;   // the element it is shown for
let tipClicked = null; // the element whose tooltip a click opened

function hideTip() {
  if (tipBox) tipBox.hidden = true;
  tipOwner = null;
  tipClicked = null;
}

// 10 px right of the element; else 10 px left; else 8 px below; always at
// least 8 px inside the window.
function placeTip(el) {
  const r = el.getBoundingClientRect();
  const w = tipBox.offsetWidth, ht = tipBox.offsetHeight;
  const vw = document.documentElement.clientWidth, vh = window.innerHeight;
  let left = r.right + 10, top = r.top;
  if (left + w > vw - 8) left = r.left - 10 - w;
  if (left < 8) { left = r.left; top = r.bottom + 8; }
  left = Math.max(8, Math.min(left, vw - w - 8));
  top = Math.max(8, Math.min(top, vh - ht - 8));
  tipBox.style.left = `${left}px`;
  tipBox.style.top = `${top}px`;
}

function showTip(el, build) {
  if (!tipBox) {
    tipBox = h('div', { class: 'tooltip', role: 'tooltip', id: 'tooltip', hidden: true });
    document.body.append(tipBox);
  }
  tipBox.replaceChildren(...[].concat(build()).filter(Boolean));
  tipBox.hidden = false;
  if (tipOwner !== el) tipClicked = null;
  tipOwner = el;
  placeTip(el);
}

// Gives an element a tooltip on hover, keyboard focus and click (a second
// click hides it).
function withTip(el, build) {
  el.addEventListener('mouseenter', () => showTip(el, build));
  el.addEventListener('mouseleave', hideTip);
  el.addEventListener('focus', () => showTip(el, build));
  el.addEventListener('blur', hideTip);
  el.addEventListener('click', (e) => {
    e.stopPropagation();
    if (tipClicked === el) { hideTip(); return; }
    showTip(el, build);
    tipClicked = el;
  });
  return el;
}

document.addEventListener('DOMContentLoaded', () => {
  document.addEventListener('click', (e) => { if (tipOwner && !tipOwner.contains(e.target)) hideTip(); });
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') hideTip(); });
  window.addEventListener('scroll', () => { if (tipOwner) hideTip(); }, true);
});

// ---- live overlay ----

// The chat log's progress, when it builds on the character's latest save.
function liveOf(ch) {
  return ch && ch.live && ch.snapshot && ch.live.since === ch.snapshot.savedAt ? ch.live : null;
}

// The character as shown: the save with the live level, XP and zone laid over.
function liveChar(ch) {
  const c = Object.assign({}, ch.snapshot.character);
  const live = liveOf(ch);
  c.zone = (ch.snapshot.location && ch.snapshot.location.zone) || '';
  if (live) {
    if (live.level) c.level = live.level;
    if (live.xpMax) { c.xp = live.xp; c.xpMax = live.xpMax; c.rested = live.rested; }
    if (live.zone) c.zone = live.zone;
  }
  return c;
}

function listOrCount(names, verb) {
  if (!names || !names.length) return '';
  return names.length > 3 ? `${verb} ${names.length} quests` : `${verb} ${names.join(', ')}`;
}

function liveLine(ch) {
  const live = liveOf(ch);
  if (!live) return '';
  const level = ch.snapshot.character.level;
  const parts = [
    live.level > level ? `reached level ${live.level}` : '',
    live.xpGained > 0 ? `${k(live.xpGained)} XP` : '',
    live.kills > 0 ? `${live.kills} kill${live.kills === 1 ? '' : 's'}` : '',
    listOrCount(live.questsDone, 'turned in'),
    listOrCount(live.accepted, 'picked up'),
    live.money > 0 ? `looted ${money(live.money)}` : '',
  ].filter(Boolean);
  return parts.length ? `Since your last save: ${parts.join(', ')}` : '';
}

// Hours to the next level at a rate of XP per hour.
function levelETA(c, rate) {
  if (!(rate > 0) || !(c.xpMax > 0)) return 0;
  return Math.max(0, c.xpMax - c.xp) / rate;
}

function fmtHours(hours) { return minutesText(hours * 60); }

// ---- line art ----

const SVG = 'http://www.w3.org/2000/svg';

function svgArt(viewBox, className, paths) {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', viewBox);
  svg.setAttribute('class', className);
  svg.setAttribute('aria-hidden', 'true');
  for (const d of paths) {
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}

// One emblem per class, drawn in a 48 × 48 box; a star for any other.
const CREST_ART = {
  warrior: ['M13 35 35 13', 'M30 12h6v6', 'M13 13l22 22', 'M12 30v6h6', 'M17 27l4 4M27 31l4-4'],
  paladin: ['M17 11h14v9H17z', 'M24 20v18', 'M20 38h8'],
  hunter: ['M15 10c13 5 13 23 0 28', 'M15 10v28', 'M11 24h26', 'M33 20l4 4-4 4'],
  rogue: ['M24 8l4 6v15h-8V14z', 'M16 29h16', 'M24 29v10'],
  priest: ['M24 13v25', 'M17 21h14', 'M24 7a3.5 3.5 0 1 1 0 7 3.5 3.5 0 1 1 0-7z'],
  shaman: ['M27 8 16 26h8l-4 14 13-21h-8z'],
  mage: ['M24 8c6 8 10 12 10 19a10 10 0 0 1-20 0c0-4 3-7 5-9 0 4 2 6 5 6-3-6 0-12 0-16z'],
  warlock: ['M10 24c6-8 22-8 28 0-6 8-22 8-28 0z', 'M24 20a4 4 0 1 1 0 8 4 4 0 1 1 0-8z'],
  druid: ['M24 40C12 34 10 20 24 8c14 12 12 26 0 32z', 'M24 40V18', 'M24 28l-5-4M24 24l5-4'],
};
const STAR = ['M24 9l4.4 9.6 10.4 1.2-7.7 7.1 2.1 10.3L24 32l-9.2 5.2 2.1-10.3-7.7-7.1 10.4-1.2z'];

function crest(className) {
  const svg = svgArt('0 0 48 48', 'crest-art', ['M24 2a22 22 0 1 1 0 44 22 22 0 1 1 0-44z']);
  svg.firstChild.setAttribute('class', 'crest-ring');
  for (const d of CREST_ART[String(className || '').toLowerCase()] || STAR) {
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}

// Small glyphs for the paper doll's slots, in a 24 × 24 box.
const SLOT_GLYPHS = {
  1: ['M5 15c0-5 3-9 7-9s7 4 7 9v2H5z'], 2: ['M6 5c0 8 3 11 6 11s6-3 6-11', 'M12 16v3'],
  3: ['M3 14c1-5 5-7 9-7s8 2 9 7', 'M3 14h18'], 4: ['M7 4l-4 4 3 3v9h12v-9l3-3-4-4-3 2h-4z'],
  5: ['M7 4l-4 4 3 3v9h12v-9l3-3-4-4-5 3z'], 6: ['M3 10h18v5H3z', 'M10 10v5h4v-5'],
  7: ['M6 4h12l1 16h-5l-2-10-2 10H5z'], 8: ['M8 4v11l-4 3v2h10v-4l-2-2V4z'],
  9: ['M7 8h10v8H7z', 'M7 12h10'], 10: ['M7 20V9l2-4 2 4V5l2 4V5l2 4 2 2v9z'],
  11: ['M12 8a6 6 0 1 1 0 12 6 6 0 1 1 0-12z', 'M10 4h4l-2 4z'], 12: ['M12 8a6 6 0 1 1 0 12 6 6 0 1 1 0-12z', 'M10 4h4l-2 4z'],
  13: ['M12 3l7 9-7 9-7-9z'], 14: ['M12 3l7 9-7 9-7-9z'], 15: ['M8 3h8l3 18-7-3-7 3z'],
  16: ['M18 3l3 3-12 12-3-3z', 'M5 16l3 3', 'M4 20l2-2'], 17: ['M12 3l8 3v6c0 5-4 8-8 9-4-1-8-4-8-9V6z'],
  18: ['M6 3c10 4 10 14 0 18', 'M6 3v18', 'M4 12h16'], 19: ['M6 3h12v15l-6 3-6-3z'], 0: ['M6 18 18 6'],
};

// ---- character bar ----

function renderHero(force) {
  if (!state) return;
  const ch = current();
  const hero = $('hero');
  if (force) delete hero.dataset.sig;
  const snap = ch && ch.snapshot;
  const portrait = PORTRAIT_TABS.has(document.body.dataset.tab);
  patch(hero, [ch && ch.key, snap && snap.savedAt, liveOf(ch), characters().map((c) => c.key), stored('kv.character'), Math.floor(Date.now() / 60000),
    portrait && pictureName(ch, 'avatar')], () => {
    if (!ch) {
      return h('div', { class: 'hero-main' },
        h('div', { class: 'crest' }, crest('')),
        h('div', { class: 'hero-text' }, h('h1', { class: 'hero-name', text: 'No character yet' }),
          h('p', { class: 'muted', text: 'Log in to a character and sync from the Wayloom panel.' })));
    }
    if (!snap) {
      return [h('div', { class: 'hero-main' },
        h('div', { class: 'crest' }, crest('')),
        h('div', { class: 'hero-text' }, h('h1', { class: 'hero-name', text: charName(ch) }),
          h('p', { class: 'muted', text: 'Waiting for the first sync of this character.' }))),
      h('div', { class: 'hero-side' }, characterPicker())];
    }
    const c = liveChar(ch);
    const plan = snap.plan || {};
    const rate = plan.sessionXPPerHour || plan.xpPerHour || 0;
    const eta = levelETA(c, rate);
    const pct = c.xpMax > 0 ? Math.min(100, (c.xp / c.xpMax) * 100) : 0;
    const restPct = c.xpMax > 0 ? Math.min(100 - pct, ((c.rested || 0) / c.xpMax) * 100) : 0;
    const fill = h('span', { class: 'xp-fill' });
    fill.style.width = `${pct}%`;
    const rest = h('span', { class: 'xp-rested' });
    rest.style.width = `${restPct}%`;
    const who = [[raceWord(c.race), classWord(c.class)].filter(Boolean).join(' '), specText(c.spec), c.faction, c.zone].filter(Boolean).join(' · ');
    const bags = snap.bags && snap.bags.free !== undefined ? snap.bags.free : null;
    return [
      h('div', { class: 'hero-main' },
        h('div', { class: 'crest' }, portrait ? pictureOr(ch, 'avatar', crest(c.class)) : crest(c.class),
          h('span', { class: 'level-badge', text: String(c.level) })),
        h('div', { class: 'hero-text' },
          h('h1', { class: 'hero-name', text: c.name || ch.key }),
          h('p', { class: 'hero-who', text: who }),
          h('div', { class: 'xp', role: 'img', 'aria-label': `${round(pct)}% of level ${c.level}` },
            h('div', { class: 'xp-bar' }, fill, rest)),
          h('p', { class: 'xp-label' },
            c.xpMax > 0 ? `${c.xp.toLocaleString('en-US')} / ${c.xpMax.toLocaleString('en-US')} XP` : 'XP not read yet',
            eta ? ` · ~${fmtHours(eta)} to level ${c.level + 1}` : '',
            c.rested ? ` · ${k(c.rested)} rested` : ''))),
      h('div', { class: 'hero-side' },
        h('div', { class: 'chips' },
          h('span', { class: 'chip', title: 'Money' }, h('span', { class: 'coin' }), money(c.money)),
          bags !== null ? h('span', { class: `chip${bags <= 3 ? ' warn' : ''}`, text: `${bags} free bag slot${bags === 1 ? '' : 's'}` }) : null),
        characterPicker()),
    ];
  });
}

// ---- item tooltips ----

const PRIMARY_STATS = [['str', 'Strength'], ['agi', 'Agility'], ['sta', 'Stamina'], ['int', 'Intellect'], ['spi', 'Spirit']];
const EQUIP_STATS = [
  ['attackPower', 'Attack Power'], ['crit', 'Critical Strike', '%'], ['hit', 'Hit', '%'], ['defense', 'Defense'],
  ['dodge', 'Dodge', '%'], ['parry', 'Parry', '%'], ['block', 'Block', '%'], ['blockValue', 'Block Value'],
  ['hp5', 'health per 5 sec.'], ['mp5', 'mana per 5 sec.'], ['spellPower', 'Spell Damage'], ['healing', 'Healing'],
  ['spellCrit', 'Spell Critical Strike', '%'], ['spellHit', 'Spell Hit', '%'], ['rangedAttackPower', 'Ranged Attack Power'],
];

function itemName(item) { return item.name ? gameText(item.name) : `Item ${item.itemID || ''}`.trim(); }

// The tooltip of an item as the addon read it, in the game's order.
function gearTooltip(item) {
  const st = item.stats || {};
  const line = (text, cls) => h('p', { class: cls || '', text });
  const out = [h('p', { class: `tip-name q${qualityOf(item)}`, text: itemName(item) }),
    h('p', { class: 'tip-row' }, h('span', { text: SLOT_LABELS[item.slot] || '' }), h('span', { text: item.subType || '' }))];
  if (item.itemLevel) out.push(line(`Item Level ${item.itemLevel}`, 'tip-gold'));
  if (st.dps) out.push(line(`${st.dps.toFixed(1)} damage per second${st.speed ? ` · Speed ${st.speed.toFixed(2)}` : ''}`));
  if (st.armor) out.push(line(`${round(st.armor)} Armor`));
  for (const [key, name] of PRIMARY_STATS) if (st[key]) out.push(line(`+${round(st[key])} ${name}`));
  for (const [key, name, unit] of EQUIP_STATS) if (st[key]) out.push(line(`Equip: +${st[key]}${unit || ''} ${name}`, 'tip-equip'));
  if (item.minLevel) out.push(line(`Requires Level ${item.minLevel}`));
  out.push(line(QUALITY_WORDS[qualityOf(item)] || '', 'muted'));
  if (item.score) out.push(line(`Wayloom score ${round(item.score * 10) / 10} for your spec`, 'tip-gold'));
  if (item.sell) out.push(line(`Sells for ${money(item.sell)}`, 'muted'));
  return out;
}

// The tooltip of a Battle.net item, in the game's order. Its texts are the
// game's own, shown as sent.
function bnetTooltip(item, level) {
  const line = (text, cls) => (text ? h('p', { class: cls || '', text: String(text) }) : null);
  const row = (left, right) => (left || right ? h('p', { class: 'tip-row' }, h('span', { text: left || '' }), h('span', { text: right || '' })) : null);
  const stats = item.stats || [];
  const weapon = item.weapon;
  const set = item.set;
  return [
    h('p', { class: `tip-name q${qualityOf(item)}`, text: item.name || `Item ${item.itemID}` }),
    line(item.nameDescription, 'tip-good'),
    item.itemLevel ? line(`Item Level ${item.itemLevel}`, 'tip-gold') : null,
    line(item.binding),
    line(item.unique),
    row(item.inventoryType, item.subclass),
    weapon ? [row(weapon.damage, weapon.speed), line(weapon.extra), line(weapon.dps)] : null,
    item.armor ? line(`${item.armor} Armor`) : null,
    stats.filter((st) => !st.equip).map((st) => line(st.display, st.negated ? 'muted' : '')),
    (item.enchants || []).map((text) => line(text, 'tip-good')),
    line(item.durability),
    (item.requirements || []).map((text) => line(text)),
    item.requiredLevel ? line(`Requires Level ${item.requiredLevel}`, item.requiredLevel > level ? 'tip-bad' : '') : null,
    stats.filter((st) => st.equip).map((st) => line(/^Equip:/.test(st.display) ? st.display : `Equip: ${st.display}`, 'tip-equip')),
    (item.spells || []).map((text) => line(text, 'tip-equip')),
    set ? [line(set.display || set.name, 'tip-gold'),
      (set.items || []).map((piece) => line(`  ${piece.name}`, `tip-set${piece.equipped ? ' tip-gold' : ' muted'}`)),
      (set.effects || []).map((effect) => line(effect.text, effect.active ? 'tip-equip' : 'muted'))] : null,
    item.description ? line(`"${item.description}"`, 'tip-gold') : null,
    item.sellPrice ? line(`Sell Price: ${money(item.sellPrice)}`, 'muted') : null,
  ].flat(2).filter(Boolean);
}

// ---- Battle.net ----

function bnet() { return (state && state.bnet) || null; }
function bnetOn() { const b = bnet(); return !!(b && b.mode && b.mode !== 'off'); }
// The character's stored armory record, or null.
function armoryOf(ch) {
  const b = bnet();
  return (bnetOn() && ch && b.armory && b.armory[ch.key]) || null;
}

let iconShown = false;  // a Battle.net item icon has been shown

// The item's icon from the companion's cache, shown in place of the slot's
// glyph once it has loaded; a picture that fails leaves the glyph.
function itemIcon(itemID) {
  if (!bnetOn() || !(itemID > 0)) return null;
  const img = h('img', { class: 'item-icon', alt: '', hidden: true, src: `/api/bnet/icon/item/${itemID}` });
  img.addEventListener('load', () => {
    img.hidden = false;
    img.parentElement.classList.add('has-icon');
    if (!iconShown) { iconShown = true; renderAttribution(current()); }
  });
  img.addEventListener('error', () => img.remove());
  return img;
}

// "render-<slug>" or "avatar-<slug>" when the record says the picture is cached.
function pictureName(ch, kind) {
  const record = armoryOf(ch);
  return record && record[kind] && record.slug ? `${kind}-${record.slug}` : '';
}

// The character's picture of this kind, or `fallback` (the crest) without
// one or when it fails to load.
function pictureOr(ch, kind, fallback) {
  const name = pictureName(ch, kind);
  if (!name) return fallback;
  const img = h('img', { class: `bnet-picture ${kind}`, alt: '', src: `/api/bnet/image/${encodeURIComponent(name)}` });
  img.addEventListener('error', () => img.replaceWith(fallback));
  return img;
}

// The addon's gear by slot with the Battle.net items laid in: an empty slot
// takes the Battle.net item; the same item keeps the addon's record and
// gains the details and the levels it lacks; a different item (changed
// since the last logout) leaves the addon's record alone.
function gearOf(ch) {
  const map = gearBySlot(ch.snapshot || {});
  const record = armoryOf(ch);
  for (const item of (record && record.equipment) || []) {
    if (!item.slotID) continue;
    const mine = map.get(item.slotID);
    if (!mine) {
      map.set(item.slotID, {
        slot: item.slotID, itemID: item.itemID, name: item.name, quality: item.quality, itemLevel: item.itemLevel,
        minLevel: item.requiredLevel, bnet: item,
      });
    } else if (mine.itemID === item.itemID) {
      map.set(item.slotID, Object.assign({}, mine, {
        itemLevel: mine.itemLevel || item.itemLevel, minLevel: mine.minLevel || item.requiredLevel, bnet: item,
      }));
    }
  }
  return map;
}

function bnetLogin() {
  return post('/api/bnet/login', {}).then((reply) => {
    if (typeof window.kvOpenExternal === 'function') window.kvOpenExternal(reply.url);
    else window.open(reply.url, '_blank', 'noopener');
  }, (err) => alert(err.message));
}

function accountLabel(a) {
  return `${[a.name, a.surname].filter(Boolean).join(' ')} · ${a.level}${a.class ? ` ${a.class}` : ''}`;
}

function bnetConnected(b, ch, record) {
  const syncing = !!ch && (b.syncing || []).includes(ch.key);
  const linked = (ch && b.links && b.links[ch.key]) || '';
  const list = b.characters || [];
  const picker = h('select', {
    class: 'input', id: 'bnet-pick', 'aria-label': 'Battle.net character', disabled: !ch || !list.length,
    onchange: (e) => act('bnet-pick', 'Saving…', () => post('/api/bnet/link', { key: ch.key, slug: e.target.value })),
  }, h('option', { value: '', text: 'Pick your character…' }),
  list.map((a) => h('option', { value: a.slug, text: accountLabel(a), selected: a.slug === linked })));
  return [
    h('div', { class: 'card-head' },
      h('div', {}, h('h2', { text: `Battle.net · ${String(b.region || '').toUpperCase()}` }),
        h('p', { class: 'muted small', text: record ? `Read ${ago(unixOf(record.fetchedAt))}, updates when you log out in game` : 'Updates when you log out in game' })),
      h('div', { class: 'bnet-actions' },
        ch ? h('button', {
          type: 'button', class: 'btn btn-small', id: 'bnet-refresh', text: syncing ? 'Reading…' : 'Refresh', disabled: syncing,
          onclick: () => act('bnet-refresh', '', () => post('/api/bnet/sync', { key: ch.key })),
        }) : null,
        h('button', {
          type: 'button', class: 'btn btn-quiet btn-small', id: 'bnet-logout', text: 'Sign out',
          title: 'Signs out and deletes the Battle.net data from this computer',
          onclick: () => act('bnet-logout', '', () => post('/api/bnet/logout', {})),
        }))),
    list.length ? h('label', { class: 'bnet-pick' }, h('span', { class: 'muted small', text: 'Your character on Battle.net' }), picker)
      : h('p', { class: 'muted', text: "Battle.net didn't list any Forever characters on this account yet. Characters appear from level 10, after you log out once." }),
  ];
}

function bnetSignedOut(b, ch) {
  return [
    h('div', { class: 'card-head' }, h('h2', { text: 'Battle.net Armory' }), bnetMark()),
    h('p', { class: 'muted', text: 'Log in to fill in item icons, full tooltips, your character picture and stats. Wayloom gets read-only access.' }),
    h('div', { class: 'bnet-actions' },
      h('button', { type: 'button', class: 'btn btn-primary', id: 'bnet-login', text: b.error ? 'Sign in again' : 'Log in with Battle.net', onclick: bnetLogin }),
      b.lookups && ch ? h('button', {
        type: 'button', class: 'btn', id: 'bnet-lookup', text: 'Look up without signing in',
        onclick: () => act('bnet-lookup', '', () => post('/api/bnet/sync', { key: ch.key })),
      }) : null),
  ];
}

// The Battle.net mark: line art of a small shield with a spark.
function bnetMark() {
  return svgArt('0 0 24 24', 'bnet-mark', ['M12 2 4 5v6c0 5 3.4 9 8 11 4.6-2 8-6 8-11V5z', 'M12 7v5l3 2', 'M9 14l3-2']);
}

function renderBnetCard(ch) {
  const card = $('bnet-card');
  const b = bnet();
  card.hidden = !bnetOn();
  if (card.hidden) { card.replaceChildren(); delete card.dataset.sig; return; }
  const record = armoryOf(ch);
  patch(card, [b, ch && ch.key, ui.errors['bnet-pick'], ui.errors['bnet-refresh'], ui.errors['bnet-lookup'], ui.errors['bnet-logout'],
    Math.floor(Date.now() / 60000)], () => {
    card.className = 'card bnet-card';
    const errors = ['bnet-pick', 'bnet-refresh', 'bnet-lookup', 'bnet-logout'].map(errorLine);
    return [].concat(b.connected ? bnetConnected(b, ch, record) : bnetSignedOut(b, ch), errors,
      b.error ? h('p', { class: 'notice warn', text: b.error }) : null,
      record && record.error ? h('p', { class: 'notice warn', text: record.error }) : null);
  });
}

const ATTRIBUTION = 'Character data and pictures: © Blizzard Entertainment, Inc., from the Battle.net API. ' +
  'World of Warcraft is a trademark of Blizzard Entertainment, Inc. Wayloom is not made or endorsed by Blizzard Entertainment.';

function renderAttribution(ch) {
  const b = bnet();
  const shown = bnetOn() && (b.connected || !!armoryOf(ch) || iconShown);
  for (const id of ['attribution-character', 'attribution-gear']) $(id).textContent = shown ? ATTRIBUTION : '';
}

// Seconds since 1970 of a time stamp given as seconds or as RFC 3339 text.
function unixOf(t) {
  if (typeof t === 'number') return t;
  const ms = Date.parse(t || '');
  return isNaN(ms) ? 0 : ms / 1000;
}

// ---- paper doll ----

function bagUpgradeFor(snap, slot) {
  return (snap.upgrades || []).find((u) => u.slot === slot && u.name);
}

function slotGlyph(slot) {
  return svgArt('0 0 24 24', 'slot-glyph', SLOT_GLYPHS[slot] || SLOT_GLYPHS[0]);
}

function slotTile(slot, item, snap, level) {
  const label = SLOT_LABELS[slot];
  const up = bagUpgradeFor(snap, slot);
  const behind = item ? levelsBehind(item, level) : 0;
  let sub;
  if (item) sub = [item.itemLevel ? `ilvl ${item.itemLevel}` : '', item.minLevel ? `req ${item.minLevel}` : ''].filter(Boolean).join(' · ') || label;
  else sub = expectedSlots(level).has(slot) ? 'Empty: worth filling' : 'Empty';
  const flag = up ? h('span', { class: 'slot-flag up', title: 'Upgrade in your bags', text: '▲' })
    : behind ? h('span', { class: 'slot-flag behind', title: 'Behind your level', text: '!' }) : null;
  const tile = h('button', { type: 'button', class: `slot-tile${item ? '' : ' empty'}`, 'data-slot': slot },
    h('span', { class: `slot-icon${item ? ` q${qualityOf(item)}` : ''}` }, slotGlyph(slot), item ? itemIcon(item.itemID) : null),
    h('span', { class: 'slot-text' },
      h('span', { class: `slot-name${item ? ` q${qualityOf(item)}` : ''}`, text: item ? itemName(item) : label }),
      h('span', { class: 'slot-sub', text: sub })),
    flag);
  return withTip(tile, () => {
    let out = [h('p', { class: 'tip-name', text: label }), h('p', { class: 'muted', text: sub })];
    if (item) out = item.bnet ? bnetTooltip(item.bnet, level) : gearTooltip(item);
    if (up) out.push(h('p', { class: 'tip-good', text: `Upgrade in your bags: ${gameText(up.name)}${up.emptySlot ? '' : ` (+${up.percent}%)`}` }));
    if (behind) out.push(h('p', { class: 'tip-warn', text: `About ${behind} levels behind you. See Gear.` }));
    if (item && item.bnet && item.score) out.push(h('p', { class: 'tip-gold', text: `Wayloom score ${round(item.score * 10) / 10} for your spec` }));
    return out;
  });
}

function gearBySlot(snap) {
  const map = new Map();
  for (const g of snap.gear || []) map.set(g.slot, g);
  return map;
}

// The big number of the doll's centre: [label, value] or null.
function gearLevel(gear) {
  const worn = [...gear.values()].filter((g) => g.slot !== 4 && g.slot !== 19);
  if (!worn.length) return null;
  const withIlvl = worn.filter((g) => g.itemLevel > 0);
  if (withIlvl.length * 2 >= worn.length) {
    return ['Item level', round(withIlvl.reduce((s, g) => s + g.itemLevel, 0) / withIlvl.length)];
  }
  const withReq = worn.filter((g) => g.minLevel > 0);
  return withReq.length ? ['Average required level', round(withReq.reduce((s, g) => s + g.minLevel, 0) / withReq.length)] : null;
}

// The doll's big number: the Battle.net profile's item level, else the worn items'.
function dollLevel(gear, profile) {
  return profile && profile.itemLevel ? ['Item level', profile.itemLevel] : gearLevel(gear);
}

function dollCentre(ch, c, gear) {
  const profile = (armoryOf(ch) || {}).profile;
  const big = dollLevel(gear, profile);
  const counts = [5, 4, 3, 2, 1, 0].map((q) => [q, [...gear.values()].filter((g) => g.slot !== 4 && g.slot !== 19 && qualityOf(g) === q).length])
    .filter(([, n]) => n > 0);
  return h('div', { class: 'doll-centre' },
    h('div', { class: 'doll-crest' }, pictureOr(ch, 'render', crest(c.class))),
    h('p', { class: 'doll-name', text: profile ? [profile.name, profile.surname].filter(Boolean).join(' ') : c.name || '' }),
    h('p', { class: 'muted small', text: [specText(c.spec), classWord(c.class)].filter(Boolean).join(' ') }),
    profile && profile.guild ? h('p', { class: 'muted small', text: `<${profile.guild}>` }) : null,
    big ? h('div', { class: 'doll-number' }, h('strong', { text: String(big[1]) }), h('span', { class: 'muted small', text: big[0] })) : null,
    counts.length ? h('div', { class: 'quality-pills' }, counts.map(([q, n]) => h('span', { class: `q-pill q${q}`, text: `${n} ${QUALITY_WORDS[q]}` }))) : null);
}

function paperDoll(ch, c) {
  const snap = ch.snapshot;
  const gear = gearOf(ch);
  const big = dollLevel(gear, (armoryOf(ch) || {}).profile);
  const head = h('div', { class: 'card-head' }, h('h2', { text: 'Equipment' }),
    big ? h('span', { class: 'muted small', text: `${big[0]} ${big[1]}` }) : null);
  if (!gear.size) {
    return h('div', { class: 'card doll-card' }, head,
      h('p', { class: 'muted', text: 'No equipment read yet. Click Ask AI in game, then Reload now, or log in with Battle.net above.' }));
  }
  const column = (slots, side) => h('div', { class: `doll-col ${side}` }, slots.map((s) => slotTile(s, gear.get(s), snap, c.level)));
  return h('div', { class: 'card doll-card' }, head,
    h('div', { class: 'doll' }, column(DOLL_LEFT, 'left'), dollCentre(ch, c, gear), column(DOLL_RIGHT, 'right')),
    h('div', { class: 'doll-weapons' }, DOLL_WEAPONS.map((s) => slotTile(s, gear.get(s), snap, c.level))));
}

// ---- attributes ----

const pct2 = (v) => `${(+v).toFixed(2)}%`;
const whole = (v) => round(v).toLocaleString('en-US');

function dpsText(dps, speed) { return `${(+dps).toFixed(1)}${speed ? ` (${(+speed).toFixed(2)}s)` : ''}`; }

function statRows(st) {
  const rows = [];
  if (st.healthMax || st.health) rows.push(['Health', st.health && st.healthMax ? `${whole(st.health)} / ${whole(st.healthMax)}` : whole(st.healthMax || st.health)]);
  for (const [key, name] of PRIMARY_STATS) if (st[key]) rows.push([name, whole(st[key])]);
  if (st.powerMax || st.power) {
    rows.push([titleCase(String(st.powerType || 'Power').toLowerCase()), st.power && st.powerMax ? `${whole(st.power)} / ${whole(st.powerMax)}` : whole(st.powerMax || st.power)]);
  }
  const plain = [['armor', 'Armor'], ['attackPower', 'Attack Power'], ['rangedAttackPower', 'Ranged Attack Power'], ['spellPower', 'Spell Power'], ['healing', 'Healing']];
  for (const [key, name] of plain) if (st[key]) rows.push([name, whole(st[key])]);
  if (st.spellCrit) rows.push(['Spell Crit', pct2(st.spellCrit)]);
  if (st.hit) rows.push(['Hit', pct2(st.hit)]);
  if (st.mp5) rows.push(['Mana per 5', whole(st.mp5)]);
  for (const [key, name] of [['crit', 'Crit'], ['dodge', 'Dodge'], ['parry', 'Parry'], ['block', 'Block']]) if (st[key]) rows.push([name, pct2(st[key])]);
  if (st.mainHandDps) rows.push(['Main hand DPS', dpsText(st.mainHandDps, st.mainHandSpeed)]);
  if (st.rangedDps) rows.push(['Ranged DPS', dpsText(st.rangedDps, st.rangedSpeed)]);
  if (st.offHandDps) rows.push(['Off hand DPS', dpsText(st.offHandDps, st.offHandSpeed)]);
  return rows;
}

// Primary stats and armour summed over the worn items.
function gearSums(snap) {
  const sums = {};
  for (const g of snap.gear || []) {
    for (const key of ['str', 'agi', 'sta', 'int', 'spi', 'armor']) if (g.stats && g.stats[key]) sums[key] = (sums[key] || 0) + g.stats[key];
  }
  return PRIMARY_STATS.concat([['armor', 'Armor']]).filter(([key]) => sums[key]).map(([key, name]) => [`${name} from gear`, whole(sums[key])]);
}

function attributesCard(ch, c) {
  const snap = ch.snapshot;
  const record = armoryOf(ch);
  let rows = snap.stats ? statRows(snap.stats) : [];
  let note = null;
  if (!rows.length && record && record.stats) {
    rows = statRows(record.stats);
    const login = record.profile && record.profile.lastLogin;
    if (rows.length) note = h('p', { class: 'muted small', text: `From Battle.net, as of your last logout${login ? ` (${ago(login / 1000)})` : ''}` });
  }
  if (!rows.length) rows = gearSums(snap);
  if (c.rested) rows.push(['Rested XP', k(c.rested)]);
  rows.push(['Mount', c.hasMount ? 'Yes' : 'Not yet']);
  return h('div', { class: 'card attributes-card' },
    h('div', { class: 'card-head' }, h('h2', { text: 'Attributes' })),
    note,
    rows.length > 1 ? h('dl', { class: 'stat-rows' }, rows.map(([name, value]) => h('div', { class: 'stat-row' }, h('dt', { text: name }), h('dd', { text: value }))))
      : h('p', { class: 'muted', text: 'No character sheet read yet. Update the Wayloom addon or log in with Battle.net to see your attributes.' }));
}

// ---- talents and professions ----

function meter(percent, className) {
  const fill = h('span', { class: 'meter-fill' });
  fill.style.width = `${Math.max(0, Math.min(100, percent))}%`;
  return h('div', { class: `meter${className ? ` ${className}` : ''}` }, fill);
}

function talentsCard(c) {
  const t = c.talents;
  if (!t || !((t.trees || []).length || t.unspent || (t.picks || []).length)) return null;
  const total = (t.trees || []).reduce((s, tree) => s + (tree.points || 0), 0);
  return h('div', { class: 'card talents-card' },
    h('div', { class: 'card-head' }, h('h2', { text: 'Talents' }), total ? h('span', { class: 'muted small', text: (t.trees || []).map((tree) => tree.points || 0).join(' / ') }) : null),
    (t.trees || []).map((tree) => h('div', { class: 'bar-row' },
      h('span', { class: 'bar-label', text: gameText(tree.name) }), meter(total ? (tree.points / total) * 100 : 0), h('span', { class: 'bar-figure', text: String(tree.points || 0) }))),
    t.unspent > 0
      ? h('p', { class: 'notice warn', text: `${t.unspent} unspent talent point${t.unspent === 1 ? '' : 's'}${t.next ? `: next, ${gameText(t.next)}` : ''}` })
      : t.next ? h('p', { class: 'muted', text: `Next point: ${gameText(t.next)}` }) : null,
    (t.picks || []).length ? h('ul', { class: 'picks' }, t.picks.map((p) => h('li', {},
      h('span', { text: gameText(p.name) }),
      h('span', { class: 'pips', 'aria-label': `${p.rank} of ${p.max || p.rank}` },
        Array.from({ length: Math.max(p.max || 0, p.rank || 0) }, (_, i) => h('span', { class: `pip${i < p.rank ? ' on' : ''}` })))))) : null);
}

function skillCap(skill) { return [75, 150, 225, 300].find((cap) => cap > skill) || 300; }

function professionsCard(c) {
  const list = Object.entries(c.professions || {}).sort((a, b) => b[1] - a[1]);
  if (!list.length) return null;
  return h('div', { class: 'card professions-card' },
    h('div', { class: 'card-head' }, h('h2', { text: 'Professions' })),
    list.map(([name, skill]) => {
      const cap = skillCap(skill);
      return h('div', { class: 'profession' },
        h('div', { class: 'bar-row' }, h('span', { class: 'bar-label', text: name }), meter((skill / cap) * 100), h('span', { class: 'bar-figure', text: `${skill} / ${cap}` })),
        cap < 300 && cap - skill <= 5 ? h('p', { class: 'small tone-warn', text: 'Near the cap: train the next rank.' }) : null);
    }));
}

function huntingCard(snap) {
  const table = killsTable(snap);
  return h('div', { class: 'card', id: 'kills-card' }, table
    || [h('h2', { text: "What you've been killing" }), h('p', { class: 'muted', text: 'Kill a few mobs and sync: your hunting log shows here.' })]);
}

function renderCharacter(ch) {
  const snap = ch && ch.snapshot;
  patch($('character-view'), [ch && ch.key, snap && snap.savedAt, liveOf(ch), bnetOn(), armoryOf(ch)], () => {
    if (!snap) return h('div', { class: 'card' }, h('p', { class: 'muted', text: 'Sync from the game to see this character.' }));
    const c = liveChar(ch);
    return h('div', { class: 'character-grid' },
      paperDoll(ch, c),
      h('div', { class: 'sheet-grid' }, attributesCard(ch, c), h('div', { class: 'stack' }, talentsCard(c), professionsCard(c))),
      huntingCard(snap));
  });
}

// ---- Gear view ----

// How much a slot needs a better item; null for an empty slot nobody expects filled.
function weakness(slot, item, level) {
  if (!item) return expectedSlots(level).has(slot) ? 100 : null;
  const eff = effectiveLevel(item);
  return (eff === null ? 0 : level - eff) + (2 - Math.min(2, qualityOf(item))) * 4;
}

function questRewardsFor(snap, slot) {
  const out = [];
  for (const q of snap.questRewards || []) {
    for (const item of q.items || []) {
      if (item.slot === slot && item.usable && item.percent > 0) out.push({ quest: q, item });
    }
  }
  return out.sort((a, b) => b.item.percent - a.item.percent);
}

function placeText(p) {
  if (!p) return '';
  const at = p.x || p.y ? ` (${round(p.x)}, ${round(p.y)})` : '';
  return [p.name, p.zone].filter(Boolean).join(', ') + at;
}

function copyButton(text) {
  const b = h('button', { type: 'button', class: 'btn btn-quiet btn-small', text });
  b.addEventListener('click', () => navigator.clipboard.writeText(text).then(() => { b.textContent = 'Copied'; }, () => {}));
  return b;
}

function slotOptions(snap, slot) {
  const out = [];
  const up = bagUpgradeFor(snap, slot);
  if (up) {
    out.push(h('li', { class: 'option' }, h('span', { class: 'tag ok', text: 'In your bags' }), ' ',
      h('strong', { class: `q${qualityOf(up)}`, text: gameText(up.name) }), ` · ${up.emptySlot ? 'fills an empty slot' : `+${up.percent}%`}`));
  }
  for (const { quest, item } of questRewardsFor(snap, slot)) {
    const where = [quest.objective ? `Do: ${placeText(quest.objective)}` : '', quest.turnin ? `Turn in: ${placeText(quest.turnin)}` : '',
      quest.giver ? `From ${gameText(quest.giver)}` : ''].filter(Boolean).join(' · ');
    out.push(h('li', { class: 'option' },
      h('div', {}, h('span', { class: 'tag', text: 'Quest reward' }), ' ',
        h('strong', { class: `q${qualityOf(item)}`, text: gameText(item.name || `Item ${item.itemID}`) }),
        ` · +${round(item.percent)}%${quest.choice ? ' · pick it as your reward' : ''}`),
      h('p', { class: 'muted small' }, h('span', { text: gameText(quest.title || `Quest ${quest.questID}`) }), where ? ` · ${where}` : ''),
      quest.questID ? copyButton(`/kv go ${quest.questID}`) : null));
  }
  return out;
}

function slotReason(item, level) {
  if (!item) return 'Empty slot';
  const behind = levelsBehind(item, level);
  if (behind) return `About ${behind} levels behind you`;
  return qualityOf(item) <= 1 ? QUALITY_WORDS[qualityOf(item)] : '';
}

// ---- Gear view: upgrade paths from the coach ----

const SOURCE_LABELS = {
  dungeon: 'Dungeon', auction: 'Auction House', craft: 'Craft it', vendor: 'Vendor', drop: 'World drop',
  bags: 'In your bags', quest: 'Quest reward',
};

// Per character key: {busy, error, data, savedAt}; the replies outlive a
// reload through kv.paths.
const upgradePaths = {};
try {
  const kept = JSON.parse(stored('kv.paths') || '{}');
  for (const [key, entry] of Object.entries(kept)) {
    if (entry && entry.data) upgradePaths[key] = { data: entry.data, savedAt: entry.savedAt };
  }
} catch { /* a damaged copy is forgotten */ }

function keepPaths() {
  const kept = {};
  for (const [key, entry] of Object.entries(upgradePaths)) {
    if (entry.data) kept[key] = { data: entry.data, savedAt: entry.savedAt };
  }
  store('kv.paths', JSON.stringify(kept));
}

async function findUpgrades(ch) {
  const entry = upgradePaths[ch.key] = Object.assign(upgradePaths[ch.key] || {}, { busy: true, error: '' });
  const savedAt = ch.snapshot.savedAt;
  renderGear(current());
  try {
    entry.data = await post('/api/upgrades', { key: ch.key });
    entry.savedAt = savedAt;
    keepPaths();
  } catch (err) {
    entry.error = err.message;
  }
  entry.busy = false;
  renderGear(current());
}

// An option the coach should have left out: a verdict or a doubt as its item.
function doubtfulOption(o) {
  const item = (o.item || '').toLowerCase();
  const note = (o.note || '').toLowerCase();
  const verdict = (text) => ['not usable', 'unusable', 'not applicable', 'n/a'].some((w) => text.includes(w));
  return !item || verdict(item) || verdict(note) || (item.includes('?') && !item.includes('probably'));
}

function aiOptions(slotPaths) {
  return ((slotPaths && slotPaths.options) || []).filter((o) => !doubtfulOption(o)).map((o) => h('li', { class: 'option' },
    h('div', {}, SOURCE_LABELS[o.source] ? h('span', { class: 'tag ai', text: SOURCE_LABELS[o.source] }) : null, ' ',
      h('strong', { text: o.item }), o.level > 0 ? ` · req ${o.level}` : ''),
    o.where ? h('p', { class: 'muted small', text: o.where }) : null,
    o.note ? h('p', { class: 'muted small', text: o.note }) : null));
}

function gearHead(ch, snap, paths, keySet) {
  return h('div', { class: 'card gear-head' },
    h('div', { class: 'card-head' },
      h('div', {}, h('h2', { text: 'Upgrade paths' }),
        h('p', { class: 'muted small', text: 'The slots that hold you back most, and where a better item waits.' })),
      h('button', {
        type: 'button', class: 'btn btn-primary', id: 'find-upgrades', text: paths.busy ? 'Finding…' : 'Find upgrade paths',
        disabled: !snap || paths.busy || !keySet,
        title: keySet ? '' : 'Add an AI key (or sign in to Wayloom Coach) in Settings first.',
        onclick: () => findUpgrades(ch),
      })),
    paths.busy ? h('p', { class: 'muted small', text: 'The coach is looking through your gear. This can take a minute.' }) : null,
    paths.error ? h('p', { class: 'field-error', text: paths.error }) : null,
    paths.data && paths.data.summary ? h('p', { class: 'lead paths-summary', text: paths.data.summary }) : null,
    paths.data ? h('p', { class: 'muted small', text: `Based on your save from ${ago(paths.savedAt)}` }) : null);
}

function renderGear(ch) {
  const snap = ch && ch.snapshot;
  const keySet = !!(state.key && state.key.set);
  const paths = (ch && upgradePaths[ch.key]) || {};
  patch($('gear-view'), [ch && ch.key, snap && snap.savedAt, liveOf(ch), keySet, paths.busy, paths.error, paths.data, paths.savedAt,
    Math.floor(Date.now() / 30000), bnetOn(), armoryOf(ch)], () => {
    const head = gearHead(ch, snap, paths, keySet);
    if (!snap) return [head, h('div', { class: 'card' }, h('p', { class: 'muted', text: 'Sync from the game to see your gear.' }))];
    const level = liveChar(ch).level;
    const gear = gearOf(ch);
    const named = new Map(((paths.data && paths.data.slots) || []).map((s) => [s.slot, s]));
    const candidates = DOLL_LEFT.concat(DOLL_RIGHT, DOLL_WEAPONS).filter((s) => s !== 4 && s !== 19)
      .map((slot) => {
        const item = gear.get(slot);
        const ai = named.get(slot);
        return {
          slot, item, ai, weak: weakness(slot, item, level),
          path: !!ai || !!bagUpgradeFor(snap, slot) || questRewardsFor(snap, slot).length > 0,
        };
      })
      .filter((x) => x.weak !== null || x.ai)
      .sort((a, b) => (b.path - a.path) || ((b.weak ?? -1) - (a.weak ?? -1)));
    const shown = paths.data ? candidates.filter((x) => x.path) : candidates.filter((x) => x.path || x.weak >= 8).slice(0, 6);
    const behind = paths.data ? candidates.filter((x) => !x.path && x.weak >= 8) : [];
    const loose = (snap.upgrades || []).filter((u) => u.name && !u.slot);
    const body = shown.length
      ? h('div', { class: 'upgrade-list' }, shown.map(({ slot, item, ai }) => {
        const reason = (ai && ai.why) || slotReason(item, level);
        const options = slotOptions(snap, slot).concat(aiOptions(ai));
        return h('div', { class: 'card upgrade-slot' },
          slotTile(slot, item, snap, level),
          h('div', { class: 'upgrade-body' },
            reason ? h('p', { class: 'upgrade-reason', text: reason }) : null,
            options.length ? h('ul', { class: 'options' }, options)
              : h('p', { class: 'muted small', text: 'No upgrade found in your bags or quest log yet.' })));
      }))
      : h('div', { class: 'card' }, h('p', { class: 'muted', text: 'Nothing stands out: your gear fits your level.' }));
    return [head, body,
      behind.length ? h('p', { class: 'notice' }, `Also behind your level: ${behind.map((x) => SLOT_LABELS[x.slot]).join(', ')}`) : null,
      loose.length ? h('p', { class: 'notice' }, `In your bags now: ${loose.map((u) => gameText(u.name)).join(', ')}. Equip it.`) : null];
  });
}

// ---- Route view: quest lists ----

function levelTag(level, player) {
  return h('span', { class: `lvl diff-${difficulty(level, player)}`, text: level ? String(level) : '?' });
}

function routeSteps(snap, ch) {
  const steps = (snap.plan && snap.plan.steps) || [];
  const hub = snap.plan && snap.plan.hub;
  const done = doneInGame(ch);
  return h('div', { class: 'card route-steps' },
    h('div', { class: 'card-head' }, h('h2', { text: 'Suggested route' }),
      hub && hub.name ? h('span', { class: 'muted small', text: `Hub: ${[hub.name, hub.zone].filter(Boolean).join(', ')}${hub.minLevel ? ` (${hub.minLevel}–${hub.maxLevel || hub.minLevel})` : ''}` }) : null),
    hub && hub.reason ? h('p', { class: 'muted small', text: gameText(hub.reason) }) : null,
    steps.length ? h('ol', { class: 'steps' }, steps.map((s) => {
      const isDone = stepDone(s, ch, done);
      const details = stepDetails(s);
      return h('li', { class: `step kind-${s.kind}${isDone ? ' done' : ''}` },
        h('div', { class: 'step-text' }, h('span', { class: 'kind', text: kindLabel(s.kind) }), h('span', { text: stepText(s) }),
          isDone ? h('span', { class: 'tag ok', text: 'Done in game' }) : null),
        details.length ? h('div', { class: 'step-detail', text: details.join(' · ') }) : null);
    })) : h('p', { class: 'muted', text: 'No route yet: the addon plans one from your quest log.' }));
}

function pickupList(snap, level) {
  const list = snap.pickups || [];
  if (!list.length) return null;
  return h('div', { class: 'card pickups' },
    h('div', { class: 'card-head' }, h('h2', { text: 'Nearby pickups' })),
    h('ul', { class: 'quest-list' }, list.map((p) => h('li', { class: 'quest-row' },
      levelTag(p.level, level),
      h('div', { class: 'quest-main' },
        h('span', { class: 'quest-title', text: gameText(p.title) }),
        p.giver ? h('span', { class: 'muted small', text: gameText(p.giver) }) : null),
      h('span', { class: 'quest-tags' }, p.elite ? h('span', { class: 'tag', text: 'Elite' }) : null, p.dungeon ? h('span', { class: 'tag', text: 'Dungeon' }) : null)))));
}

// The log without the quests the chat log saw turned in, completed first, then by level.
function openQuests(ch) {
  const done = doneInGame(ch);
  return (ch.snapshot.quests || []).filter((q) => !done.has(q.title))
    .sort((a, b) => (!!b.complete - !!a.complete) || (a.level - b.level));
}

function questProgress(q) {
  const objs = q.objectives || [];
  const need = objs.reduce((s, o) => s + (o.need || 0), 0);
  if (q.complete) return 100;
  return need ? (objs.reduce((s, o) => s + Math.min(o.have || 0, o.need || 0), 0) / need) * 100 : 0;
}

function questLog(ch, level) {
  const quests = openQuests(ch);
  const skips = new Set(((ch.inbox && ch.inbox.skips) || []).map((s) => s.questID).filter(Boolean));
  const skipTitles = new Set(((ch.inbox && ch.inbox.skips) || []).map((s) => s.title).filter(Boolean));
  return h('div', { class: 'card quest-log' },
    h('div', { class: 'card-head' }, h('h2', { text: 'Quest log' }), h('span', { class: `muted small${quests.length >= 25 ? ' tone-warn' : ''}`, text: `${quests.length} / 25` })),
    quests.length >= 25 ? h('p', { class: 'notice warn', text: 'Your quest log is full: turn in or abandon a quest before you pick up new ones.' }) : null,
    quests.length ? h('ul', { class: 'quest-list' }, quests.map((q) => h('li', { class: 'quest-row' },
      levelTag(q.level, level),
      h('div', { class: 'quest-main' },
        h('span', { class: 'quest-title', text: gameText(q.title) }),
        h('div', { class: 'quest-progress' }, meter(questProgress(q)), q.xp ? h('span', { class: 'muted small', text: `${k(q.xp)} XP` }) : null)),
      h('span', { class: 'quest-tags' },
        q.complete ? h('span', { class: 'tag ok', text: 'Ready' }) : null,
        q.failed ? h('span', { class: 'tag bad', text: 'Failed' }) : null,
        q.elite ? h('span', { class: 'tag', text: 'Elite' }) : null,
        q.dungeon ? h('span', { class: 'tag', text: 'Dungeon' }) : null,
        q.group > 1 ? h('span', { class: 'tag', text: `Group ${q.group}` }) : null,
        skips.has(q.id) || skipTitles.has(q.title) ? h('span', { class: 'tag warn', text: 'AI: drop' }) : null))))
      : h('p', { class: 'muted', text: 'Your quest log is empty.' }));
}

function renderRouteLists(ch) {
  const snap = ch && ch.snapshot;
  const ready = snap ? openQuests(ch).filter((q) => q.complete).length : 0;
  const badge = $('route-badge');
  badge.hidden = !ready;
  badge.textContent = ready ? `${ready} ready` : '';
  patch($('route-lists'), [ch && ch.key, snap && snap.savedAt, liveOf(ch), ch && ch.inbox && ch.inbox.skips], () => {
    if (!snap) return h('div', { class: 'card' }, h('p', { class: 'muted', text: 'Sync from the game to see your route and quest log.' }));
    const level = liveChar(ch).level;
    return h('div', { class: 'route-grid' }, h('div', { class: 'stack' }, routeSteps(snap, ch), pickupList(snap, level)), questLog(ch, level));
  });
}

// Called by the shell on every state.
function renderArmory() {
  renderHero();
  const ch = current();
  renderBnetCard(ch);
  renderCharacter(ch);
  renderGear(ch);
  renderAttribution(ch);
  renderRouteLists(ch);
}
