'use strict';
// The dashboard shell: shared page functions, live updates, the status and
// versions lines, the first-run screen, banners, the Coach's plan, the
// check-up, the session and weekly cards and Settings. Every view is drawn
// from the latest state; text from the game, the AI or the user is always
// inserted as text.

// ---- element builder ----

// Properties set as DOM properties rather than attributes.
const PROPS = new Set(['value', 'checked', 'disabled', 'hidden', 'selected', 'open', 'type', 'htmlFor']);

function h(tag, props, ...kids) {
  const el = document.createElement(tag);
  for (const [name, value] of Object.entries(props || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'class') el.className = value;
    else if (name === 'text') el.textContent = value;
    else if (name.startsWith('on')) el.addEventListener(name.slice(2), value);
    else if (PROPS.has(name)) el[name] = value;
    else el.setAttribute(name, value === true ? '' : value);
  }
  add(el, kids);
  return el;
}

// Appends children: nodes, texts (as text) and nested lists; skips empties.
function add(el, kids) {
  for (const kid of kids) {
    if (kid === undefined || kid === null || kid === false || kid === '') continue;
    if (Array.isArray(kid)) add(el, kid);
    else el.append(kid instanceof Node ? kid : document.createTextNode(String(kid)));
  }
  return el;
}

const $ = (id) => document.getElementById(id);

const held = new Map();    // container -> its redraw, waiting for the focus to leave it
let playerAction = false;  // set while the player's own action redraws

// Redraws a container only when what it shows changed, so a form being
// edited keeps its focus and typed text, and nothing jumps on live updates.
// Once the player types in one of its fields, live updates leave it alone
// until the focus leaves it; then it is drawn once, as it is by then.
function patch(container, signature, build) {
  if (!container) return;
  const sig = typeof signature === 'string' ? signature : JSON.stringify(signature);
  if (container.dataset.sig === sig) { held.delete(container); return; }
  if (!playerAction && (typingIn(container) || (held.has(container) && holdsFocus(container)))) {
    held.set(container, () => patch(container, signature, build));
    return;
  }
  held.delete(container);
  container.dataset.sig = sig;
  const kids = build();
  container.replaceChildren(...[].concat(kids).filter(Boolean));
}

const TEXT_ENTRY = 'textarea, input:not([type=checkbox]):not([type=radio]):not([type=button]):not([type=submit])';

function holdsFocus(container) {
  const el = document.activeElement;
  return !!el && el !== document.body && container.contains(el);
}

function typingIn(container) {
  return holdsFocus(container) && document.activeElement.matches(TEXT_ENTRY);
}

// The focus has settled by the next task: draw what no longer holds it.
document.addEventListener('focusout', () => setTimeout(() => {
  for (const [container, redraw] of [...held]) if (!holdsFocus(container)) redraw();
}, 0));

// ---- browser-local storage (failures ignored) ----

function stored(key) {
  try { return localStorage.getItem(key) || ''; } catch { return ''; }
}
function store(key, value) {
  try {
    if (value) localStorage.setItem(key, value);
    else localStorage.removeItem(key);
  } catch { /* storage may be off */ }
}

// ---- display formats ----

// Rounds half away from zero, as every figure shown to the player.
function round(x) { return Math.sign(x) * Math.round(Math.abs(x)); }

function money(copper) {
  const c = round(Math.abs(copper || 0));
  const sign = copper < 0 ? '-' : '';
  const g = Math.floor(c / 10000), s = Math.floor(c / 100) % 100, cc = c % 100;
  if (g) return `${sign}${g}g ${s}s`;
  if (s) return `${sign}${s}s ${cc}c`;
  return `${sign}${cc}c`;
}

function ago(unix) {
  const s = Math.max(0, Date.now() / 1000 - unix);
  if (s < 60) return 'just now';
  if (s < 3600) return `${Math.floor(s / 60)} min ago`;
  if (s < 86400) return `${Math.floor(s / 3600)} h ago`;
  const days = Math.floor(s / 86400);
  return days === 1 ? 'yesterday' : `${days} days ago`;
}

function minutesText(minutes) {
  const m = round(minutes || 0);
  if (m >= 60) return `${Math.floor(m / 60)}h ${String(m % 60).padStart(2, '0')}m`;
  return `${m}m`;
}

// XP amounts in thousands.
function k(xp) {
  const v = xp || 0;
  if (Math.abs(v) >= 10000) return `${round(v / 1000)}k`;
  return `${(round(v / 100) / 10).toFixed(1)}k`;
}

function titleCase(word) { return word ? word[0].toUpperCase() + word.slice(1) : ''; }

// A text from the game or the addon without the game's codes: colour codes
// (raw "|c…|r" and cleaned "/c…/r", keeping the coloured text), link and
// texture codes; escaped bars made single, blank runs folded, trimmed.
function gameText(text) {
  return String(text === undefined || text === null ? '' : text)
    .replace(/\|c[0-9a-fA-F]{8}/g, '').replace(/\|r/g, '')
    .replace(/\/c[0-9a-fA-F]{8}([\s\S]*?)\/r/g, '$1')
    .replace(/\|H[^|]*\|h([\s\S]*?)\|h/g, '$1').replace(/\|T[^|]*\|t/g, '')
    .replace(/\|\|/g, '|')
    .replace(/[ \t]{2,}/g, ' ')
    .trim();
}

function localTime(rfc3339) {
  const d = new Date(rfc3339);
  return isNaN(d) ? '' : d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });
}

// Compares dotted version texts; negative when a is older than b.
function compareVersions(a, b) {
  const pa = String(a).split(/[.-]/), pb = String(b).split(/[.-]/);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = parseInt(pa[i] || '0', 10) || 0, y = parseInt(pb[i] || '0', 10) || 0;
    if (x !== y) return x - y;
  }
  return 0;
}

// ---- endpoints ----

// POSTs a JSON body; resolves with the answer's JSON (or null for no body)
// and rejects with the answer's error text, else its status text (the
// error's `status` holds the answer's status).
async function post(path, body) {
  const res = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body || {}),
  });
  const text = await res.text();
  let data = null;
  try { data = text ? JSON.parse(text) : null; } catch { data = null; }
  if (!res.ok) throw Object.assign(new Error((data && data.error) || res.statusText || `HTTP ${res.status}`), { status: res.status });
  return data;
}

// Settings sent but not yet seen in a state message: a second change made
// before the first one's state arrives must not undo it.
const sentSettings = new Map();  // field -> {value, saved}

