'use strict';
// The problem-report sheet, opened by "Report a problem" in the sidebar and
// the phone's More menu. It shows everything a report holds before it is
// sent (the details as the program scrubbed them, GET /api/issue), keeps a
// typed description across page reloads until it has been sent, and sends
// once (POST /api/issue), then shows the reference id.

const ISSUE_KINDS = [
  ['route', 'Route, map or quest steps'], ['bug', 'Something broke'], ['app', 'The companion app'],
  ['coach', 'Coach advice'], ['account', 'Account or sign-in'], ['idea', 'An idea'], ['other', 'Something else'],
];
const ISSUE_TEXT_MIN = 5;        // characters, after trimming
const ISSUE_TEXT_MAX = 4000;     // characters
const SHOT_MAX_BYTES = 4194304;  // 4 MiB
const SHOT_TYPES = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/webp': 'webp' };
const SHOT_EXTENSIONS = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', webp: 'image/webp' };
const NOTE_ABOUT_ROUTE = /route|arrow|quest|step|map|pin/i;
const DRAFT_KEY = 'wl.issueDraft';   // local storage: what was typed, until sent
const OPEN_KEY = 'wl.issueOpen';     // session storage: the sheet was open

const TOO_SHORT = 'Please describe what happened.';
const SHOT_TOO_BIG = 'That screenshot is too big: pick one under 4 MB.';

// The open sheet: the preview answer, what the player entered, and the phase.
let sheet = null;

// ---- the draft ----

function loadDraft() {
  try { return JSON.parse(localStorage.getItem(DRAFT_KEY) || 'null') || null; } catch { return null; }
}

function saveDraft() {
  const { kind, text, email, includeGame } = sheet;
  try { localStorage.setItem(DRAFT_KEY, JSON.stringify({ kind, text, email, includeGame })); } catch { /* storage may be off */ }
}

function dropDraft() {
  try { localStorage.removeItem(DRAFT_KEY); } catch { /* storage may be off */ }
}

function markOpen(open) {
  try {
    if (open) sessionStorage.setItem(OPEN_KEY, '1'); else sessionStorage.removeItem(OPEN_KEY);
  } catch { /* storage may be off */ }
}

// ---- opening and closing ----

async function openIssue() {
  call('closeMore');
  if (sheet) { focusSheet(); return; }
  const ch = current();
  const draft = loadDraft() || {};
  sheet = {
    character: ch ? ch.key : '',
    preview: null,          // {available, details, email, digest}
    kind: draft.kind || '',
    text: draft.text || '',
    email: draft.email || '',
    includeGame: draft.includeGame !== false,
    shot: null,             // {name, size, type, data, error}
    sending: false,
    sentId: '',
    sentEmail: '',
    error: '',
    // The More menu closes, so the focus goes back to its button.
    opener: document.activeElement && document.activeElement.closest('#more-menu') ? $('more-button') : document.activeElement,
  };
  markOpen(true);
  const box = $('issue');
  box.hidden = false;
  document.body.classList.add('sheet-open');
  setBackgroundInert(true);
  drawSheet();
  await fetchPreview();
  if (!sheet) return;
  const note = inGameNote();
  if (note && !sheet.text) {
    sheet.text = note.note;
    if (!sheet.kind && NOTE_ABOUT_ROUTE.test(note.note)) sheet.kind = 'route';
  }
  drawSheet();
  focusSheet();
}

function closeIssue() {
  if (!sheet) return;
  const opener = sheet.opener;
  sheet = null;
  markOpen(false);
  const box = $('issue');
  box.hidden = true;
  box.replaceChildren();
  document.body.classList.remove('sheet-open');
  setBackgroundInert(false);
  if (opener && opener.isConnected && typeof opener.focus === 'function') opener.focus();
}

// Everything but the sheet ignores clicks and the keyboard while it is open.
function setBackgroundInert(on) {
  for (const el of document.body.children) if (el.id !== 'issue') el.inert = on;
}

