'use strict';
// The weekly report card: pace against a typical player and last week, the
// days of the week, where time leaked, each level, the fixes for next week
// and a picture to share. Takes only a report and options, so other pages
// can show it too; it needs the page's element builder `h` and its number
// and duration formats (`k`, `minutesText`).

const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const PRODUCT_SITE = 'wayloom.gg';

function dayOf(text) {
  const [y, m, d] = String(text).split('-').map(Number);
  return new Date(y, (m || 1) - 1, d || 1);
}
function shortDay(text) { const d = dayOf(text); return `${MONTHS[d.getMonth()]} ${d.getDate()}`; }

function oneDecimal(x) { return (Math.round((x || 0) * 10) / 10).toFixed(1); }
function percentOf(part, whole) { return whole > 0 ? Math.round((part / whole) * 100) : 0; }
function hoursPerLevel(w) { return w.levels > 0 ? w.minutes / 60 / w.levels : 0; }

// The badge: last week's comparison when it moved by 3% or more, else the
// typical player's; [text, tone, against].
function weekBadge(report) {
  const useLast = report.vsLastWeek !== undefined && report.vsLastWeek !== null && Math.abs(report.vsLastWeek) >= 3;
  const pct = useLast ? report.vsLastWeek : (report.vsTypical || 0);
  const against = useLast ? 'vs last week' : 'vs typical';
  if (pct >= 3) return [`+${pct}%`, 'up', against, pct];
  if (pct <= -3) return [`${pct}%`, 'down', against, pct];
  return ['±0%', 'flat', against, pct];
}

function weekHead(report) {
  const week = report.week || {};
  const head = h('div', { class: 'weekly-head' });
  if (report.enough) {
    const [text, tone, against] = weekBadge(report);
    head.append(h('div', { class: `badge-pct tone-${tone}` }, h('strong', { text }), h('span', { text: against })));
  }
  head.append(h('div', { class: 'weekly-title' },
    h('p', { class: 'eyebrow', text: `Last 7 days · ${shortDay(week.from)} – ${shortDay(week.to)}` }),
    h('p', { class: 'lead weekly-headline', text: report.headline || '' })));
  return head;
}

// One bar per day; the busiest day is full height, any day with play at least 4%.
function dayBars(days) {
  const busiest = Math.max(0, ...days.map((d) => d.minutes || 0));
  return h('div', { class: 'day-bars' }, days.map((d) => {
    const bar = h('span', { class: 'day-bar' });
    bar.style.height = `${d.minutes > 0 && busiest > 0 ? Math.max(4, (d.minutes / busiest) * 100) : 0}%`;
    return h('div', { class: 'day', title: `${shortDay(d.day)}: ${minutesText(d.minutes)} played, ${k(d.xp)} XP` },
      h('div', { class: 'day-track' }, bar), h('span', { class: 'day-name', text: WEEKDAYS[dayOf(d.day).getDay()] }));
  }));
}

function weekTile(label, value, note) {
  return h('div', { class: 'week-tile' },
    h('p', { class: 'tile-label', text: label }),
    h('p', { class: 'week-value', text: value }),
    note ? h('p', { class: 'tile-note', text: note }) : null);
}

function levelsNote(w) {
  return w.startLevel && w.startLevel < w.endLevel ? `level ${w.startLevel} to ${w.endLevel}` : `level ${w.endLevel || w.startLevel || 0}`;
}

function weekTiles(w) {
  const hpl = hoursPerLevel(w);
  const typical = w.levels > 0 ? w.typicalHours / w.levels : 0;
  return h('div', { class: 'week-tiles' },
    weekTile('Played', minutesText(w.minutes), w.dungeonMinutes >= 5 ? `${minutesText(w.dungeonMinutes)} in dungeons` : ''),
    weekTile('Levels', oneDecimal(w.levels), levelsNote(w)),
    weekTile('Hours per level', hpl ? `${oneDecimal(hpl)}h` : '–', typical ? `typical ${oneDecimal(typical)}h` : ''),
    w.measured ? weekTile('Time leaked', minutesText(w.lostMinutes), `${percentOf(w.lostMinutes, w.minutes)}% of play`) : null);
}