// Saves the whole settings record with one field changed.
async function saveSetting(field, value) {
  const entry = { value, saved: false };
  sentSettings.set(field, entry);
  const body = Object.assign({}, state.settings);
  for (const [f, e] of sentSettings) body[f] = e.value;
  try {
    await post('/api/settings', body);
    entry.saved = true;
  } catch (err) {
    if (sentSettings.get(field) === entry) sentSettings.delete(field);
    throw err;
  }
}

// A state that arrives after a save answered carries that save.
function settingsArrived() {
  for (const [field, entry] of sentSettings) if (entry.saved) sentSettings.delete(field);
}

// ---- page memory ----

let state = null;        // the latest dashboard state
let seenVersion = null;  // the program version of the first state
let offline = false;     // the stream has been lost for 6 seconds
const ui = {
  errors: {},    // control id -> error text
  busy: {},      // control id -> busy text
  drafts: {},    // field id -> text typed but not saved yet
  step: '',      // first-run step forced open (the plan card's invitation)
  tick: 0,       // bumped by local changes that views show
};
const checkups = {};  // character key -> {savedAt, busy, error, data}
const sessions = {};  // character key -> {savedAt, data, review, reviewBusy, reviewError}
const weeklies = {};  // character key -> {savedAt, report, error}

function characters() { return (state && state.characters) || []; }

// The selected character: the stored one when it is still listed, else the
// first (the most recently updated).
function current() {
  const list = characters();
  const key = stored('kv.character');
  return list.find((c) => c.key === key) || list[0] || null;
}

function charName(ch) {
  return (ch.snapshot && ch.snapshot.character && ch.snapshot.character.name) ||
    (ch.file && ch.file.character) || ch.key;
}

function setLocal(id, value, kind = 'errors') {
  if (value) ui[kind][id] = value; else delete ui[kind][id];
  ui.tick++;
}

function errorLine(id) {
  return ui.errors[id] ? h('p', { class: 'field-error', role: 'alert', text: ui.errors[id] }) : null;
}

// Runs an endpoint call for a control: busy text while it runs, its error
// under it afterwards, and a redraw either way.
async function act(id, busyText, call) {
  setLocal(id, '');
  setLocal(id, busyText, 'busy');
  renderForPlayer();
  try {
    await call();
  } catch (err) {
    setLocal(id, err.message);
  } finally {
    setLocal(id, '', 'busy');
    renderForPlayer();
  }
}

// What the player asked for (busy text, an error under the field) shows
// even in a view they are typing in.
function renderForPlayer() {
  playerAction = true;
  try { render(); } finally { playerAction = false; }
}

// ---- setup steps ----

const STEPS = [
  { id: 'game', done: 'World of Warcraft found' },
  { id: 'addon', done: 'Wayloom addon installed' },
  { id: 'ai', done: 'Coach connected' },
  { id: 'sync', done: 'Synced' },
];

function stepsDone() {
  const wow = state.wow || {};
  const withAddon = (wow.flavors || []).find((f) => f.addonVersion);
  return {
    game: !!wow.found,
    addon: !!withAddon && !withAddon.needUpdate,
    ai: !!(state.key && state.key.set),
    sync: characters().length > 0,
  };
}

function coachAvailable() {
  return !!(state.ai && state.ai.coach && state.ai.coach.available);
}

// ---- live updates ----

let failTimer = 0;
let stream = null;

function connect() {
  stream = new EventSource('/api/events');
  stream.onopen = streamAlive;
  stream.onmessage = (event) => {
    streamAlive();
    let next;
    try { next = JSON.parse(event.data); } catch { return; }
    if (seenVersion !== null && next.version !== seenVersion) {
      // A new program serves new page files: load them, once.
      stream.close();
      location.reload();
      return;
    }
    seenVersion = next.version;
    state = next;
    settingsArrived();
    render();
  };
  stream.onerror = () => {
    if (!failTimer) {
      failTimer = setTimeout(() => { offline = true; renderStatus(); }, 6000);
    }
    stream.close();
    setTimeout(connect, 2000);
  };
}

function streamAlive() {
  clearTimeout(failTimer);
  failTimer = 0;
  if (offline) { offline = false; if (state) renderStatus(); }
}

// ---- rendering ----

