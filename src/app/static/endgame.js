'use strict';
// The Level 60 tab: the eight max-level feature cards with their measured
// facts, an AI plan per feature, the gold goal form and the weekly recap's
// copy, picture and e-mail. Below level 50 it shows a preview instead. Text
// from the game, the AI or the player always goes in as text.

const endgames = {};  // character key -> {savedAt, data, loading, error, plans, email, version}
let endgameAnyway = false;  // the player asked to see the cards before level 50
let endgameDeferred = false;  // a redraw waits for the goal form to lose focus

const ENDGAME_PREVIEW = [
  ['Gold goal', 'A gold target and tonight\'s best way to earn toward it, from your own kills and prices.'],
  ['Gear Journey', 'The dungeon and raid drops that raise your gear the most, and where to run this week.'],
  ['Dungeon debrief', 'How your last run went against earlier ones, and whether to keep farming it.'],
  ['Raid Ready', 'Attunements, consumables and resistances checked before raid night.'],
  ['Weekly recap', 'Your week in numbers with a grade, and a picture to share.'],
  ['Alt coach, crafting profit and PvP rank', 'Your next alt, the recipes that pay, and a plan for the next rank.'],
];

function endgameEntry(key) {
  if (!endgames[key]) endgames[key] = { savedAt: null, data: null, loading: false, error: '', plans: {}, email: {}, version: 0 };
  return endgames[key];
}

// Marks the entry changed and draws it.
function endgameChanged(e) {
  e.version++;
  renderEndgame();
}

// ---- number formats ----

function pctText(v) { return `${round(v || 0)}%`; }
function goldText(v) { return `${round((v || 0) * 10) / 10}g`; }
function oneDecimalText(v) { return String(round((v || 0) * 10) / 10); }
const NO_VALUE = '–';

function endgameTable(head, rows) {
  if (!rows.length) return null;
  return h('div', { class: 'table-scroll' }, h('table', { class: 'table' },
    h('thead', {}, h('tr', {}, head.map((t) => h('th', { text: t })))),
    h('tbody', {}, rows.map((cells) => h('tr', {}, cells.map((c) => h('td', { text: c === undefined || c === null || c === '' ? NO_VALUE : String(c) })))))));
}

function progressBar(value, label) {
  const v = Math.max(0, Math.min(100, value || 0));
  const fill = h('span', { class: 'meter-fill' });
  fill.style.width = `${v}%`;
  return h('div', { class: 'eg-progress', role: 'img', 'aria-label': `${label}: ${round(v)}%` },
    h('span', { class: 'eg-progress-label', text: `${label} ${round(v)}%` }),
    h('div', { class: 'meter' }, fill));
}

// ---- loading ----

async function loadEndgame(ch, e, force) {
  const savedAt = ch.snapshot.savedAt;
  if (e.loading || (!force && e.savedAt === savedAt)) return;
  e.loading = true;
  try {
    e.data = await post('/api/endgame', { key: ch.key });
    e.error = '';
  } catch (err) {
    e.data = null;
    e.error = err.message;
  }
  e.savedAt = savedAt;
  e.loading = false;
  endgameChanged(e);
}

async function writePlan(ch, e, feature) {
  const plan = e.plans[feature] = { busy: true, error: '', report: null };
  endgameChanged(e);
  try {
    plan.report = (await post('/api/endgame/plan', { key: ch.key, feature })).report;
  } catch (err) {
    plan.error = err.message;
  }
  plan.busy = false;
  if (feature === 'recap') e.email = {};
  endgameChanged(e);
}

// ---- rendering ----

function goalFieldFocused(view) {
  const el = document.activeElement;
  return !!el && view.contains(el) && el.tagName === 'INPUT';
}