function focusSheet() {
  const box = $('issue');
  const first = box.querySelector('textarea, select, input, button.btn-primary');
  (first || box.querySelector('.issue-panel')).focus();
}

// GET /api/issue for the chosen character; a failed fetch counts as not
// available.
async function fetchPreview() {
  const asked = sheet;
  let preview;
  try {
    const res = await fetch(`/api/issue?character=${encodeURIComponent(asked.character)}`);
    preview = res.ok ? await res.json() : null;
  } catch {
    preview = null;
  }
  if (sheet !== asked) return;
  sheet.preview = preview && typeof preview === 'object' ? preview : { available: false };
}

function inGameNote() {
  const d = sheet.preview && sheet.preview.details;
  return d && d.inGame && d.inGame.note ? d.inGame : null;
}

// ---- drawing ----

function drawSheet() {
  const box = $('issue');
  const panel = h('div', { class: 'issue-panel', tabindex: '-1' },
    h('div', { class: 'issue-head' },
      h('h1', { id: 'issue-title', text: 'Report a problem' }),
      h('button', { class: 'btn btn-quiet btn-small issue-close', type: 'button', 'aria-label': 'Close', text: '✕', onclick: closeIssue })),
    sheet.sentId ? sentBody() : sheet.preview ? formBody() : h('p', { class: 'waiting' }, h('span', { class: 'spinner' }), 'Gathering what a report would hold…'));
  box.replaceChildren(panel);
}

function sentBody() {
  return h('div', { class: 'issue-sent' },
    h('h2', { text: 'Thank you! Your report is in.' }),
    h('p', {}, 'Its reference is ', h('code', { class: 'issue-ref', text: sheet.sentId }), '. Mention it if you write to us about it.'),
    sheet.sentEmail ? h('p', {}, 'We answer at ', h('strong', { class: 'private', text: sheet.sentEmail }), ' when we have news.') : null,
    h('div', { class: 'actions' }, h('button', { class: 'btn btn-primary', type: 'button', text: 'Close', onclick: closeIssue })));
}

function formBody() {
  const available = sheet.preview.available === true;
  const form = h('form', { class: 'issue-form', novalidate: true });
  form.addEventListener('submit', (e) => { e.preventDefault(); sendIssue(); });
  add(form, [
    h('p', { class: 'muted', text: 'Tell us what went wrong. Below is everything that is sent with it: nothing else leaves your PC.' }),
    available ? null : cantSend(),
    noteBlock(),
    kindField(),
    textField(),
    shotField(),
    emailField(),
    includeField(),
    h('section', { class: 'issue-preview', id: 'issue-preview', 'aria-label': "What's included" }, previewBody()),
    h('div', { class: 'issue-foot' },
      h('p', { class: 'field-error', id: 'issue-error', role: 'alert', text: sheet.error }),
      h('div', { class: 'actions' },
        h('button', { class: 'btn btn-quiet', type: 'button', text: 'Not now', title: 'What you typed stays here until you send it', onclick: closeIssue }),
        h('button', { class: 'btn btn-primary', id: 'issue-send', type: 'submit', disabled: !available || sheet.sending,
          text: sheet.sending ? 'Sending…' : 'Send report' }))),
  ]);
  return form;
}

// The build's support mailbox is in the state's `share.support`.
function cantSend() {
  const support = state.share && state.share.support;
  return h('p', { class: 'notice warn' }, "This version can't send reports.",
    support ? [' Email ', h('a', { href: `mailto:${support}`, text: support }), ' instead.'] : null);
}

function noteBlock() {
  const note = inGameNote();
  if (!note) {
    return h('p', { class: 'notice issue-tip' }, 'Tip: when something goes wrong in game, type ',
      h('code', { text: '/kv report' }), ' and a few words. Wayloom keeps the note with your place and route step, and it shows up here.');
  }
  return h('div', { class: 'issue-note' },
    h('p', { class: 'label', text: 'Your note from the game' }),
    h('p', { class: 'issue-note-text', text: note.note }),
    h('p', { class: 'muted small', text: [note.at ? `Written ${dateTime(note.at)}` : '', note.step ? `at step “${note.step}”` : ''].filter(Boolean).join(' ') }),
    h('p', { class: 'muted small', text: 'It is copied into the description below; it is sent once.' }));
}

