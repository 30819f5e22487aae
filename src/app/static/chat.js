'use strict';
// The coach chat: starter questions, one streamed answer at a time, "Show in
// game" under a finished answer, and its place beside the view on wide
// windows or as the Coach view. The question and the answer go in as text.

const STARTERS = ['Where should I level next?', 'Is this weapon better than mine?', 'Best gold farm for me right now?', 'Which quests should I drop?'];
const CHAT_LOST = 'The connection to Wayloom Companion was lost before the answer ended. Ask again.';
// The program takes a question of up to 4000 bytes of UTF-8: a letter of
// another alphabet takes two or three of them, an emoji four.
const QUESTION_BYTES = 4000;
let chatBusy = false;

function chatStarters() {
  $('chat-log').replaceChildren(h('div', { class: 'starters' },
    h('p', { class: 'muted', text: 'Ask about your route, gear or gold. The coach knows your last save.' }),
    STARTERS.map((q) => h('button', { class: 'starter', text: q, onclick: () => { $('chat-input').value = q; questionCheck(); $('chat-input').focus(); } }))));
}

// Bytes of one character in UTF-8.
function utf8Bytes(char) {
  const code = char.codePointAt(0);
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// How many characters, counted from the end, must go for the question to fit.
function charactersOver(question) {
  const chars = Array.from(question);
  let bytes = chars.reduce((sum, c) => sum + utf8Bytes(c), 0), cut = 0;
  while (bytes > QUESTION_BYTES) bytes -= utf8Bytes(chars[chars.length - 1 - cut++]);
  return cut;
}

// Says under the input when the question is too long for the program; true
// when it fits.
function questionCheck() {
  const over = charactersOver($('chat-input').value.trim());
  const note = $('chat-note');
  note.hidden = !over;
  note.textContent = over ? `This question is too long for the coach: shorten it by about ${over.toLocaleString('en-US')} characters, then ask again.` : '';
  return !over;
}

async function sendChat() {
  const input = $('chat-input');
  const question = input.value.trim();
  if (!question || chatBusy || !questionCheck()) return;
  const log = $('chat-log');
  if (log.querySelector('.starters')) log.replaceChildren();
  log.append(h('div', { class: 'msg me', text: question }));
  const ch = current();
  if (!ch) {
    log.append(h('div', { class: 'msg coach', text: 'Sync from the game first (Ask AI, then Reload now) so I know your character.' }));
    return;
  }
  input.value = '';
  chatBusy = true;
  const bubble = h('div', { class: 'msg coach' });
  const body = h('div', { class: 'msg-body' });
  bubble.append(body);
  log.append(bubble);
  let answer = '', failed = '', finished = false;
  try {
    const res = await fetch('/api/chat', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ key: ch.key, message: question }) });
    if (!res.ok) {
      let msg = res.statusText;
      try { msg = (await res.json()).error || msg; } catch { /* not JSON */ }
      throw new Error(msg);
    }
    const reader = res.body.getReader();
    const decoder = new TextDecoder();
    let buffer = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      buffer += decoder.decode(value, { stream: true });
      let cut;
      while ((cut = buffer.indexOf('\n\n')) >= 0) {
        const block = buffer.slice(0, cut);
        buffer = buffer.slice(cut + 2);
        if (!block.startsWith('data: ')) continue;
        let ev;
        try { ev = JSON.parse(block.slice(6)); } catch { continue; }
        if (ev.type === 'text') { answer += ev.text; body.textContent = answer; }
        else if (ev.type === 'error') { failed = ev.error; break; }
        else if (ev.type === 'done') finished = true;
      }
      if (failed) break;
      log.scrollTop = log.scrollHeight;
    }
    // A stream that ends without its last event lost the program midway.
    if (!failed && !finished) failed = CHAT_LOST;
  } catch (err) {
    // fetch and the stream reader fail with a TypeError when the connection goes.
    failed = err instanceof TypeError ? CHAT_LOST : err.message;
  }
  chatBusy = false;
  if (failed) {
    bubble.append(h('p', { class: 'field-error', text: failed }));
    return;
  }
  const pin = h('button', { class: 'btn btn-quiet btn-small', text: 'Show in game' });
  pin.addEventListener('click', async () => {
    pin.disabled = true;
    try {
      await post('/api/pin', { key: ch.key, question, answer });
      pin.textContent = 'Sent: /reload in game to see it';
    } catch (err) {
      pin.disabled = false;
      bubble.append(h('p', { class: 'field-error', text: err.message }));
    }
  });
  bubble.append(pin);
}

// The chat sits beside every view but Settings and Coach on wide windows,
// and is the Coach view otherwise.
function placeChat() {
  const tab = document.body.dataset.tab;
  const docked = window.innerWidth >= 1240 && tab !== 'settings' && tab !== 'coach';
  const home = docked ? $('chat-dock') : $('coach-home');
  if ($('chat').parentElement !== home) home.append($('chat'));
  $('chat-dock').hidden = !docked;
  document.body.classList.toggle('chat-docked', docked);
  return docked;
}

function focusChat() {
  if (!placeChat()) call('showTab', 'coach');
  $('chat-input').focus();
}

function wireChat() {
  chatStarters();
  window.addEventListener('resize', placeChat);
  document.addEventListener('keydown', (e) => {
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'k') { e.preventDefault(); focusChat(); }
  });
  $('chat-form').addEventListener('submit', (e) => { e.preventDefault(); sendChat(); });
  $('chat-input').addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.shiftKey) { e.preventDefault(); sendChat(); }
  });
  // The note follows the typing once it shows, so it goes as soon as the question fits.
  $('chat-input').addEventListener('input', () => { if (!$('chat-note').hidden) questionCheck(); });
  $('chat-reset').addEventListener('click', async () => {
    const ch = current();
    if (ch) { try { await post('/api/chat/reset', { key: ch.key }); } catch { /* a fresh page forgets too */ } }
    chatStarters();
  });
}

document.addEventListener('DOMContentLoaded', wireChat);