function renderEndgame() {
  const view = $('endgame-view');
  if (!view) return;
  if (!view.dataset.wired) {
    view.dataset.wired = '1';
    // A redraw held back while the player typed happens once they leave the form.
    view.addEventListener('focusout', () => setTimeout(() => {
      if (endgameDeferred && !goalFieldFocused(view)) { endgameDeferred = false; renderEndgame(); }
    }, 0));
  }
  if (goalFieldFocused(view)) { endgameDeferred = true; return; }
  const cta = $('endgame-cta');
  if (cta) cta.replaceChildren();
  const ch = current();
  if (!ch || !ch.snapshot) {
    patch(view, 'none', () => h('div', { class: 'card' }, h('p', { class: 'muted', text: 'No character data yet.' })));
    return;
  }
  const level = liveChar(ch).level || 0;
  if (level < 50 && !endgameAnyway) {
    patch(view, ['preview', ch.key, level], () => endgamePreview(level));
    return;
  }
  const e = endgameEntry(ch.key);
  loadEndgame(ch, e, false);
  patch(view, ['cards', ch.key, e.version, !!e.data], () => {
    if (!e.data) return h('div', { class: 'card' }, h('p', { class: e.error ? 'notice error' : 'muted', text: e.error || 'Loading…' }));
    return h('div', { class: 'eg-cards' }, (e.data.features || []).map((card) => featureCard(ch, e, card)));
  });
}

function endgamePreview(level) {
  const left = Math.max(1, 50 - level);
  const unit = left === 1 ? 'level' : 'levels';
  return h('div', { class: 'card eg-preview' },
    h('div', { class: 'eg-ring', 'aria-hidden': 'true' }, h('strong', { text: String(left) }), h('span', { text: unit })),
    h('div', { class: 'eg-preview-text' },
      h('h2', { text: 'Unlocks at level 50' }),
      h('p', { class: 'muted', text: `${left} ${unit} to go. When you get there, this is where the max-level coach lives:` }),
      h('ul', { class: 'eg-preview-list' }, ENDGAME_PREVIEW.map(([title, text]) =>
        h('li', {}, h('strong', { text: title }), h('span', { class: 'muted', text }))),),
      h('button', { class: 'btn btn-quiet btn-small', text: 'Show the cards anyway', onclick: () => { endgameAnyway = true; renderEndgame(); } })));
}

function featureCard(ch, e, card) {
  const facts = card.facts || {};
  const plan = e.plans[card.feature] || {};
  const data = facts.data || {};
  const showFacts = facts.ready || card.feature === 'gold' || card.feature === 'recap';
  return h('section', { class: 'card eg-card', 'data-feature': card.feature },
    h('div', { class: 'card-head' },
      h('h2', { text: card.title }),
      h('button', { class: 'btn btn-primary btn-small', text: card.action, disabled: !facts.ready || plan.busy,
        onclick: () => writePlan(ch, e, card.feature) })),
    h('p', { class: 'muted', text: card.blurb }),
    showFacts ? factView(ch, e, card.feature, data) : null,
    !facts.ready && facts.missing ? h('p', { class: 'notice', text: facts.missing }) : null,
    plan.busy ? h('p', { class: 'muted eg-thinking', text: 'Thinking…' }) : null,
    plan.error ? h('p', { class: 'notice error', role: 'alert', text: plan.error }) : null,
    plan.report ? planView(ch, e, card.feature, plan.report) : null);
}

function factView(ch, e, feature, d) {
  const views = { gold: goldFacts, gear: gearFacts, recap: recapFacts, debrief: debriefFacts, raid: raidFacts, alts: altsFacts, craft: craftFacts, pvp: pvpFacts };
  const view = views[feature];
  return view ? h('div', { class: 'eg-facts' }, view(d, ch, e)) : null;
}