function kindField() {
  const select = h('select', { id: 'issue-kind', class: 'input' },
    h('option', { value: '', text: 'Choose one…', selected: !sheet.kind }),
    ISSUE_KINDS.map(([id, label]) => h('option', { value: id, text: label, selected: sheet.kind === id })));
  select.addEventListener('change', () => { sheet.kind = select.value; saveDraft(); });
  return h('div', { class: 'field' }, h('label', { class: 'label', for: 'issue-kind', text: 'What is it about?' }), select);
}

function textField() {
  const area = h('textarea', { id: 'issue-text', class: 'input', rows: 6, value: sheet.text, 'aria-describedby': 'issue-count',
    placeholder: 'What did you do, what did you expect, and what happened instead?' });
  const count = h('p', { class: 'muted small issue-count', id: 'issue-count' });
  const recount = () => {
    const n = Array.from(sheet.text.trim()).length;
    count.textContent = `${n.toLocaleString('en-US')} / ${ISSUE_TEXT_MAX.toLocaleString('en-US')} characters`;
    count.classList.toggle('over', n > ISSUE_TEXT_MAX);
  };
  area.addEventListener('input', () => { sheet.text = area.value; saveDraft(); recount(); });
  recount();
  return h('div', { class: 'field' }, h('label', { class: 'label', for: 'issue-text', text: 'What happened?' }), area, count);
}

function shotField() {
  const input = h('input', { id: 'issue-shot', type: 'file', class: 'issue-file', accept: Object.keys(SHOT_TYPES).join(',') });
  input.addEventListener('change', () => pickShot(input.files && input.files[0]));
  const shot = sheet.shot;
  return h('div', { class: 'field' },
    h('label', { class: 'label', for: 'issue-shot', text: 'Screenshot (optional)' }),
    shot
      ? h('div', { class: 'issue-shot' },
        h('span', { text: `${shot.name} (${sizeText(shot.size)})` }),
        h('button', { class: 'btn btn-quiet btn-small', type: 'button', text: 'Remove', onclick: () => { sheet.shot = null; redrawKeepingText(); } }))
      : input,
    shot && shot.error ? h('p', { class: 'field-error', text: shot.error }) : h('p', { class: 'muted small', text: 'PNG, JPEG or WebP, under 4 MB.' }));
}

function emailField() {
  const input = h('input', { id: 'issue-email', class: 'input', type: 'email', autocomplete: 'email', value: sheet.email, placeholder: 'you@example.com' });
  input.addEventListener('input', () => { sheet.email = input.value; saveDraft(); });
  const account = sheet.preview.email;
  return h('div', { class: 'field' },
    h('label', { class: 'label', for: 'issue-email', text: 'Reply address (optional)' }),
    input,
    h('p', { class: 'muted small' }, 'Only if you would like an answer. ',
      account ? h('button', { class: 'link-button', type: 'button', text: 'Use my account address',
        onclick: () => { sheet.email = account; saveDraft(); redrawKeepingText(); } }) : null));
}

function includeField() {
  const box = h('input', { type: 'checkbox', id: 'issue-include', checked: sheet.includeGame });
  box.addEventListener('change', () => {
    sheet.includeGame = box.checked;
    saveDraft();
    $('issue-preview').replaceChildren(...previewBody());
  });
  return h('label', { class: 'issue-check', for: 'issue-include' }, box, h('span', { text: 'Include game and app details (recommended)' }));
}

// Redraws the form after a choice that changes its shape; the typed fields
// live in `sheet`, so nothing typed is lost.
function redrawKeepingText() {
  const scroll = $('issue').scrollTop;
  drawSheet();
  $('issue').scrollTop = scroll;
}

// ---- what's included ----

