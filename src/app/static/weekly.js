'use strict';
// The weekly report card: pace against a typical player and last week, the
// days of the week and the fixes for next week. Takes only a report and
// options, so other pages can show it too.

const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function dayOf(text) {
  const [y, m, d] = String(text).split('-').map(Number);
  return new Date(y, (m || 1) - 1, d || 1);
}
function shortDay(text) { const d = dayOf(text); return `${MONTHS[d.getMonth()]} ${d.getDate()}`; }

function badgeOf(report) {
  const pct = report.vsLastWeek !== undefined && Math.abs(report.vsLastWeek) >= 3 ? report.vsLastWeek : report.vsTypical;
  const against = pct === report.vsLastWeek && report.vsLastWeek !== undefined ? 'vs last week' : 'vs typical';
  if (pct >= 3) return [`+${pct}%`, 'up', against];
  if (pct <= -3) return [`${pct}%`, 'down', against];
  return ['±0%', 'flat', against];
}

function weeklyCard(report, options = {}) {
  const card = h('div', { class: 'weekly' });
  if (!report) return add(card, [cardHead('Your week'), h('p', { class: 'muted', text: 'Loading your week…' })]);
  const week = report.week || {};
  const head = h('div', { class: 'weekly-head' });
  if (report.enough) {
    const [text, tone, against] = badgeOf(report);
    head.append(h('div', { class: `badge-pct tone-${tone}` }, h('strong', { text }), h('span', { text: against })));
  }
  head.append(h('div', {},
    h('p', { class: 'eyebrow', text: `Last 7 days · ${shortDay(week.from)} – ${shortDay(week.to)}` }),
    h('p', { class: 'lead', text: report.headline })));
  const days = report.days || [];
  const busiest = Math.max(1, ...days.map((d) => d.minutes));
  const bars = h('div', { class: 'day-bars' }, days.map((d) => {
    const bar = h('span', { class: 'day-bar' });
    bar.style.height = `${d.minutes > 0 ? Math.max(4, (d.minutes / busiest) * 100) : 0}%`;
    return h('div', { class: 'day', title: `${shortDay(d.day)}: ${minutesText(d.minutes)}, ${k(d.xp)} XP` },
      h('div', { class: 'day-track' }, bar), h('span', { class: 'day-name', text: WEEKDAYS[dayOf(d.day).getDay()] }));
  }));
  add(card, [cardHead(options.name ? `${options.name}'s week` : 'Your week'), head, bars]);
  if (report.enough && (report.tips || []).length) {
    add(card, [h('p', { class: 'label', text: 'Fixes for next week' }), h('ol', { class: 'tips' }, report.tips.map((t) => h('li', { text: t })))]);
  }
  return card;
}