function goldFacts(d, ch, e) {
  const goal = d.goal;
  const rate = d.rate || {};
  const out = [];
  if (goal) {
    out.push(progressBar(goal.percent, goal.label));
    let line = goal.reached ? 'Goal reached.' : `${goldText(goal.goldLeft)} to go`;
    if (!goal.reached) {
      if (goal.daysAtThisPace !== undefined) line += `, about ${goal.daysAtThisPace} days at this week's pace`;
      line += '.';
    }
    out.push(h('p', { text: line }));
  }
  if (rate.days) {
    out.push(h('p', { class: 'muted', text: `Last ${rate.days} days: ${goldText(rate.goldGained)} (${goldText(rate.goldPerDay)}/day, ${goldText(rate.goldPerHourPlayed)}/hour played).` }));
  }
  out.push(goalForm(ch, e));
  const mobs = (d.bestMobsMeasured || []).slice(0, 5);
  out.push(endgameTable(['Mob', 'Value each', 'Kills'], mobs.map((m) => [m.name, `${m.silverPerCorpse}s`, m.kills])));
  return out;
}

function goalForm(ch, e) {
  const goal = e.data && e.data.goal;
  // What the player typed survives redraws until it is saved.
  const draft = e.goalDraft || { gold: goal ? String(round(goal.target / 10000)) : '', label: goal ? goal.label : '' };
  const keep = () => { e.goalDraft = { gold: amount.value, label: label.value }; };
  const amount = h('input', { class: 'input eg-gold', type: 'number', min: '1', step: '1', placeholder: 'Gold', 'aria-label': 'Gold goal',
    value: draft.gold, oninput: keep });
  const label = h('input', { class: 'input', type: 'text', maxlength: '60', placeholder: 'What for? e.g. Epic mount', 'aria-label': 'What the gold is for',
    value: draft.label, oninput: keep });
  const alert = h('p', { class: 'field-error', role: 'alert', hidden: true });
  const buttons = [];
  const send = async (gold) => {
    buttons.forEach((b) => { b.disabled = true; });
    alert.hidden = true;
    try {
      await post('/api/endgame/goal', { key: ch.key, gold, label: label.value });
      e.goalDraft = null;
      await loadEndgame(ch, e, true);
    } catch (err) {
      alert.textContent = err.message;
      alert.hidden = false;
      buttons.forEach((b) => { b.disabled = false; });
    }
  };
  const set = h('button', { class: 'btn btn-small', type: 'submit', text: goal ? 'Update goal' : 'Set goal' });
  buttons.push(set);
  if (goal) {
    buttons.push(h('button', { class: 'btn btn-quiet btn-small', type: 'button', text: 'Remove goal', onclick: () => send(0) }));
  }
  const form = h('form', { class: 'eg-goal-form', onsubmit: (ev) => {
    ev.preventDefault();
    const gold = Number(amount.value);
    // An empty field never removes a goal by accident: that takes Remove goal.
    if (amount.value.trim() === '' || !Number.isFinite(gold)) {
      alert.textContent = goal ? 'Type how much gold you want, or press Remove goal.' : 'Type how much gold you want.';
      alert.hidden = false;
      return;
    }
    send(gold);
  } }, h('div', { class: 'eg-goal-fields' }, amount, label, buttons), alert);
  return form;
}

function gearFacts(d) {
  const j = d.journey || {};
  return [
    progressBar(j.readiness, 'Gear vs best found'),
    endgameTable(['Run', 'Value/run', 'Upgrades'], (j.instances || []).map((i) => [`${i.name}${i.raid ? ' (raid)' : ''}`, oneDecimalText(i.value), i.items || 0])),
    endgameTable(['Item', 'Slot', 'Up', 'From', 'Chance'], (j.items || []).slice(0, 8).map((i) => [
      i.name, i.slot, `+${i.percent || 0}%`,
      [i.from, i.instance ? `(${i.instance})` : ''].filter(Boolean).join(' '),
      i.kind === 'quest' ? 'quest' : `${oneDecimalText(i.chance)}%`])),
  ];
}