const GAME_LABELS = [['flavor', 'Game client'], ['level', 'Level'], ['race', 'Race'], ['class', 'Class'], ['faction', 'Faction'],
  ['zone', 'Zone'], ['subzone', 'Subzone'], ['x', 'Map x'], ['y', 'Map y'], ['mode', 'Mode'], ['savedAt', 'Saved'],
  ['steps', 'Next route steps'], ['quests', 'Quest log'], ['problems', "Parts Wayloom couldn't read"]];
const NOTE_LABELS = [['note', 'Note'], ['at', 'Written'], ['step', 'Route step'], ['zone', 'Zone'], ['errors', 'Errors'], ['diag', 'Diagnostics']];
const TIME_KEYS = new Set(['savedAt', 'at']);

function previewBody() {
  const d = (sheet.preview && sheet.preview.details) || {};
  const app = { app: d.app, addon: d.addon, os: d.os };
  const out = [
    h('h2', { text: "What's included" }),
    h('p', { class: 'muted small', text: sheet.includeGame
      ? 'Exactly these details go with your description, category, screenshot and reply address (if you add them). Names, folders and e-mail addresses in them are already replaced.'
      : 'Only these details go with your description, category, screenshot and reply address (if you add them).' }),
    detailGroup('App and system', rows(Object.assign(app, d.extra || {}), [['app', 'App'], ['addon', 'Addon'], ['os', 'System']])),
  ];
  if (sheet.includeGame) {
    if (d.game) out.push(detailGroup('Game', rows(d.game, GAME_LABELS)));
    if (d.inGame) out.push(detailGroup('In-game note', rows(d.inGame, NOTE_LABELS)));
    if (d.log && d.log.length) out.push(detailGroup('Activity log', h('ol', { class: 'issue-log' }, d.log.map((line) => h('li', { text: line })))));
    // Anything else the program adds is shown too, so nothing goes unseen.
    const known = new Set(['app', 'addon', 'os', 'extra', 'game', 'inGame', 'log']);
    const rest = Object.fromEntries(Object.entries(d).filter(([key]) => !known.has(key)));
    if (Object.keys(rest).length) out.push(detailGroup('More', rows(rest, [])));
  } else {
    out.push(h('p', { class: 'muted small', text: 'Game details, your in-game note and the activity log stay on this PC.' }));
  }
  out.push(h('p', { class: 'issue-never', text: "Your character's name, realm, account, API keys and gold are never included." }));
  return out;
}

function detailGroup(title, body) {
  return h('details', { class: 'issue-group', open: true }, h('summary', { text: title }), body);
}

// A definition list of an object: the labelled keys in their order first,
// then every other key under its own name; empty values are left out.
function rows(obj, labels) {
  const keys = labels.map(([key]) => key).concat(Object.keys(obj).filter((key) => !labels.some(([k]) => k === key)));
  const dl = h('dl', { class: 'issue-rows' });
  for (const key of keys) {
    const value = obj[key];
    if (value === undefined || value === null || value === '' || (Array.isArray(value) && !value.length)) continue;
    const label = (labels.find(([k]) => k === key) || [key, key])[1];
    dl.append(h('dt', { text: label }), h('dd', {}, valueNode(key, value)));
  }
  return dl;
}

function valueNode(key, value) {
  if (Array.isArray(value)) return h('ul', { class: 'issue-list' }, value.map((v) => h('li', {}, valueNode('', v))));
  if (value && typeof value === 'object') return rows(value, []);
  if (TIME_KEYS.has(key) && typeof value === 'number') return dateTime(value);
  return String(value);
}

function dateTime(unix) {
  const d = new Date(unix * 1000);
  return isNaN(d) ? String(unix) : d.toLocaleString([], { dateStyle: 'medium', timeStyle: 'short' });
}

function sizeText(bytes) {
  return bytes >= 1048576 ? `${(bytes / 1048576).toFixed(1)} MB` : `${Math.max(1, Math.round(bytes / 1024))} KB`;
}

// ---- the screenshot ----

