'use strict';
// Usage sharing on the page: the question asked once above the views and the
// "Usage sharing" group of Settings. Both post the answer to /api/share and
// link the exact report (GET /api/report) and the privacy page (the build's
// address, in the state's `share.privacy`).

const NEVER_SENT = 'Never sent: character, account, realm and guild names, chat, coach questions and answers, Auction House prices, API keys.';

// The answer sent but not yet seen in a state: the switch shows it, so a
// second press right after the first acts on what the player sees.
let shareWanted = null;
// The answers on their way, sent one after another in the order pressed:
// sent side by side, an earlier "on" could be saved after a later "off" and
// stay on while the switch shows off.
let shareSending = Promise.resolve();

function answerShare(on) {
  shareWanted = on;
  shareSending = shareSending.then(() => sendShare(on));
  return shareSending;
}

async function sendShare(on) {
  await act('share', 'Saving…', () => post('/api/share', { share: on }));
  if (ui.errors.share) {
    shareWanted = null;
    renderForPlayer();
  }
}

function shownOn(share) {
  if (shareWanted === !!share.on) shareWanted = null;
  return shareWanted === null ? !!share.on : shareWanted;
}

function shareLinks(share) {
  return h('p', { class: 'share-links' },
    h('a', { href: '/api/report', target: '_blank', rel: 'noopener', text: 'See exactly what is sent' }),
    share.privacy ? [' · ', h('a', { href: share.privacy, target: '_blank', rel: 'noopener', text: 'Privacy' })] : null);
}

function fieldList(share) {
  return h('ul', { class: 'field-list' }, (share.fields || []).map((f) => h('li', { text: f })));
}

function renderShareAsk() {
  const share = state.share;
  const show = !!(share && share.ask && state.wow && state.wow.found);
  patch($('share-ask'), [show, share, ui.busy.share, ui.errors.share], () => {
    if (!show) return null;
    const busy = !!ui.busy.share;
    return h('section', { class: 'card share-card', 'aria-labelledby': 'share-ask-title' },
      h('h2', { id: 'share-ask-title', text: share.again ? 'Sharing changed: is this still fine?' : 'Help make Wayloom better?' }),
      h('p', { text: share.again
        ? 'Usage sharing now sends a slightly different list. It stays off until you agree again.'
        : 'Wayloom can send an anonymous usage report every few hours: these fields and nothing else.' }),
      fieldList(share),
      h('p', { class: 'muted small', text: NEVER_SENT }),
      shareLinks(share),
      h('div', { class: 'actions' },
        h('button', { class: 'btn btn-primary', text: 'Yes, share', disabled: busy, onclick: () => answerShare(true) }),
        h('button', { class: 'btn btn-quiet', text: 'No thanks', disabled: busy, onclick: () => answerShare(false) })),
      errorLine('share'));
  });
}

// The Settings group; `sentAt` is RFC 3339 text.
function sharingSettings() {
  const share = state.share;
  const sent = share.sentAt ? Date.parse(share.sentAt) / 1000 : NaN;
  return [
    toggle('share', 'Share anonymous usage', shownOn(share), answerShare,
      share.available === false ? "This version can't send yet." : ''),
    h('p', { class: 'muted small', text: 'When on, an anonymous report of these goes out every few hours, and only when something changed:' }),
    fieldList(share),
    h('p', { class: 'muted small', text: NEVER_SENT }),
    shareLinks(share),
    share.install ? h('p', { class: 'muted small' }, 'Install ID: ', h('code', { class: 'private', text: share.install })) : null,
    isFinite(sent) ? h('p', { class: 'muted small', text: `Last sent ${ago(sent)}` }) : null,
    share.error && share.on ? h('p', { class: 'field-error', text: `${share.error} It tries again later.` }) : null,
  ];
}
