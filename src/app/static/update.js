'use strict';
// The self-update banner: a newer Wayloom Companion, how this copy gets it
// (it updates itself, or the package manager does), the install while it
// runs, and why the last one failed.

function updateBanner(upd) {
  if (!upd || !upd.version) return null;
  const working = upd.applying || !!ui.busy.update;
  const failed = ui.errors.update || upd.error;
  const about = [upd.notes, upd.addon ? `It carries the Wayloom addon ${upd.addon}.` : ''].filter(Boolean).join(' ');
  let line;
  if (upd.kind === 'package') {
    line = h('span', { class: 'muted', text: 'Update it with your package manager.' });
  } else if (working) {
    line = h('span', { class: 'muted', role: 'status', text: 'Downloading and checking it, then restarting. This page reconnects by itself.' });
  } else if (failed) {
    line = h('span', { class: 'field-error', role: 'alert', text: `${titleCase(failed)}.` });
  } else {
    line = h('span', { class: 'muted', text: 'The companion restarts by itself and this page reconnects.' });
  }
  return h('div', { class: 'banner update-banner', 'data-kind': upd.kind },
    h('div', { class: 'banner-text' },
      h('strong', { text: working ? `Updating to Wayloom Companion ${upd.version}…` : `Wayloom Companion ${upd.version} is available` }),
      about ? h('span', { class: 'muted', text: about }) : null,
      line),
    upd.kind === 'folder' ? h('button', {
      class: 'btn btn-primary', disabled: working,
      text: working ? 'Updating…' : failed ? 'Try again' : 'Update and restart',
      onclick: () => act('update', 'Updating…', () => post('/api/update', {})),
    }) : null);
}