function call(name, ...args) {
  const fn = window[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
}

function render() {
  if (!state) return;
  call('renderPhoneMode');
  renderStatus();
  renderWelcome();
  renderBanner();
  call('renderShareAsk');
  renderPlan();
  renderCheckup();
  renderSession();
  renderWeekly();
  call('renderArmory');
  call('renderEndgame');
  call('renderToday');
  renderSettings();
  renderActivity();
  renderNav();
}

// Keeps relative times current.
function renderClock() {
  if (!state) return;
  renderStatus();
  renderPlan();
  renderCheckup();
  call('renderArmory');
}

// ---- status and versions lines ----

function statusOf() {
  if (offline) return ["Can't reach the app: is it still running?", 'error'];
  if (!state.wow || !state.wow.found) return ['World of Warcraft not found', 'error'];
  if (!state.key || !state.key.set) return ['Coach not connected', 'warning'];
  const ch = current();
  if (ch && ch.thinking) return ['Thinking…', 'busy'];
  if (ch && ch.live && ch.live.lastEvent) return [`Live · ${ago(ch.live.lastEvent)}`, 'ok'];
  if (ch && ch.snapshot) return [`Synced ${ago(ch.snapshot.savedAt)}`, 'ok'];
  return ['Waiting for the game', 'warning'];
}

function installedAddon() {
  const f = ((state.wow && state.wow.flavors) || []).find((x) => x.addonVersion);
  return f ? f.addonVersion : '';
}

function renderStatus() {
  const [text, tone] = statusOf();
  const box = $('status');
  box.dataset.tone = tone;
  box.querySelector('.status-text').textContent = text;

  const installed = installedAddon();
  const ch = current();
  const inGame = ch && ch.snapshot && ch.snapshot.addon;
  // A manifest without a version line gives nothing to load by name.
  const differs = installed && installed !== 'unknown' && inGame && inGame !== installed;
  patch($('versions'), [state.version, installed, differs && inGame], () => {
    const note = differs ? `The game has Wayloom ${inGame}; type /reload in game to load ${installed}.` : '';
    return [
      h('span', {}, `App ${state.version}`, ' · ', installed ? `Addon ${installed}` : 'Addon not installed'),
      note && h('em', { class: 'versions-note', title: note, text: note }),
    ];
  });
}

function renderNav() {
  const done = stepsDone();
  const count = Object.values(done).filter(Boolean).length;
  const chip = $('setup-chip');
  chip.hidden = count === 4;
  chip.textContent = `Finish setup · ${count}/4`;
}

// ---- first-run screen ----

function renderWelcome() {
  const done = stepsDone();
  const open = STEPS.filter((s) => !done[s.id]);
  const box = $('welcome');
  const show = open.length > 0 && stored('wl.welcome') !== 'later';
  box.hidden = !show;
  document.body.classList.toggle('welcome-open', show);
  if (!show) { ui.step = ''; return; }
  const step = (ui.step && !done[ui.step] && ui.step) || open[0].id;
  const index = STEPS.findIndex((s) => s.id === step);
  patch(box, [step, done, state.settings, state.wow, state.ai, state.key, ui.errors, ui.busy, accountUi], () => [
    h('div', { class: 'welcome-panel' },
      h('div', { class: 'welcome-head' },
        h('img', { src: 'icon.svg', alt: '', width: 40, height: 40 }),
        h('div', {},
          h('h1', { id: 'welcome-title', text: 'Set up Wayloom Companion' }),
          h('p', { class: 'muted', text: 'Four short steps and the coach is ready for your next session.' }))),
      h('div', { class: 'progress-row' },
        h('div', { class: 'dots' }, STEPS.map((s, i) =>
          h('span', { class: `dot${done[s.id] ? ' done' : ''}${i === index ? ' now' : ''}` }))),
        h('span', { class: 'muted', text: `Step ${index + 1} of 4` })),
      h('ul', { class: 'ticks' }, STEPS.filter((s) => done[s.id]).map((s) =>
        h('li', { class: 'tick', text: s.done }))),
      h('div', { class: 'welcome-step', 'data-step': step }, welcomeStep(step)),
      h('div', { class: 'welcome-foot' },
        h('button', {
          class: 'btn btn-quiet', text: 'Set up later',
          onclick: () => { store('wl.welcome', 'later'); render(); },
        }))),
  ]);
}

function welcomeStep(step) {
  if (step === 'game') {
    return [
      h('h2', { text: 'Where is World of Warcraft?' }),
      h('p', { text: 'Wayloom Companion looks in the usual Wine, Lutris, Bottles and Steam places. If it did not find your game, name the folder that holds _classic_era_ or a similar folder.' }),
      folderField('welcome-folder', 'Use this folder'),
    ];
  }
  if (step === 'addon') {
    return [
      h('h2', { text: 'Install the Wayloom addon' }),
      h('p', { text: 'The companion carries the addon. Install it into the game version you play; restart the game or log out to the character screen afterwards.' }),
      addonRows(),
    ];
  }
  if (step === 'ai') return [h('h2', { text: 'Connect an AI coach' }), aiChoice()];
  return [
    h('h2', { text: 'Sync from the game' }),
    h('ol', { class: 'howto' },
      h('li', { text: 'Log in to a character.' }),
      h('li', { text: 'In the Wayloom panel, click Ask AI, then Reload now (or type /kv sync now).' }),
      h('li', { text: 'This screen moves on by itself when the first save arrives.' })),
    h('p', { class: 'waiting' }, h('span', { class: 'spinner' }), 'Waiting for the first sync…'),
  ];
}

function folderField(id, label) {
  const wow = state.wow || {};
  return submitField(id, {
    label: 'World of Warcraft folder', type: 'text', value: state.settings.wowRoot || '',
    placeholder: wow.root || 'Detect automatically', button: label, busy: 'Checking…',
    onsubmit: (folder) => saveSetting('wowRoot', folder),
  });
}

// A text field with its button (Enter presses it) and its error line. The
// typed text is kept across redraws until `onsubmit` (given the trimmed
// text) succeeds; `value` is shown while nothing was typed.
function submitField(id, { label, type, value = '', placeholder, autocomplete = 'off', inputmode, button, busy, onsubmit }) {
  const draft = ui.drafts[id];
  const input = h('input', {
    id: `${id}-input`, class: 'input private', type, value: draft !== undefined ? draft : value,
    placeholder, spellcheck: 'false', autocomplete, inputmode, 'aria-label': label,
  });
  const submit = () => act(id, busy, async () => {
    await onsubmit(input.value.trim());
    delete ui.drafts[id];
  });
  input.addEventListener('input', () => { ui.drafts[id] = input.value; });
  input.addEventListener('keydown', (e) => { if (e.key === 'Enter') submit(); });
  return h('div', { class: 'field' },
    h('div', { class: 'field-row' }, input,
      h('button', { class: 'btn btn-primary', id, disabled: !!ui.busy[id], text: ui.busy[id] || button, onclick: submit })),
    errorLine(id));
}

function aiChoice() {
  const vendors = (state.ai && state.ai.providers) || [];
  const chosen = state.settings.aiProvider;
  const own = vendors.find((p) => p.id === chosen);
  const parts = [];
  if (coachAvailable()) {
    parts.push(h('div', { class: 'choice-row' },
      h('button', {
        class: `choice${chosen === 'coach' ? ' chosen' : ''}`, onclick: () =>
          act('ai-choice', 'Saving…', () => (chosen === 'coach' ? Promise.resolve() : saveSetting('aiProvider', 'coach'))),
      }, h('strong', { text: 'Wayloom Coach' }), h('span', { class: 'muted', text: 'Sign in with your e-mail; no key needed.' }))));
  }
  if (chosen === 'coach' && coachAvailable()) parts.push(h('div', { class: 'key-panel' }, accountPanel('welcome-account')));
  parts.push(h('p', { class: 'muted', text: 'Use my own AI key: pick the vendor you have a key for.' }));
  parts.push(h('div', { class: 'provider-buttons' }, vendors.map((p) =>
    h('button', {
      class: `choice${p.id === chosen ? ' chosen' : ''}`, 'data-provider': p.id,
      onclick: () => act('ai-choice', 'Saving…', () => saveSetting('aiProvider', p.id)),
    }, h('strong', { text: p.name }), h('span', { class: 'muted', text: p.keySet ? 'Key connected' : 'No key yet' })))));
  parts.push(errorLine('ai-choice'));
  if (own) parts.push(keyPanel(own));
  return parts;
}

// The key panel of one vendor: masked key, the key form and the guide.
function keyPanel(p) {
  const id = `key-${p.id}`;
  const input = h('input', {
    id: `${id}-input`, class: 'input', type: 'password', autocomplete: 'off', spellcheck: 'false',
    value: ui.drafts[id] || '',
    placeholder: p.prefix ? `${p.prefix}…` : 'Paste your key', 'aria-label': `${p.name} API key`,
  });
  const save = () => act(id, 'Checking…', async () => {
    await post('/api/apikey', { provider: p.id, key: input.value.trim() });
    input.value = '';
    delete ui.drafts[id];
  });
  input.addEventListener('input', () => { ui.drafts[id] = input.value; });
  input.addEventListener('keydown', (e) => { if (e.key === 'Enter') save(); });
  const storedKey = p.mask && !p.fromEnv;
  return h('div', { class: 'key-panel' },
    p.mask ? h('p', { class: 'key-line' }, h('span', { class: 'badge ok', text: 'Connected' }), ' ',
      h('code', { class: 'private', text: p.mask }), p.fromEnv ? ` from ${p.fromEnv}` : '') : null,
    (state.key && state.key.error && p.id === state.settings.aiProvider) ? h('p', { class: 'field-error', text: state.key.error }) : null,
    h('div', { class: 'field-row' }, input,
      h('button', { class: 'btn btn-primary', id, disabled: !!ui.busy[id], text: ui.busy[id] || (p.keySet ? 'Replace key' : 'Save key'), onclick: save }),
      storedKey ? h('button', {
        class: 'btn btn-quiet', text: 'Remove',
        onclick: () => act(id, 'Removing…', () => post('/api/apikey', { provider: p.id, key: '' })),
      }) : null),
    errorLine(id),
    h('details', { class: 'guide' },
      h('summary', { text: `How to get a ${p.name} key` }),
      h('ol', {},
        h('li', {}, 'Open ', h('a', { href: p.keyURL, target: '_blank', rel: 'noopener', text: `${p.name}'s key page` }), ' and sign in.'),
        h('li', { text: 'Create a new key and copy it.' }),
        h('li', { text: 'Paste it here. The companion checks it once and keeps it sealed on this PC.' }))));
}

function addonRows() {
  const wow = state.wow || {};
  const flavors = wow.flavors || [];
  if (!flavors.length) return h('p', { class: 'muted', text: 'No game folder found yet.' });
  return h('div', { class: 'rows' }, flavors.map((f) => {
    const id = `install-${f.name}`;
    // The server offers an install only where it is a first install or an
    // update; where it would make the player's addon worse it says why.
    let info, label = '';
    if (f.installRefusal) info = !f.addonVersion ? 'Wayloom folder found' : f.addonVersion === 'unknown' ? 'Wayloom, version unknown' : `Wayloom ${f.addonVersion}`;
    else if (!f.addonVersion) { info = 'Wayloom not installed'; label = 'Install'; }
    else if (f.needUpdate) { info = `Wayloom ${f.addonVersion} · ${wow.bundledAddon} available`; label = 'Update'; }
    else info = `Wayloom ${f.addonVersion} (up to date)`;
    return h('div', { class: 'row', 'data-flavor': f.name },
      h('div', { class: 'row-main' },
        h('strong', { text: f.name }),
        h('span', { class: 'muted', text: info }),
        f.installRefusal ? h('span', { class: 'muted small install-refusal', text: titleCase(f.installRefusal) + '.' }) : null),
      f.canInstall && label ? h('button', {
        class: 'btn btn-primary', id, disabled: !!ui.busy[id],
        text: ui.busy[id] || label,
        onclick: () => act(id, 'Installing…', () => post('/api/install', { dir: f.dir })),
      }) : null,
      f.installRefusal ? null : errorLine(id));
  }));
}

// ---- banner ----

function renderBanner() {
  const upd = state.update || {};
  const done = stepsDone();
  const complete = done.game && installedAddon() && done.ai && done.sync;
  const outdated = ((state.wow && state.wow.flavors) || []).filter((f) => f.addonVersion && f.needUpdate);
  patch($('banner'), [upd, complete, outdated, state.wow && state.wow.bundledAddon, ui.tick], () => {
    if (upd.version) return call('updateBanner', upd);
    if (!complete || !outdated.length) return null;
    return h('div', { class: 'banner' },
      h('div', { class: 'banner-text' },
        h('strong', { text: `Wayloom addon ${state.wow.bundledAddon} is ready to install (you have ${outdated[0].addonVersion}).` }),
        h('span', { class: ui.errors.addonUpdate ? 'field-error' : 'muted',
          text: ui.errors.addonUpdate || 'Then restart the game or log out to the character screen.' })),
      h('button', {
        class: 'btn btn-primary', disabled: !!ui.busy.addonUpdate, text: ui.busy.addonUpdate || 'Update now',
        onclick: () => act('addonUpdate', 'Installing…', async () => {
          for (const f of outdated) await post('/api/install', { dir: f.dir });
        }),
      }));
  });
}

// ---- done in game ----

// The quest titles the chat log saw turned in since the character's save.
function doneInGame(ch) {
  const live = ch && ch.live;
  if (!live || !ch.snapshot || live.since !== ch.snapshot.savedAt) return new Set();
  return new Set(live.questsDone || []);
}

function questTitle(snapshot, id) {
  const q = (snapshot.quests || []).find((x) => x.id === id) || (snapshot.pickups || []).find((x) => x.id === id);
  return q ? q.title : '';
}

function stepDone(step, ch, done = doneInGame(ch)) {
  if (!done.size || !ch.snapshot) return false;
  const ids = step.questIDs || [];
  if (ids.length) return ids.every((id) => { const t = questTitle(ch.snapshot, id); return t && done.has(t); });
  if (step.kind !== 'turnin') return false;
  for (const title of done) if (title && String(step.text).includes(title)) return true;
  return false;
}

// ---- staleness notice ----

function staleNotice(ch) {
  if (!ch || !ch.snapshot) return null;
  const snap = ch.snapshot;
  const flavor = ((state.wow && state.wow.flavors) || []).find((f) => f.name === ch.flavor);
  const installed = (flavor && flavor.addonVersion) || installedAddon();
  const old = Date.now() / 1000 - snap.savedAt > 600;
  let text = '';
  if (snap.addon && installed && installed !== 'unknown' && compareVersions(snap.addon, installed) < 0) {
    text = `This save comes from Wayloom ${snap.addon}, but ${installed} is installed: type /reload in game to load it.`;
  } else if (old) {
    if (ch.live && ch.live.since === snap.savedAt) text = `Level, XP and zone are live from the chat log; the rest is from your last save ${ago(snap.savedAt)}.`;
    else if (!ch.chatLogAt) text = 'Chat logging has not been seen yet: type /chatlog in game once so the companion can follow your progress between saves.';
    else if (ch.chatLogAt < snap.savedAt) text = 'The chat log was last written before this save: chat logging may be off (type /chatlog in game).';
    else text = `Nothing changed since your last save ${ago(snap.savedAt)}.`;
  }
  const problems = (snap.problems || []).map((p) => String(p).split(':')[0]).filter(Boolean);
  if (problems.length) text = `${text ? `${text} ` : ''}Wayloom couldn't read: ${problems.join(', ')}.`;
  return text ? h('p', { class: 'notice', text }) : null;
}

// ---- Coach's plan ----

function specText(spec) { return spec && !/^\d/.test(spec) ? spec : ''; }

function renderPlan() {
  const ch = current();
  const key = state.key || {};
  const found = state.wow && state.wow.found;
  const sig = [found, key.set, ch && [ch.key, ch.inbox, ch.thinking, ch.problem, ch.snapshot && ch.snapshot.savedAt,
    ch.live && ch.live.questsDone, ch.live && ch.live.since], ui.tick, Math.floor(Date.now() / 30000)];
  patch($('plan-card'), sig, () => {
    if (found && !key.set) {
      return [
        cardHead("Coach's plan"),
        h('p', { text: 'Connect the coach and every sync from the game turns into a short plan: the next quests, what to skip and what to fix.' }),
        h('button', { class: 'btn btn-primary', text: 'Connect the coach', onclick: () => openWelcome('ai') }),
      ];
    }
    if (!ch) {
      return [
        cardHead("Coach's plan"),
        h('ol', { class: 'howto' },
          h('li', { text: 'Log in to a character in World of Warcraft.' }),
          h('li', { text: 'In the Wayloom panel, click Ask AI.' }),
          h('li', { text: 'Click Reload now (or type /kv sync now).' })),
      ];
    }
    const inbox = ch.inbox;
    const done = doneInGame(ch);
    const body = [];
    if (ch.problem) body.push(h('p', { class: 'notice warn', text: ch.problem }));
    if (inbox && inbox.status === 'error' && inbox.error) body.push(h('p', { class: 'notice error', text: inbox.error }));
    if (inbox && inbox.answer && inbox.answer.text) {
      body.push(h('div', { class: 'answer' },
        inbox.answer.question ? h('p', { class: 'muted' }, 'You asked: ', h('q', { text: inbox.answer.question })) : null,
        h('p', { text: gameText(inbox.answer.text) })));
    }
    if (inbox && inbox.headline) body.push(h('h3', { class: 'plan-headline', text: gameText(inbox.headline) }));
    const steps = (inbox && inbox.steps) || [];
    let doneCount = 0;
    if (steps.length) {
      body.push(h('ol', { class: 'steps' }, steps.map((s) => {
        const isDone = stepDone(s, ch, done);
        if (isDone) doneCount++;
        return h('li', { class: `step kind-${s.kind}${isDone ? ' done' : ''}` },
          h('div', { class: 'step-text' }, h('span', { text: gameText(s.text) }),
            isDone ? h('span', { class: 'tag ok', text: 'Done in game' }) : null),
          !isDone && s.detail ? h('div', { class: 'step-detail', text: gameText(s.detail) }) : null);
      })));
    }
    if (doneCount) {
      body.push(h('p', { class: 'muted small', text: `${doneCount} of these steps ${doneCount === 1 ? 'is' : 'are'} already done in game. Refresh now gives a plan from where you are.` }));
    }
    const tips = (inbox && inbox.tips) || [];
    if (tips.length) {
      body.push(h('ul', { class: 'tips' }, tips.map((t) =>
        h('li', {}, h('span', { class: 'tag', text: t.kind === 'general' ? 'Tip' : titleCase(t.kind) }), ' ', gameText(t.text)))));
    }
    const skips = ((inbox && inbox.skips) || []).filter((s) => !done.has(s.title));
    if (skips.length) {
      body.push(h('div', { class: 'skips' },
        h('p', { class: 'label', text: 'Consider dropping:' }),
        h('ul', {}, skips.map((s) => h('li', {}, h('strong', { text: gameText(s.title || `Quest ${s.questID}`) }), s.reason ? ` (${gameText(s.reason)})` : ''))),
        h('p', { class: 'muted small', text: 'In game, open the quest log, pick the quest and click Abandon.' })));
    }
    if (!inbox && !ch.thinking) body.push(h('p', { class: 'muted', text: 'No advice yet. In game, click Ask AI, then Reload now.' }));
    const foot = h('div', { class: 'card-foot' },
      h('span', { class: 'muted small', text: ch.thinking ? 'Thinking about your latest sync…'
        : inbox ? `From ${inbox.source || 'the coach'}. Type /reload in game to see it in Wayloom.` : '' }),
      h('button', {
        class: 'btn btn-quiet', id: 'refresh', disabled: ch.thinking || !key.set || !!ui.busy.refresh,
        text: ui.busy.refresh || 'Refresh now',
        onclick: () => act('refresh', 'Asking…', () => post('/api/refresh', { key: ch.key })),
      }));
    return [cardHead("Coach's plan", inbox && inbox.generatedAt ? `Updated ${ago(inbox.generatedAt)}` : ''),
      ...body, foot, errorLine('refresh')];
  });
}

function cardHead(title, meta) {
  return h('div', { class: 'card-head' }, h('h2', { text: title }), meta ? h('span', { class: 'muted small', text: meta }) : null);
}

function openWelcome(step) {
  store('wl.welcome', '');
  ui.step = step || '';
  ui.tick++;
  render();
}

// ---- check-up ----

const SLOT_NAMES = {
  1: 'Head', 2: 'Neck', 3: 'Shoulders', 5: 'Chest', 6: 'Waist', 7: 'Legs', 8: 'Feet', 9: 'Wrists',
  10: 'Hands', 11: 'Ring 1', 12: 'Ring 2', 13: 'Trinket', 14: 'Trinket', 15: 'Back', 16: 'Main hand',
};

// The quick checks a snapshot allows, each as [check, what it says].
function quickChecks(snap) {
  const out = [];
  const level = snap.character.level || 0;
  const gear = snap.gear || [];
  if (gear.length) {
    const want = [1, 3, 5, 6, 7, 8, 9, 10, 15, 16].concat(level >= 20 ? [2, 11, 12] : []);
    const worn = new Set(gear.map((g) => g.slot));
    const empty = want.filter((s) => !worn.has(s)).map((s) => SLOT_NAMES[s]);
    if (empty.length) out.push(['Empty slots', empty.join(', ')]);
  }
  const oldest = gear.filter((g) => g.minLevel > 0 && g.minLevel <= level - 12)
    .sort((a, b) => a.minLevel - b.minLevel).slice(0, 3);
  if (oldest.length) out.push(['Oldest gear', oldest.map((g) => `${g.name || `Item ${g.itemID}`} (level ${g.minLevel})`).join(', ')]);
  if (level >= 15) {
    const plain = gear.filter((g) => ![2, 11, 12, 13, 14].includes(g.slot) && (g.quality === undefined ? 1 : g.quality) <= 1);
    if (plain.length >= 3) out.push(['Plain items', `${plain.length} grey or white items equipped`]);
  }
  const ups = (snap.upgrades || []).filter((u) => u.name);
  if (ups.length) out.push(['Bag upgrades', ups.map((u) => `${u.name} ${u.emptySlot ? '(empty slot)' : `(+${u.percent}%)`}`).join(', ')]);
  const talents = snap.character.talents;
  if (talents && talents.unspent > 0) {
    out.push(['Talents', `${talents.unspent} unspent point${talents.unspent === 1 ? '' : 's'}${talents.next ? `; next: ${talents.next}` : ''}`]);
  }
  const plan = snap.plan || {};
  if (plan.xpPerHour > 0 && plan.sessionXPPerHour > 0 && plan.sessionXPPerHour < 0.75 * plan.xpPerHour) {
    out.push(['Pace', `${round((1 - plan.sessionXPPerHour / plan.xpPerHour) * 100)}% under plan pace`]);
  }
  if (snap.bags && snap.bags.free !== undefined && snap.bags.free <= 3) out.push(['Bags', `${snap.bags.free} free slot${snap.bags.free === 1 ? '' : 's'}`]);
  const quests = snap.quests || [];
  if (quests.length >= 22) {
    const drop = quests.filter((q) => q.failed || q.dungeon || (!q.complete && q.level <= level - 5)).slice(0, 5);
    out.push(['Quest log', `${quests.length >= 25 ? 'full' : `${quests.length}/25`}${drop.length ? `; abandon: ${drop.map((q) => q.title).join(', ')}` : ''}`]);
  }
  if (level >= 10 && level % 2 === 0) out.push(['Trainer', 'New class ranks at your trainer']);
  return out;
}

function renderCheckup() {
  const ch = current();
  const snap = ch && ch.snapshot;
  const c = (ch && checkups[ch.key]) || {};
  patch($('checkup-card'), [ch && ch.key, snap && snap.savedAt, c.busy, c.error, !!c.data, state.key && state.key.set, Math.floor(Date.now() / 30000)], () => {
    if (!snap) return [cardHead('Check-up'), h('p', { class: 'muted', text: 'Sync from the game to see a check-up of this character.' })];
    const checks = quickChecks(snap);
    return [
      cardHead('Check-up'),
      checks.length
        ? h('dl', { class: 'checks' }, checks.map(([name, says]) => [h('dt', { text: name }), h('dd', { text: says })]))
        : h('p', { class: 'muted', text: 'Nothing obvious to fix from your last save.' }),
      h('div', { class: 'card-foot' },
        h('button', {
          class: 'btn btn-primary', disabled: c.busy || !(state.key && state.key.set), text: c.busy ? 'Checking…' : 'Run AI check-up',
          onclick: () => runCheckup(ch),
        })),
      c.error ? h('p', { class: 'field-error', text: c.error }) : null,
      c.data ? checkupResult(c) : null,
    ];
  });
}

async function runCheckup(ch) {
  const entry = checkups[ch.key] = Object.assign(checkups[ch.key] || {}, { busy: true, error: '' });
  renderCheckup();
  try {
    entry.data = await post('/api/review', { key: ch.key });
    entry.savedAt = ch.snapshot.savedAt;
  } catch (err) {
    entry.error = err.message;
  }
  entry.busy = false;
  renderCheckup();
}

function checkupResult(c) {
  return h('div', { class: 'review' },
    h('p', { class: 'muted small', text: `Based on your save from ${ago(c.savedAt)}` }),
    h('p', { class: 'lead', text: c.data.summary }),
    h('ol', { class: 'findings' }, (c.data.findings || []).map((f) =>
      h('li', { class: f.impact ? `impact-${f.impact}` : '' },
        f.area ? h('span', { class: 'tag', text: titleCase(f.area) }) : null,
        h('strong', { text: f.finding }),
        h('p', { text: f.action })))));
}

// ---- kills table ----

function dropWorth(d) {
  return (d.sell || 0) * (d.count || 0) + ((d.quality || 0) >= 2 ? 1e6 : 0);
}

function killsTable(snap) {
  const kills = snap && snap.kills;
  const mobs = ((kills && kills.mobs) || []).filter((m) => m.kills > 0 || m.looted > 0).slice(0, 6);
  if (!mobs.length) return null;
  const dash = '–';
  const session = kills.session;
  return h('div', { class: 'kills' },
    h('h2', { text: "What you've been killing" }),
    session && session.kills > 0 ? h('p', { class: 'muted', text: `This session: ${session.kills} kills, ${round(session.killsPerHour || 0)} per hour, ${k(session.killXPPerHour || 0)} XP per hour` }) : null,
    h('table', { class: 'table' },
      h('thead', {}, h('tr', {}, ['Mob', 'Kills', 'XP each', 'Value each', 'Best drop'].map((t) => h('th', { text: t })))),
      h('tbody', {}, mobs.map((m) => {
        const lv = m.minLevel ? (m.maxLevel && m.maxLevel !== m.minLevel ? ` [${m.minLevel}-${m.maxLevel}]` : ` [${m.minLevel}]`) : '';
        const value = m.valuePerCorpse || m.avgCoin;
        const best = (m.drops || []).slice().sort((a, b) => dropWorth(b) - dropWorth(a) || b.count - a.count)[0];
        return h('tr', {},
          h('td', { text: `${m.name}${lv}${m.here ? ' (here)' : ''}` }),
          h('td', { text: String(m.kills) }),
          h('td', { text: m.avgXP ? String(round(m.avgXP)) : dash }),
          h('td', { text: value ? money(value) : dash }),
          h('td', { text: best ? `${best.name || `item ${best.itemID}`}${m.looted ? ` (${round(best.count / m.looted * 100)}%)` : ''}` : dash }));
      }))));
}

// ---- character picker ----

function characterPicker() {
  const list = characters();
  if (list.length < 2) return null;
  const chosen = current();
  const select = h('select', { class: 'picker', 'aria-label': 'Character' }, list.map((c) =>
    h('option', {
      value: c.key, selected: c.key === chosen.key,
      text: `${(c.file && c.file.character) || c.key}${c.snapshot ? ` (${c.snapshot.character.level})` : ''}`,
    })));
  select.addEventListener('change', () => { store('kv.character', select.value); render(); });
  return select;
}

// ---- session card ----

function renderSession() {
  const ch = current();
  const snap = ch && ch.snapshot;
  if (ch && snap) fetchSession(ch);
  const s = (ch && sessions[ch.key]) || {};
  patch($('session-card'), [ch && ch.key, !!snap, s.data, s.review, s.reviewBusy, s.reviewError, ui.tick], () => {
    const head = cardHead('This session');
    const data = s.data;
    if (!snap) return [head, h('p', { class: 'muted', text: 'Your session shows here after the first sync.' })];
    const line = data && data.enough ? sessionLine(data.session) : '';
    return [
      head,
      line ? h('p', { class: 'session-line', text: line })
        : h('p', { class: 'muted', text: 'Play at least 10 minutes, then /reload or log out, and your session shows here.' }),
      h('div', { class: 'card-foot' },
        h('button', {
          class: 'btn btn-quiet', disabled: !(data && data.enough) || s.reviewBusy, text: s.reviewBusy ? 'Reviewing…' : 'Review my session',
          onclick: () => reviewSession(ch),
        })),
      s.reviewError ? h('p', { class: 'field-error', text: s.reviewError }) : null,
      s.review ? sessionReview(s.review) : null,
    ];
  });
}

function sessionLine(sum) {
  const parts = [minutesText(sum.minutes)];
  parts.push(sum.startLevel && sum.startLevel !== sum.endLevel ? `level ${sum.startLevel} to ${sum.endLevel}` : `level ${sum.endLevel}`);
  parts.push(`${k(sum.xpGained)} XP`);
  parts.push(`${k(sum.xpPerHour)} XP/h${sum.planXPPerHour ? ` (plan ${k(sum.planXPPerHour)})` : ''}`);
  parts.push(`${sum.moneyGained >= 0 ? '+' : ''}${money(sum.moneyGained)}`);
  const quests = (sum.questsTurnedIn || []).length;
  parts.push(`${quests} quest${quests === 1 ? '' : 's'} turned in`);
  return parts.join(' · ');
}

async function fetchSession(ch) {
  const s = sessions[ch.key] || (sessions[ch.key] = {});
  if (s.savedAt === ch.snapshot.savedAt) return;
  s.savedAt = ch.snapshot.savedAt;
  try {
    s.data = await post('/api/session', { key: ch.key });
  } catch {
    s.data = null;  // the card keeps its hint
  }
  ui.tick++;
  renderSession();
  call('renderToday');
}

async function reviewSession(ch) {
  const s = sessions[ch.key];
  s.reviewBusy = true;
  s.reviewError = '';
  renderSession();
  try {
    const answer = await post('/api/session-review', { key: ch.key });
    s.review = answer.report;
  } catch (err) {
    s.reviewError = err.message;
  }
  s.reviewBusy = false;
  renderSession();
}

function sessionReview(r) {
  const copy = h('button', { class: 'btn btn-quiet btn-small', text: 'Copy' });
  copy.addEventListener('click', () => navigator.clipboard.writeText(r.shareLine).then(() => { copy.textContent = 'Copied'; }, () => {}));
  return h('div', { class: 'review' },
    h('div', { class: 'grade-row' }, h('span', { class: `grade grade-${r.grade}`, text: r.grade }), h('p', { class: 'lead', text: r.headline })),
    listBlock('What went well', r.wins),
    listBlock('Where time went', r.timeLost),
    (r.nextTime || []).length ? h('div', {}, h('p', { class: 'label', text: 'Next session' }),
      h('ol', {}, r.nextTime.map((t) => h('li', {}, h('strong', { text: t.action }), h('p', { class: 'muted', text: t.why }))))) : null,
    r.shareLine ? h('div', { class: 'share-line' }, h('span', { text: r.shareLine }), copy) : null);
}

function listBlock(title, items) {
  return (items || []).length ? h('div', {}, h('p', { class: 'label', text: title }), h('ul', {}, items.map((t) => h('li', { text: t })))) : null;
}

// ---- weekly card ----

function renderWeekly() {
  const ch = current();
  const snap = ch && ch.snapshot;
  if (ch && snap) fetchWeekly(ch);
  const w = (ch && weeklies[ch.key]) || {};
  patch($('weekly-card'), [ch && ch.key, !!snap, w.report, w.error], () => {
    if (!snap) return [cardHead('Your week'), h('p', { class: 'muted', text: 'Your weekly report card shows here after the first sync.' })];
    if (w.error && !w.report) return [cardHead('Your week'), h('p', { class: 'field-error', text: w.error })];
    return call('weeklyCard', w.report || null, { name: charName(ch) }) || null;
  });
}

async function fetchWeekly(ch) {
  const w = weeklies[ch.key] || (weeklies[ch.key] = {});
  if (w.savedAt === ch.snapshot.savedAt) return;
  w.savedAt = ch.snapshot.savedAt;
  try {
    const answer = await post('/api/weekly', { key: ch.key });
    w.report = answer.report;
    w.error = '';
  } catch (err) {
    w.error = err.message;
  }
  renderWeekly();
}

// ---- Settings ----

function renderSettings() {
  const sig = [state.settings, state.ai, state.key, state.wow, state.phone, state.phoneApp, state.onPhone, state.bnet && state.bnet.mode, accountUi,
    state.share, state.version, ui.errors, ui.busy, stored('wl.theme'), stored('wl.recording')];
  patch($('settings-view'), sig, () => [
    coachAvailable() ? settingsGroup('Wayloom account', accountPanel('settings-account')) : null,
    settingsGroup('AI connection', aiSettings()),
    settingsGroup('Addon', [addonRows(), h('p', { class: 'muted small', text: `Carried addon: ${state.wow.bundledAddon || 'none in this build'}` }),
      h('label', { class: 'label', for: 'settings-folder-input', text: 'Game folder' }), folderField('settings-folder', 'Save')]),
    settingsGroup('Advice', adviceSettings()),
    settingsGroup('Phone', call('phoneSettings')),
    state.bnet && state.bnet.mode && state.bnet.mode !== 'off' ? settingsGroup('Battle.net region', regionPicker()) : null,
    state.share ? settingsGroup('Usage sharing', call('sharingSettings')) : null,
    settingsGroup('Appearance', appearance()),
    h('p', { class: 'footnote' },
      state.version === 'dev' ? 'Wayloom Companion, development build. ' : `Wayloom Companion ${state.version}. `,
      'A fan project, not made or endorsed by Blizzard Entertainment.'),
  ]);
}

function settingsGroup(title, body) {
  return h('section', { class: 'card settings-group' }, h('h2', { text: title }), body);
}

function toggle(id, label, checked, onchange, note) {
  const input = h('input', { type: 'checkbox', id, checked, class: 'switch-input', role: 'switch' });
  input.addEventListener('change', () => onchange(input.checked));
  return h('div', { class: 'toggle-row' },
    h('label', { class: 'switch', for: id }, input, h('span', { class: 'switch-track' }), h('span', { class: 'switch-label', text: label })),
    note ? h('p', { class: 'muted small', text: note }) : null,
    errorLine(id));
}

function segmented(name, options, value, onpick) {
  return h('div', { class: 'segmented', role: 'radiogroup' }, options.map(([v, label]) => {
    const input = h('input', { type: 'radio', name, id: `${name}-${v}`, value: v, checked: v === value });
    input.addEventListener('change', () => onpick(v));
    return h('label', { for: `${name}-${v}` }, input, h('span', { text: label }));
  }));
}

// Under the provider picker: where the hosted coach's sign-in lives.
function coachNote() {
  const coach = state.ai.coach || {};
  if (!coach.signedIn) return h('p', { class: 'muted small', text: 'Wayloom Coach needs your Wayloom account: sign in above.' });
  return h('p', { class: 'muted small', text: state.key.set ? 'Wayloom Coach answers with your account.' : 'Your account has no credits left this month.' });
}

function aiSettings() {
  const vendors = state.ai.providers || [];
  const chosen = state.settings.aiProvider;
  const options = (coachAvailable() ? [['coach', 'Wayloom Coach']] : []).concat(vendors.map((p) => [p.id, p.name]));
  const picker = h('div', { class: 'provider-list', role: 'radiogroup' }, options.map(([id, name]) => {
    const p = vendors.find((x) => x.id === id);
    const input = h('input', { type: 'radio', name: 'provider', id: `provider-${id}`, value: id, checked: id === chosen });
    input.addEventListener('change', () => act('provider', 'Saving…', () => saveSetting('aiProvider', id)));
    return h('label', { class: 'provider-option', for: `provider-${id}` }, input,
      h('span', { class: 'provider-name', text: name }),
      h('span', { class: `muted small${p && p.keySet ? ' ok-text' : ''}`, text: p ? (p.keySet ? 'Key connected' : 'No key') : 'Account' }));
  }));
  const own = vendors.find((p) => p.id === chosen);
  return [picker, errorLine('provider'),
    chosen === 'coach' ? coachNote() : null,
    own ? keyPanel(own) : null,
    own ? modelControl(own) : null,
    h('p', { class: 'label', text: 'Answer speed' }),
    segmented('speed', [['fast', 'Fast'], ['balanced', 'Balanced'], ['thorough', 'Thorough']], state.settings.speed,
      (v) => act('speed', 'Saving…', () => saveSetting('speed', v))),
    errorLine('speed')];
}

function modelControl(p) {
  if (p.id === 'anthropic') {
    const select = h('select', { id: 'model', class: 'input' }, (state.models || []).map((m) =>
      h('option', { value: m, text: m, selected: m === state.settings.model })));
    select.addEventListener('change', () => act('model', 'Saving…', () => saveSetting('model', select.value)));
    return h('div', { class: 'field' }, h('label', { class: 'label', for: 'model', text: 'Model' }), select, errorLine('model'));
  }
  const field = p.id === 'openai' ? 'openaiModel' : 'mistralModel';
  const list = h('datalist', { id: `models-${p.id}` }, (p.models || []).map((m) => h('option', { value: m })));
  const input = h('input', { id: 'model', class: 'input', type: 'text', list: `models-${p.id}`, value: state.settings[field] || '', placeholder: p.model || '' });
  input.addEventListener('change', () => act('model', 'Saving…', () => saveSetting(field, input.value.trim())));
  return h('div', { class: 'field' }, h('label', { class: 'label', for: 'model', text: 'Model' }), input, list, errorLine('model'));
}

function adviceSettings() {
  return toggle('autoAdvice', 'Plan ahead on every reload and logout', state.settings.autoAdvice,
    (on) => act('autoAdvice', 'Saving…', () => saveSetting('autoAdvice', on)));
}

function regionPicker() {
  return [segmented('region', [['us', 'US'], ['eu', 'EU'], ['kr', 'KR'], ['tw', 'TW']], state.settings.bnetRegion || 'us',
    (v) => act('region', 'Saving…', () => saveSetting('bnetRegion', v))), errorLine('region')];
}

function appearance() {
  return [
    h('p', { class: 'label', text: 'Theme' }),
    segmented('theme', [['dark', 'Dark'], ['light', 'Light'], ['system', 'Match Windows']], stored('wl.theme') || 'dark',
      (v) => { store('wl.theme', v); applyLook(); ui.tick++; render(); }),
    toggle('recording', 'Recording mode: blur folder paths, e-mail addresses, IDs and the phone link', stored('wl.recording') === '1',
      (on) => { store('wl.recording', on ? '1' : ''); applyLook(); ui.tick++; render(); }),
  ];
}

// Theme and recording mode from local storage.
const systemDark = window.matchMedia('(prefers-color-scheme: dark)');
function applyLook() {
  const theme = stored('wl.theme') || 'dark';
  const dark = theme === 'system' ? systemDark.matches : theme !== 'light';
  document.documentElement.dataset.theme = dark ? 'dark' : 'light';
  document.documentElement.classList.toggle('recording', stored('wl.recording') === '1');
}

function renderActivity() {
  const log = state.log || [];
  patch($('activity-list'), [log.length, log.length && log[log.length - 1]], () =>
    log.slice().reverse().map((line) => h('li', {}, h('time', { text: localTime(line.time) }), h('span', { text: line.text }))));
}

// ---- start ----

function wire() {
  document.addEventListener('click', (e) => {
    const tabButton = e.target.closest('button[data-tab]');
    if (tabButton) call('showTab', tabButton.dataset.tab);
    if (e.target.closest('[data-action="report-problem"]')) call('openIssue');
    const link = e.target.closest('a[href]');
    if (link && typeof window.kvOpenExternal === 'function' && link.origin !== location.origin) {
      e.preventDefault();
      window.kvOpenExternal(link.href);
    }
  });
  $('setup-chip').addEventListener('click', () => openWelcome(''));
  window.addEventListener('hashchange', () => call('showTab', location.hash.slice(1)));
  systemDark.addEventListener('change', applyLook);
}

function start() {
  applyLook();
  wire();
  call('showTab', location.hash.slice(1));
  connect();
  setInterval(renderClock, 30000);
}

document.addEventListener('DOMContentLoaded', start);