function shotType(file) {
  if (SHOT_TYPES[file.type]) return file.type;
  const ext = (file.name.match(/\.([a-z0-9]+)$/i) || [])[1];
  return (ext && SHOT_EXTENSIONS[ext.toLowerCase()]) || '';
}

async function pickShot(file) {
  if (!file) return;
  const type = shotType(file);
  const shot = { name: file.name, size: file.size, type, data: '', error: '' };
  if (!type) shot.error = 'Pick a PNG, JPEG or WebP picture.';
  else if (file.size > SHOT_MAX_BYTES) shot.error = SHOT_TOO_BIG;
  else {
    try {
      const url = await new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(String(reader.result));
        reader.onerror = () => reject(reader.error);
        reader.readAsDataURL(file);
      });
      shot.data = url.slice(url.indexOf(',') + 1);
    } catch {
      shot.error = "That picture couldn't be read. Pick it again or another one.";
    }
  }
  if (!sheet) return;
  sheet.shot = shot;
  redrawKeepingText();
}

// ---- sending ----

function showError(text) {
  sheet.error = text;
  const line = $('issue-error');
  if (line) line.textContent = text;
}

// Checks what the page can check itself; a refusal sends nothing.
function refusal() {
  const n = Array.from(sheet.text.trim()).length;
  if (n < ISSUE_TEXT_MIN) return TOO_SHORT;
  if (n > ISSUE_TEXT_MAX) return `Please shorten the description to ${ISSUE_TEXT_MAX.toLocaleString('en-US')} characters (it has ${n.toLocaleString('en-US')}).`;
  const email = sheet.email.trim();
  if (email && !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) return 'Check the reply address, or leave it empty.';
  if (sheet.shot && sheet.shot.error) return sheet.shot.error;
  return '';
}

async function sendIssue() {
  if (!sheet || sheet.sending || !sheet.preview || sheet.preview.available !== true) return;
  const refused = refusal();
  if (refused) {
    showError(refused);
    if (refused === TOO_SHORT) $('issue-text').focus();
    return;
  }
  const sending = sheet;
  sending.sending = true;
  const button = $('issue-send');
  button.disabled = true;
  button.textContent = 'Sending…';
  showError('');
  const body = {
    kind: sending.kind || 'other', text: sending.text, email: sending.email.trim(), character: sending.character,
    includeGame: sending.includeGame, digest: sending.preview.digest || '',
  };
  if (sending.shot && sending.shot.data) body.shot = { name: sending.shot.name, data: sending.shot.data };
  try {
    const answer = await post('/api/issue', body);
    dropDraft();
    markOpen(false);
    if (sheet !== sending) return;
    sheet.sentId = (answer && answer.id) || '';
    sheet.sentEmail = body.email;
    sheet.sending = false;
    drawSheet();
    $('issue').querySelector('.issue-sent .btn-primary').focus();
  } catch (err) {
    if (sheet !== sending) return;
    sheet.sending = false;
    // The details changed since they were shown: show them as they are now.
    if (err.status === 409) {
      await fetchPreview();
      if (sheet !== sending) return;
      sheet.error = err.message;
      redrawKeepingText();
      return;
    }
    button.disabled = false;
    button.textContent = 'Send report';
    showError(err.message);
  }
}

// ---- keyboard ----

function wireIssue() {
  document.addEventListener('keydown', (e) => {
    if (!sheet) return;
    if (e.key === 'Escape') { e.preventDefault(); closeIssue(); return; }
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey) && e.target.closest('#issue form')) { e.preventDefault(); sendIssue(); }
  });
  // A page reloaded while the sheet was open opens it again (with the draft)
  // once the first state has arrived.
  let open = false;
  try { open = sessionStorage.getItem(OPEN_KEY) === '1'; } catch { /* storage may be off */ }
  if (!open) return;
  const started = Date.now();
  const wait = setInterval(() => {
    if (state || Date.now() - started > 15000) {
      clearInterval(wait);
      if (state && !sheet) openIssue();
    }
  }, 100);
}
document.addEventListener('DOMContentLoaded', wireIssue);
