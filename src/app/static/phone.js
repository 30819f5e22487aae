'use strict';
// The phone view: Settings' phone group (the switch for the Wayloom phone
// page with when it last sent or why it couldn't; home-network access with
// its switch, the QR code and the address it opens, and "Forget my
// phones"), and the page as a phone on the home network sees it, without
// the PC's own controls. Uses the shell's builders and calls (h, toggle,
// act, post, saveSetting, ago, errorLine).

// A phone signed in with the phone token can't change keys, sign-ins,
// installs or updates: those controls are absent there (phone.css).
function renderPhoneMode() {
  document.documentElement.classList.toggle('on-phone', !!state.onPhone);
}

function phonePageRow() {
  const page = state.phoneApp;
  if (!page) return null;
  let note = 'Not sent yet. Your characters go there while you are signed in to your Wayloom account.';
  if (page.error) note = `Couldn't send: ${page.error}. It tries again in a few minutes.`;
  else if (page.sentAt) note = `Last sent ${ago(page.sentAt)}.`;
  if (!page.on) note = 'Off. Your characters are not on the phone page.';
  return h('div', { class: 'phone-part' },
    toggle('phoneOff', 'Send my plan to the Wayloom phone page', page.on,
      (on) => act('phoneOff', 'Saving…', () => saveSetting('phoneOff', !on)), note),
    page.url ? h('p', { class: 'muted small' }, h('a', { href: page.url, target: '_blank', rel: 'noopener', text: 'Open the phone page' })) : null);
}

function forgetPhones() {
  const sure = confirm('Forget every phone? Each phone that scanned the code is signed out and has to scan the new code to get back in.');
  if (!sure) return;
  act('phone-forget', 'Forgetting…', () => post('/api/phone/forget', {}));
}

function homeNetworkRows() {
  if (state.onPhone) {
    return h('div', { class: 'phone-part' },
      h('p', { class: 'muted', text: 'You are on your phone. Home-network access, keys and sign-ins are changed on your PC.' }));
  }
  const s = state.settings;
  const out = [toggle('lan', 'Use on my phone (same Wi-Fi)', s.lan,
    // Switching off takes effect at once; switching on may need a restart,
    // which the notice below says when it does.
    (on) => act('lan', 'Saving…', () => saveSetting('lan', on)), s.lan ? '' : 'Takes effect after Wayloom Companion restarts.')];
  if (!s.lan) return h('div', { class: 'phone-part' }, out);
  const view = state.phone;
  if (!view) {
    out.push(h('p', { class: 'notice', text: 'No home-network address found. Connect this PC to your Wi-Fi or network, and the code appears here.' }));
  } else if (!view.active) {
    out.push(h('p', { class: 'notice', text: 'Restart Wayloom Companion to open it to your phone.' }));
  } else {
    // The link's own text changes with a new phone token, and so does the picture.
    out.push(h('div', { class: 'phone-link' },
      h('img', { class: 'qr private', src: `/api/qr.png?v=${encodeURIComponent(view.url.slice(-8))}`, alt: 'QR code that opens Wayloom Companion on your phone', width: 180, height: 180 }),
      h('div', { class: 'phone-link-text' },
        h('p', { text: 'Scan the code with your phone\'s camera. It opens' }),
        h('p', {}, h('code', { class: 'private phone-address', text: view.url.replace(/\/\?t=.*$/, '') })),
        h('p', { class: 'muted small', text: 'and signs the phone in. A phone on your home network sees your characters and plans, but can\'t see or change API keys, sign-ins or this setting.' }))));
  }
  out.push(h('div', { class: 'phone-actions' },
    h('button', { class: 'btn btn-quiet', id: 'phone-forget', text: ui.busy['phone-forget'] || 'Forget my phones', disabled: !!ui.busy['phone-forget'], onclick: forgetPhones }),
    h('p', { class: 'muted small', text: 'Signs every phone out. Each one scans the new code to come back.' }),
    errorLine('phone-forget')));
  return h('div', { class: 'phone-part' }, out);
}

function phoneSettings() {
  return [phonePageRow(), homeNetworkRows()];
}