function recapFacts(d) {
  const w = d.week || {};
  let line = `${w.sessions || 0} sessions, ${w.hoursPlayed || 0} h played, ${goldText(w.goldGained)}`;
  if ((w.endLevel || 0) > (w.startLevel || 0)) line += `, level ${w.startLevel} to ${w.endLevel}`;
  if (d.runsThisWeek !== undefined) line += `, ${d.runsThisWeek} dungeon runs`;
  const loot = (d.epicsLooted || []).concat(d.raresLooted || []).slice(0, 6);
  return [h('p', { text: `${line}.` }), loot.length ? h('p', { class: 'muted', text: `Looted: ${loot.join(', ')}` }) : null];
}

function debriefFacts(d) {
  const run = d.lastRun || {};
  let line = `${run.name}: ${round(run.minutes || 0)} min, ${run.deaths || 0} deaths`;
  if (run.money) line += `, ${run.money < 0 ? '-' : '+'}${money(Math.abs(run.money))}`;
  if (d.earlierRunsAvgMinutes !== undefined) line += ` (your average ${round(d.earlierRunsAvgMinutes)} min)`;
  const blues = (run.loot || []).filter((l) => (l.quality || 0) >= 3).map((l) => l.name);
  return [
    h('p', { text: `${line}.` }),
    blues.length ? h('p', { class: 'muted', text: `Blues and better: ${blues.join(', ')}` }) : null,
    endgameTable(['Still there', 'Chance', 'Runs for 50%'], (d.upgradesStillThere || []).slice(0, 5).map((i) => [i.name, `${oneDecimalText(i.chance)}%`, i.runs])),
  ];
}

function raidFacts(d) {
  const r = d.resistances || {};
  const bags = (d.consumables || []).slice(0, 8).map((c) => `${c.count} ${c.name}`);
  return [
    (d.attunements || []).length ? h('ul', { class: 'eg-checks' }, d.attunements.map((a) =>
      h('li', { class: a.done ? 'done' : 'todo', text: `${a.done ? 'Done: ' : 'To do: '}${a.name}` }))) : null,
    h('p', { text: `Resistances: fire ${r.fire || 0}, nature ${r.nature || 0}, frost ${r.frost || 0}, shadow ${r.shadow || 0}, arcane ${r.arcane || 0}.` }),
    bags.length ? h('p', { class: 'muted', text: `In your bags: ${bags.join(', ')}` }) : null,
  ];
}

function altsFacts(d) {
  const notPlayed = (d.classesNotPlayed || []).map((c) => classWord(c));
  return [
    endgameTable(['Character', 'Level', 'Class', 'Gold'], (d.characters || []).map((c) => [c.name, c.level, classWord(c.class), goldText(c.gold)])),
    h('p', { class: 'muted', text: `Account gold ${goldText(d.accountGold)}. Not played yet: ${notPlayed.length ? notPlayed.join(', ') : 'none'}.` }),
  ];
}

function craftFacts(d) {
  const recipes = (d.recipes || []).slice(0, 8);
  const unpriced = recipes.some((r) => (r.unpricedReagents || []).length);
  return [
    endgameTable(['Recipe', 'Sells', 'Costs', 'Profit'], recipes.map((r) => [
      r.name, goldText(r.sellGold), `${goldText(r.costGold)}${(r.unpricedReagents || []).length ? '*' : ''}`, goldText(r.profitGold)])),
    unpriced ? h('p', { class: 'muted small', text: '* some materials have no Auction House price yet.' }) : null,
  ];
}

function pvpFacts(d) {
  const o = d.honor || {};
  let line = o.rankName || 'No rank';
  if (o.progress) line += `, ${pctText(o.progress)} to next rank`;
  return h('p', { text: `${line}. This week: ${o.weekHK || 0} honorable kills, ${o.weekHonor || 0} honor.` });
}

// ---- the plan ----

