'use strict';
// The Wayloom account: signing in with an e-mailed code, then the account's
// credits, keeping API keys in the account, the signed-in PCs and signing
// out. Shown in Settings and, when the hosted coach is picked, on the
// first-run screen; each place passes its own prefix for the controls' ids.

const accountUi = { otherEmail: false };  // the player chose to type another address

function accountPanel(prefix) {
  const coach = (state.ai && state.ai.coach) || {};
  if (coach.signedIn) return signedInPanel(prefix, coach);
  if (coach.codeSentTo && !accountUi.otherEmail) return codeStep(prefix, coach);
  return emailStep(prefix, coach);
}

function emailStep(prefix, coach) {
  return h('div', { class: 'account', 'data-step': 'email' },
    h('p', { text: 'Sign in with your e-mail to use Wayloom Coach and keep your AI settings the same on every PC. No password: we send you a code.' }),
    coach.error ? h('p', { class: 'field-error', role: 'alert', text: coach.error }) : null,
    submitField(`${prefix}-email`, {
      label: 'E-mail address', type: 'email', placeholder: 'you@example.com', autocomplete: 'email',
      button: 'Send code', busy: 'Sending…',
      onsubmit: async (email) => {
        if (!email) throw new Error('type your e-mail address first');
        await post('/api/coach/login', { email });
        accountUi.otherEmail = false;
      },
    }));
}

function codeStep(prefix, coach) {
  const resend = `${prefix}-resend`;
  return h('div', { class: 'account', 'data-step': 'code' },
    h('p', {}, 'Code sent to ', h('strong', { class: 'private', text: coach.codeSentTo }),
      '. It can take a minute; look in your spam folder too.'),
    submitField(`${prefix}-code`, {
      label: 'Sign-in code', type: 'text', placeholder: 'Code from the e-mail', autocomplete: 'one-time-code',
      inputmode: 'numeric', button: 'Sign in', busy: 'Signing in…',
      onsubmit: async (code) => {
        if (!code) throw new Error('type the code from the e-mail first');
        await post('/api/coach/verify', { code });
      },
    }),
    h('div', { class: 'account-links' },
      h('button', {
        class: 'btn btn-quiet btn-small', id: resend, disabled: !!ui.busy[resend], text: ui.busy[resend] || 'Send a new code',
        onclick: () => act(resend, 'Sending…', () => post('/api/coach/login', { email: coach.codeSentTo })),
      }),
      h('button', {
        class: 'btn btn-quiet btn-small', text: 'Use another e-mail',
        onclick: () => { accountUi.otherEmail = true; renderForPlayer(); },
      })),
    errorLine(resend));
}

// "4,200 of 5,000 credits left this month".
function creditsLine(account) {
  const n = (x) => Number(x || 0).toLocaleString('en-US');
  return `${n(account.goldLeft)} of ${n(account.goldMonth)} credits left this month`;
}

function resetsText(unix) {
  return new Date(unix * 1000).toLocaleDateString(undefined, { day: 'numeric', month: 'long' });
}

function signedInPanel(prefix, coach) {
  const account = coach.account;
  const keep = `${prefix}-keepkeys`;
  const others = `${prefix}-signout-others`;
  const out = `${prefix}-logout`;
  const devices = coach.devices || [];
  return h('div', { class: 'account', 'data-step': 'signed-in' },
    h('p', { class: 'account-who' }, h('span', { class: 'badge ok', text: 'Signed in' }), ' ',
      h('strong', { class: 'private', text: coach.email || '' })),
    account ? h('div', { class: 'account-credits' },
      h('strong', { text: creditsLine(account) }),
      account.resetsAt ? h('span', { class: 'muted', text: `Refills on ${resetsText(account.resetsAt)}` }) : null) : null,
    account && account.goldLeft <= 0 ? h('p', { class: 'notice warn', text: 'No credits left this month. Wayloom Coach answers again when they refill, or add your own AI key below.' }) : null,
    coach.error ? h('p', { class: 'field-error', role: 'alert', text: coach.error }) : null,
    state.settings.phoneOff ? null
      : h('p', { class: 'muted small', text: "Your characters' plans go to the Wayloom phone page. You can turn this off in Settings." }),
    toggle(keep, 'Keep my API keys in my account', !!coach.keepKeys,
      (on) => act(keep, 'Saving…', () => post('/api/account/keepkeys', { keep: on })),
      'On: the API keys saved on this PC travel, sealed, to every PC you sign in on. Off: they stay on this PC only and are removed from your account.'),
    devices.length ? h('div', { class: 'devices' },
      h('p', { class: 'label', text: 'Signed-in PCs' }),
      h('ul', { class: 'device-list' }, devices.map((d) => h('li', {},
        h('span', { class: 'device-name private', text: d.name || 'A PC' }),
        d.this ? h('span', { class: 'pill', text: 'this PC' }) : null,
        d.seen ? h('span', { class: 'muted small', text: `used ${ago(d.seen)}` }) : null)))) : null,
    h('div', { class: 'account-actions' },
      devices.length > 1 ? h('button', {
        class: 'btn', id: others, disabled: !!ui.busy[others], text: ui.busy[others] || 'Sign out other PCs',
        onclick: () => act(others, 'Signing out…', () => post('/api/account/signout-others', {})),
      }) : null,
      h('button', {
        class: 'btn btn-quiet', id: out, disabled: !!ui.busy[out], text: ui.busy[out] || 'Sign out',
        onclick: () => act(out, 'Signing out…', () => post('/api/coach/logout', {})),
      })),
    errorLine(others), errorLine(out));
}