function lastWeekLine(last) {
  const parts = [`${minutesText(last.minutes)} played`];
  const hpl = hoursPerLevel(last);
  if (hpl) parts.push(`${oneDecimal(hpl)}h per level`);
  if (last.measured) parts.push(`${minutesText(last.lostMinutes)} leaked`);
  return h('p', { class: 'muted small', text: `Last week: ${parts.join(' · ')}` });
}

function leakRows(w) {
  const deaths = w.deaths || 0;
  const rows = [
    ['Deaths', `${deaths} ${deaths === 1 ? 'death' : 'deaths'}, dead or running back`, w.deadMinutes],
    ['Long runs', '2+ minutes on the move with nothing to show', w.runMinutes],
    ['Flight paths', '', w.taxiMinutes],
    ['Detours', 'In zones well below your level', w.detourMinutes],
  ];
  return h('div', { class: 'leaks' },
    h('p', { class: 'label', text: 'Where time leaked' }),
    rows.map(([name, note, minutes]) => {
      const share = percentOf(minutes || 0, w.minutes);
      const fill = h('span', { class: 'meter-fill' });
      fill.style.width = `${Math.min(100, share * 3)}%`;
      return h('div', { class: 'leak' },
        h('div', { class: 'leak-text' }, h('strong', { text: name }), note ? h('span', { class: 'muted small', text: note }) : null),
        h('span', { class: 'leak-figure', text: `${minutesText(minutes)} · ${share}%` }),
        h('div', { class: 'meter' }, fill));
    }));
}

function levelTable(levels) {
  return h('div', {},
    h('p', { class: 'label', text: 'Level by level' }),
    h('div', { class: 'table-scroll' }, h('table', { class: 'table level-table' },
      h('thead', {}, h('tr', {}, ['Level', 'Played', 'Done', 'Your pace', 'Typical'].map((t) => h('th', { text: t })))),
      h('tbody', {}, levels.map((row) => h('tr', {},
        h('td', { text: String(row.level) }),
        h('td', { text: minutesText(row.minutes) }),
        h('td', { text: `${Math.round((row.share || 0) * 100)}%` }),
        h('td', { class: row.hours && row.hours < row.typical ? 'tone-good' : '', text: row.hours ? `${oneDecimal(row.hours)}h` : '–' }),
        h('td', { text: `${oneDecimal(row.typical)}h` })))))));
}

function shareRow(report, options) {
  const copyText = h('button', { class: 'btn btn-quiet btn-small', text: 'Copy text' });
  copyText.addEventListener('click', () => navigator.clipboard.writeText(report.share).then(() => { copyText.textContent = 'Copied'; }, () => {}));
  const copyImage = h('button', { class: 'btn btn-quiet btn-small', text: 'Copy image' });
  copyImage.addEventListener('click', () => copyWeekImage(report, options, copyImage));
  return h('div', { class: 'share-line' }, h('span', { text: report.share }), h('div', { class: 'actions' }, copyText, copyImage));
}

function weeklyCard(report, options = {}) {
  const card = h('div', { class: 'weekly' });
  const title = h('div', { class: 'card-head' }, h('h2', { text: 'Your week' }));
  if (!report) return add(card, [title, h('p', { class: 'muted', text: 'Loading your week…' })]);
  const week = report.week || {};
  add(card, [title, weekHead(report), dayBars(report.days || [])]);
  if (!report.enough) return card;
  add(card, [
    weekTiles(week),
    report.lastWeek ? lastWeekLine(report.lastWeek) : null,
    week.measured ? leakRows(week) : null,
    (report.levels || []).length ? levelTable(report.levels) : null,
    (report.tips || []).length ? [h('p', { class: 'label', text: 'Fixes for next week' }), h('ol', { class: 'week-tips' }, report.tips.map((t) => h('li', { text: t })))] : null,
    report.share ? shareRow(report, options) : null,
    h('p', { class: 'footnote', text: 'Typical pace is that of an unguided player: about 8 days of played time from level 1 to 60, adjusted for the experience each level needs.' }),
  ]);
  return card;
}