function planView(ch, e, feature, r) {
  const head = r.grade
    ? h('div', { class: 'grade-row' }, h('span', { class: `grade grade-${r.grade}`, text: r.grade }), h('p', { class: 'lead', text: r.headline }))
    : h('p', { class: 'lead', text: r.headline });
  return h('div', { class: 'eg-plan' },
    head,
    (r.steps || []).length ? h('ol', { class: 'eg-steps' }, r.steps.map((s) =>
      h('li', {}, h('strong', { text: s.title }), s.detail ? h('p', { class: 'muted', text: s.detail }) : null))) : null,
    (r.watch || []).length ? h('ul', { class: 'eg-watch muted small' }, r.watch.map((w) => h('li', { text: w }))) : null,
    r.shareLine ? shareLine(ch, r) : null,
    feature === 'recap' ? emailButton(ch, e) : null);
}

function shareLine(ch, r) {
  const copy = h('button', { class: 'btn btn-quiet btn-small', text: 'Copy' });
  copy.addEventListener('click', () => navigator.clipboard.writeText(r.shareLine).then(() => { copy.textContent = 'Copied'; }, () => {}));
  const save = h('button', { class: 'btn btn-quiet btn-small', text: 'Save card image', onclick: () => saveRecapImage(ch, r) });
  return h('div', { class: 'share-line' }, h('span', { text: r.shareLine }), h('div', { class: 'actions' }, copy, save));
}

function emailButton(ch, e) {
  const sent = e.email;
  const failed = sent.done && !sent.sent;
  const label = sent.busy ? 'Sending…' : sent.done ? (sent.sent ? 'Sent' : 'Try again') : 'Email it to me';
  return h('div', { class: 'eg-email' },
    h('button', { class: 'btn btn-small', text: label, disabled: sent.busy || (sent.done && sent.sent), onclick: () => emailRecap(ch, e) }),
    // The service may answer that it did not send it: that is never shown as sent.
    failed ? h('p', { class: 'notice error', role: 'alert', text: sent.error || 'The recap was not sent. Try again later.' }) : null);
}

async function emailRecap(ch, e) {
  e.email = { busy: true };
  endgameChanged(e);
  try {
    const answer = await post('/api/endgame/recap-email', { key: ch.key });
    e.email = { done: true, sent: !!(answer && answer.sent) };
  } catch (err) {
    e.email = { done: true, sent: false, error: err.message };
  }
  endgameChanged(e);
}

// ---- the recap picture ----

function drawRecapImage(ch, r) {
  const { canvas, ctx } = shareCanvas('#1b1530', '#3a2a12');
  ctx.fillStyle = '#f2c14e';
  ctx.font = `bold 44px ${CARD_FONT}`;
  ctx.fillText('Wayloom weekly recap', 64, 100);
  const graded = !!r.grade;
  if (graded) {
    ctx.fillStyle = '#ffffff';
    ctx.font = `bold 200px ${CARD_FONT}`;
    ctx.fillText(r.grade, 64, 340);
  }
  ctx.fillStyle = '#ffffff';
  ctx.font = `36px ${CARD_FONT}`;
  wrapLines(ctx, r.headline || '', graded ? 836 : 1072).slice(0, 4).forEach((line, i) => ctx.fillText(line, graded ? 300 : 64, 230 + i * 46));
  ctx.fillStyle = '#f2c14e';
  ctx.font = `32px ${CARD_FONT}`;
  wrapLines(ctx, r.shareLine || '', 1072).slice(0, 2).forEach((line, i) => ctx.fillText(line, 64, 470 + i * 42));
  const c = liveChar(ch);
  ctx.fillStyle = '#bbbbbb';
  ctx.font = `26px ${CARD_FONT}`;
  ctx.fillText(`${classWord(c.class)} · level ${c.level} · ${PRODUCT_SITE}`, 64, 580);
  return canvas;
}

function saveRecapImage(ch, r) {
  drawRecapImage(ch, r).toBlob((blob) => {
    const link = h('a', { href: URL.createObjectURL(blob), download: 'wayloom-recap.png' });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }, 'image/png');
}
