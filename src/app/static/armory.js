'use strict';
// Tab switching, the character bar at the top and the chat-log overlay of
// the selected character. The Character and Gear views grow here.

const TABS = ['today', 'route', 'character', 'gear', 'coach', 'endgame', 'settings'];
const OLD_TABS = { overview: 'today', quests: 'route', upgrades: 'gear' };
const PORTRAIT_TABS = new Set(['character', 'gear']);
const MORE_TABS = new Set(['gear', 'endgame', 'settings']);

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

// ---- character bar ----

const SVG = 'http://www.w3.org/2000/svg';
function crest(className) {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', '0 0 48 48');
  svg.setAttribute('class', 'crest-art');
  const shield = document.createElementNS(SVG, 'path');
  shield.setAttribute('d', 'M24 4 8 10v12c0 11 7 18 16 22 9-4 16-11 16-22V10L24 4z');
  svg.append(shield);
  const letter = document.createElementNS(SVG, 'text');
  letter.setAttribute('x', '24');
  letter.setAttribute('y', '30');
  letter.setAttribute('text-anchor', 'middle');
  letter.textContent = className ? className[0].toUpperCase() : '★';
  svg.append(letter);
  return svg;
}

function renderHero(force) {
  if (!state) return;
  const ch = current();
  const hero = $('hero');
  if (force) delete hero.dataset.sig;
  const snap = ch && ch.snapshot;
  patch(hero, [ch && ch.key, snap && snap.savedAt, liveOf(ch), characters().map((c) => c.key), stored('kv.character'), Math.floor(Date.now() / 60000)], () => {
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
    const who = [[c.race, c.class].filter(Boolean).join(' '), specText(c.spec), c.faction, c.zone].filter(Boolean).join(' · ');
    const bags = snap.bags && snap.bags.free !== undefined ? snap.bags.free : null;
    return [
      h('div', { class: 'hero-main' },
        h('div', { class: 'crest' }, crest(c.class), h('span', { class: 'level-badge', text: String(c.level) })),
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

// Called by the shell on every state.
function renderArmory() {
  renderHero();
  const ch = current();
  const table = ch && ch.snapshot ? killsTable(ch.snapshot) : null;
  const card = $('kills-card');
  patch(card, [ch && ch.key, ch && ch.snapshot && ch.snapshot.kills], () => table);
  card.hidden = !table;
}