// ---- the shared picture ----

const CARD_FONT = "Manrope, Inter, system-ui, sans-serif";

// Greedy word wrap by measured width.
function wrapLines(ctx, text, width) {
  const lines = [];
  let line = '';
  for (const word of String(text).split(/\s+/).filter(Boolean)) {
    const next = line ? `${line} ${word}` : word;
    if (line && ctx.measureText(next).width > width) { lines.push(line); line = word; } else line = next;
  }
  if (line) lines.push(line);
  return lines;
}

// A 1200 x 630 picture to share, its background a diagonal gradient.
function shareCanvas(from, to) {
  const canvas = document.createElement('canvas');
  canvas.width = 1200;
  canvas.height = 630;
  const ctx = canvas.getContext('2d');
  const bg = ctx.createLinearGradient(0, 0, 1200, 630);
  bg.addColorStop(0, from);
  bg.addColorStop(1, to);
  ctx.fillStyle = bg;
  ctx.fillRect(0, 0, 1200, 630);
  return { canvas, ctx };
}

function drawWeekImage(report, options) {
  const { canvas, ctx } = shareCanvas('#10141c', '#1c2230');
  ctx.fillStyle = '#e8a823';
  ctx.fillRect(0, 0, 1200, 8);

  ctx.fillStyle = '#f2c14e';
  ctx.font = `bold 26px ${CARD_FONT}`;
  ctx.fillText(`WEEKLY REPORT CARD${options.name ? ` · ${String(options.name).toUpperCase()}` : ''}`, 64, 72);

  const [text, , , pct] = weekBadge(report);
  ctx.fillStyle = pct >= 3 ? '#5fd38d' : pct <= -3 ? '#ff7a7a' : '#ece9e2';
  ctx.font = `800 150px ${CARD_FONT}`;
  ctx.fillText(text, 56, 220);

  ctx.fillStyle = '#ece9e2';
  ctx.font = `bold 40px ${CARD_FONT}`;
  wrapLines(ctx, report.headline || '', 1050).slice(0, 2).forEach((line, i) => ctx.fillText(line, 64, 300 + i * 50));

  const w = report.week || {};
  const hpl = hoursPerLevel(w);
  const figures = [
    ['Played', minutesText(w.minutes)],
    ['Levels', oneDecimal(w.levels)],
    ['Hours per level', hpl ? `${oneDecimal(hpl)}h` : '–'],
    ['Time leaked', w.measured ? minutesText(w.lostMinutes) : '–'],
  ];
  figures.forEach(([label, value], i) => {
    ctx.fillStyle = '#98a0ae';
    ctx.font = `22px ${CARD_FONT}`;
    ctx.fillText(label, 64 + i * 270, 440);
    ctx.fillStyle = '#ece9e2';
    ctx.font = `46px ${CARD_FONT}`;
    ctx.fillText(value, 64 + i * 270, 492);
  });

  ctx.fillStyle = '#98a0ae';
  ctx.font = `22px ${CARD_FONT}`;
  ctx.fillText(`Measured by Wayloom · ${PRODUCT_SITE}`, 64, 584);
  return canvas;
}

// Copies the picture as a PNG; where the browser cannot, saves it instead.
async function copyWeekImage(report, options, button) {
  const canvas = drawWeekImage(report, options);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  try {
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]);
    button.textContent = 'Image copied';
  } catch {
    const link = h('a', { href: URL.createObjectURL(blob), download: `wayloom-week-${(report.week && report.week.to) || 'week'}.png` });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    button.textContent = 'Saved';
  }
}
