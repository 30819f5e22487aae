'use strict';
// The Today view: the next step of the route, the session tiles, the mount
// savings and the rewards worth a detour, what the chat log saw since the
// last save and how fresh the data is.

function openSteps(ch) {
  const done = doneInGame(ch);
  return ((ch.snapshot.plan && ch.snapshot.plan.steps) || []).filter((s) => !stepDone(s, ch, done));
}

function nextUpCard(ch) {
  const snap = ch && ch.snapshot;
  if (!snap) {
    return h('div', { class: 'card next-up' },
      h('h2', { class: 'next-title', text: 'Sync from the game to see your next step' }),
      h('p', { class: 'muted', text: 'In the Wayloom panel, click Ask AI, then Reload now (or type /kv sync now).' }));
  }
  const open = openSteps(ch);
  if (!open.length) {
    return h('div', { class: 'card next-up' },
      h('h2', { class: 'next-title', text: 'No route yet' }),
      h('p', { class: 'muted', text: 'The addon plans a route from your quest log: pick up a few quests and sync again.' }));
  }
  const hub = snap.plan.hub;
  const place = hub && hub.name ? [hub.name, hub.zone].filter(Boolean).join(', ') : (snap.location && snap.location.zone) || '';
  const first = open[0];
  const details = stepDetails(first);
  const total = open.reduce((sum, s) => sum + stepMinutes(s), 0);
  return h('div', { class: 'card next-up' },
    h('p', { class: 'eyebrow' }, 'Next up', place ? h('span', { class: 'eyebrow-place', text: ` · ${place}` }) : null),
    h('div', { class: 'next-head' },
      h('span', { class: `pill kind-${first.kind}`, text: kindLabel(first.kind) }),
      h('h2', { class: 'next-title', text: stepText(first) })),
    details.length ? h('p', { class: 'next-detail muted', text: details.join(' · ') }) : null,
    open.length > 1 ? h('ol', { class: 'next-list', start: 2 }, open.slice(1, 5).map((s) =>
      h('li', {}, h('span', { class: 'kind', text: kindLabel(s.kind) }), ' ', stepText(s)))) : null,
    h('div', { class: 'card-foot' },
      h('div', { class: 'actions' },
        h('button', { class: 'btn btn-primary', text: 'Open full route', onclick: () => showTab('route') }),
        h('button', { class: 'btn btn-quiet', text: 'Ask the coach', onclick: () => focusChat() })),
      h('span', { class: 'muted small step-count', text: `${open.length} open step${open.length === 1 ? '' : 's'}${total ? ` · about ${minutesText(total)}` : ''}` })));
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

// ---- mount savings ----

const MOUNT_STATUS = {
  on_pace: ['On pace', 'good'], behind: ['Behind', 'bad'], ready: ['Saved', 'good'],
  train: ['Ready to train', 'good'], unknown: ['Measuring', 'neutral'],
};

// Copper as whole gold with thousands separators: "1,250g".
function gold(copper) { return `${round((copper || 0) / 10000).toLocaleString('en-US')}g`; }

function mountLines(goal) {
  const lines = [];
  if (goal.classNote) lines.push(goal.classNote);
  if (goal.status === 'unknown') lines.push('Your gold kept per level shows after your next level up.');
  else if (goal.perLevel !== undefined) {
    const n = goal.levelsMeasured || 0;
    lines.push(`You keep about ${gold(goal.perLevel)} per level${n ? ` (measured over ${n} level${n === 1 ? '' : 's'})` : ''}.`);
  }
  if (goal.projected !== undefined) lines.push(`At this pace you'll have ${gold(goal.projected)} at level ${goal.level}.`);
  if (goal.status === 'behind') {
    lines.push(`You need ${goal.needPerLevel !== undefined ? gold(goal.needPerLevel) : '–'} per level from here; you're ${gold(goal.short)} short.`);
  }
  if (goal.status === 'train') lines.push("Visit your race's riding trainer to learn riding and buy your mount.");
  if (goal.status !== 'train' && goal.hoursLeft > 0) lines.push(`About ${fmtHours(goal.hoursLeft)} of play to level ${goal.level}.`);
  return lines;
}

function mountCard(snap) {
  const goal = snap.mountGoal;
  if (!goal || !goal.status) return null;
  const [label, tone] = MOUNT_STATUS[goal.status] || [titleCase(goal.status), 'neutral'];
  const fill = h('span', { class: 'meter-fill' });
  fill.style.width = `${Math.max(0, Math.min(100, goal.percent || 0))}%`;
  const ask = goal.status === 'behind' || goal.status === 'unknown';
  return h('div', { class: 'card mount-card' },
    h('div', { class: 'card-head' }, h('h2', { text: 'Mount savings' }), h('span', { class: `status-pill tone-${tone}`, text: label })),
    h('p', { class: 'mount-line' },
      h('strong', { text: `${gold(goal.money)} of ${gold(goal.cost)}` }),
      ` · ${goal.name || 'Riding'} at level ${goal.level}${goal.honored ? ' (Honored price)' : ''}`),
    h('div', { class: 'meter', role: 'img', 'aria-label': `${goal.percent || 0}% saved` }, fill),
    h('ul', { class: 'mount-notes' }, mountLines(goal).map((t) => h('li', { text: t }))),
    ask ? h('button', {
      class: 'btn btn-quiet btn-small', text: 'Ask for a gold plan',
      onclick: () => {
        $('chat-input').value = `Give me a gold plan: I need ${gold(goal.short)} more for ${goal.name || 'my mount'} by level ${goal.level}.`;
        focusChat();
      },
    }) : null,
    h('p', { class: 'footnote', text: 'Prices players report: 100 gold at level 40 and 1,000 gold at level 60, each including a mount; 10% off at Honored reputation with your home city.' }));
}

// ---- rewards worth a detour ----

const NOTABLE_KINDS = { xp: 'XP buff', bag: 'Bag', class: 'Class', mount: 'Mount', gear: 'Gear' };

function yards(distance) {
  return distance < 1000 ? `${round(distance / 10) * 10} yd` : `${(round(distance / 100) / 10).toFixed(1)}k yd`;
}

function notableCard(snap) {
  const list = (snap.notable || []).slice(0, 6);
  if (!list.length) return null;
  return h('div', { class: 'card notable-card' },
    h('div', { class: 'card-head' }, h('h2', { text: 'Worth doing' })),
    h('ul', { class: 'notables' }, list.map((n) => {
      const start = [n.where || n.zone, n.distance !== undefined && n.distance !== null ? yards(n.distance) : '', n.minLevel ? `${n.minLevel}+` : '']
        .filter(Boolean).join(' · ');
      return h('li', { class: 'notable' },
        h('div', { class: 'notable-head' },
          h('strong', { text: gameText(n.title) }),
          h('span', { class: 'pill', text: NOTABLE_KINDS[n.kind] || n.kind })),
        n.reward ? h('p', { class: 'notable-reward', text: gameText(n.reward) }) : null,
        start ? h('p', { class: 'muted small', text: `Start: ${start}` }) : null,
        n.tip ? h('p', { class: 'muted small', text: gameText(n.tip) }) : null);
    })));
}

function renderToday() {
  const ch = current();
  const snap = ch && ch.snapshot;
  const s = ch && sessions[ch.key];
  const minute = Math.floor(Date.now() / 60000);
  patch($('next-up'), [ch && ch.key, snap && snap.savedAt, liveOf(ch)], () => nextUpCard(ch));
  patch($('today'), [ch && ch.key, snap && snap.savedAt, liveOf(ch), s && s.data, minute], () => {
    const line = ch ? liveLine(ch) : '';
    return [tiles(ch), line ? h('p', { class: 'live-line', text: line }) : null];
  });
  patch($('today-extra'), [ch && ch.key, snap && snap.savedAt], () => {
    return snap ? [mountCard(snap), notableCard(snap)] : null;
  });
  patch($('stale-notice'), [ch && ch.key, snap && snap.savedAt, ch && ch.chatLogAt, liveOf(ch), installedAddon(), minute],
    () => staleNotice(ch));
  $('endgame-tag').hidden = !(snap && liveChar(ch).level < 50);
  call('renderRouteMap');
}
