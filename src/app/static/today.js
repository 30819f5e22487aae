'use strict';
// The Today view: the next step of the route, the session tiles, what the
// chat log saw since the last save and how fresh the data is.

const KIND_LABELS = {
  pickup: 'Pick up', turnin: 'Turn in', objective: 'Do', travel: 'Travel', train: 'Train', vendor: 'Vendor', farm: 'Farm',
};

// A step's text without a leading kind label ("Turn in: ...").
function stepText(step) {
  const text = stripCodes(step.text);
  const label = KIND_LABELS[step.kind];
  return label && text.startsWith(`${label}:`) ? text.slice(label.length + 1).trim() : text;
}

// The "~1h 5m" estimate on a detail's first line, in minutes.
function stepMinutes(step) {
  const first = String(step.detail || '').split('\n')[0];
  const m = /^~\s*(?:(\d+)\s*h)?\s*(?:(\d+)\s*m)?/.exec(first);
  return m && (m[1] || m[2]) ? (parseInt(m[1] || '0', 10) * 60 + parseInt(m[2] || '0', 10)) : 0;
}

function stepDetails(step) {
  return String(step.detail || '').split('\n').filter(Boolean).map((line) => (line.startsWith('~') ? `about ${line.slice(1).trim()}` : stripCodes(line)));
}

function nextUpCard(ch) {
  const snap = ch && ch.snapshot;
  if (!snap) {
    return h('div', { class: 'card next-up' },
      h('h2', { class: 'next-title', text: 'Sync from the game to see your next step' }),
      h('p', { class: 'muted', text: 'In the Wayloom panel, click Ask AI, then Reload now (or type /kv sync now).' }));
  }
  const done = doneInGame(ch);
  const open = ((snap.plan && snap.plan.steps) || []).filter((s) => !stepDone(s, ch, done));
  if (!open.length) {
    return h('div', { class: 'card next-up' },
      h('h2', { class: 'next-title', text: 'No route yet' }),
      h('p', { class: 'muted', text: 'The addon plans a route from your quest log: pick up a few quests and sync again.' }));
  }
  const hub = snap.plan.hub;
  const place = hub ? [hub.name, hub.zone].filter(Boolean).join(', ') : (snap.location && snap.location.zone) || '';
  const first = open[0];
  const total = open.reduce((sum, s) => sum + stepMinutes(s), 0);
  return h('div', { class: 'card next-up' },
    h('p', { class: 'eyebrow' }, 'Next up', place ? h('span', { class: 'muted', text: ` · ${place}` }) : null),
    h('div', { class: 'next-head' },
      h('span', { class: `pill kind-${first.kind}`, text: KIND_LABELS[first.kind] || titleCase(first.kind) }),
      h('h2', { class: 'next-title', text: stepText(first) })),
    stepDetails(first).length ? h('p', { class: 'muted', text: stepDetails(first).join(' · ') }) : null,
    open.length > 1 ? h('ol', { class: 'next-list', start: 2 }, open.slice(1, 5).map((s) =>
      h('li', {}, h('span', { class: 'kind', text: KIND_LABELS[s.kind] || titleCase(s.kind) }), ' ', stepText(s)))) : null,
    h('div', { class: 'card-foot' },
      h('div', { class: 'actions' },
        h('button', { class: 'btn btn-primary', text: 'Open full route', onclick: () => showTab('route') }),
        h('button', { class: 'btn btn-quiet', text: 'Ask the coach', onclick: () => focusChat() })),
      h('span', { class: 'muted small', text: `${open.length} open step${open.length === 1 ? '' : 's'}${total ? ` · about ${minutesText(total)}` : ''}` })));
}

function tile(label, value, note, tone) {
  return h('div', { class: 'tile' },
    h('p', { class: 'tile-label', text: label }),
    h('p', { class: 'tile-value', text: value }),
    h('p', { class: `tile-note${tone ? ` tone-${tone}` : ''}`, text: note }));
}

function tiles(ch) {
  const snap = ch && ch.snapshot;
  if (!snap) return null;
  const c = liveChar(ch);
  const plan = snap.plan || {};
  const rate = plan.sessionXPPerHour, target = plan.xpPerHour;
  const pct = rate && target ? round((rate / target) * 100) : 0;
  const eta = levelETA(c, rate || target);
  const s = sessions[ch.key] && sessions[ch.key].data;
  const live = liveOf(ch);
  const turnedIn = new Set((live && live.questsDone) || []);
  const quests = (snap.quests || []).filter((q) => !turnedIn.has(q.title));
  const ready = quests.filter((q) => q.complete).length;
  return h('div', { class: 'tiles' },
    tile('XP / hour', rate ? k(rate) : '–', pct ? `${pct}% of plan` : target ? `plan ${k(target)}` : 'this session', pct ? (pct >= 100 ? 'good' : 'warn') : ''),
    tile(`To level ${c.level + 1}`, eta ? `~${fmtHours(eta)}` : '–', c.xpMax > 0 ? `${k(c.xpMax - c.xp)} XP to go` : ''),
    tile('Session', s && s.enough ? minutesText(s.session.minutes) : '–', s && s.enough ? `+${k(s.session.xpGained)} XP` : 'after 10 minutes', s && s.enough ? 'good' : ''),
    tile('Quest log', `${quests.length}/25`, ready ? `${ready} ready to turn in` : quests.length >= 25 ? 'full' : '', ready ? 'gold' : quests.length >= 25 ? 'warn' : ''));
}

function renderToday() {
  const ch = current();
  const snap = ch && ch.snapshot;
  const s = ch && sessions[ch.key];
  patch($('today'), [ch && ch.key, snap && snap.savedAt, liveOf(ch), s && s.data, Math.floor(Date.now() / 60000)], () => {
    const line = ch ? liveLine(ch) : '';
    return [nextUpCard(ch), tiles(ch), line ? h('p', { class: 'live-line', text: line }) : null];
  });
  patch($('stale-notice'), [ch && ch.key, snap && snap.savedAt, ch && ch.chatLogAt, liveOf(ch), installedAddon(), Math.floor(Date.now() / 60000)],
    () => staleNotice(ch));
  call('renderRouteMap');
}
