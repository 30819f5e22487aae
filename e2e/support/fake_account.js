// A fake of the maker's account service on 127.0.0.1: e-mail sign-in with a
// one-time code, the account record, logout, settings sync, the signed-in
// PCs and signing out the others, with the service's error bodies
// ({"error": {"message": ...}}, 401 for an unknown token). Tests set what it
// holds and read what it was asked.
'use strict';
const http = require('node:http');

const CODE = '123456';

async function startFakeAccount() {
  const fake = {
    url: '',
    requests: [],
    code: CODE,
    codes: new Map(),    // e-mail -> code
    tokens: new Map(),   // token -> device id
    devices: [],         // {id, name, seen}
    email: '',
    account: { usedCents: 40, capCents: 500, goldLeft: 4200, goldMonth: 5000, requests: 12, resetsAt: 1798761600, model: 'claude-haiku-5-5' },
    sync: { rev: 0, keepKeys: false },
    next: 1,
    // Signs a PC in directly (another PC of the account); returns its token.
    signIn(name, seen) {
      const id = `dev-${this.next}`;
      const token = `token-${this.next++}`;
      this.tokens.set(token, id);
      this.devices.push({ id, name, seen: seen || Math.floor(Date.now() / 1000) });
      return token;
    },
  };
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      const p = new URL(req.url, 'http://x').pathname;
      fake.requests.push({ method: req.method, path: p, headers: req.headers, body });
      let sent = {};
      try { sent = body ? JSON.parse(body) : {}; } catch { sent = null; }
      const json = (status, value) => {
        res.writeHead(status, { 'content-type': 'application/json' });
        res.end(JSON.stringify(value));
      };
      const fail = (status, message) => json(status, { error: { message } });
      if (sent === null) return fail(400, 'bad JSON');
      const auth = req.headers.authorization || '';
      const device = auth.startsWith('Bearer ') ? fake.tokens.get(auth.slice(7)) : undefined;
      const record = () => Object.assign({ email: fake.email }, fake.account, fake.sync.rev ? { syncRev: fake.sync.rev } : {});
      const route = `${req.method} ${p}`;
      if (route === 'POST /v1/coach/login') {
        if (!String(sent.email || '').includes('@')) return fail(400, "That e-mail address doesn't look right.");
        fake.codes.set(sent.email, fake.code);
        return json(200, { sent: true });
      }
      if (route === 'POST /v1/coach/verify') {
        const code = fake.codes.get(sent.email);
        if (!code) return fail(400, 'Ask for a new code first.');
        if (sent.code !== code) return fail(400, "That code isn't right. Check the e-mail and try again.");
        fake.codes.delete(sent.email);
        fake.email = sent.email;
        const token = fake.signIn(sent.device);
        return json(200, { token, account: record() });
      }
      if (!device) return fail(401, 'signed out');
      if (route === 'POST /v1/coach/logout') {
        for (const [t, id] of fake.tokens) if (id === device) fake.tokens.delete(t);
        fake.devices = fake.devices.filter((d) => d.id !== device);
        return json(200, { ok: true });
      }
      if (route === 'GET /v1/coach/account') return json(200, record());
      if (route === 'GET /v1/account/sync') return json(200, fake.sync);
      if (route === 'PUT /v1/account/sync') {
        fake.sync = Object.assign({}, sent, { rev: (fake.sync.rev || 0) + 1 });
        return json(200, { rev: fake.sync.rev });
      }
      if (route === 'GET /v1/account/devices') {
        return json(200, { devices: fake.devices.map((d) => Object.assign({}, d, d.id === device ? { this: true } : {})) });
      }
      if (route === 'POST /v1/account/devices/signout') {
        const before = fake.devices.length;
        for (const [t, id] of fake.tokens) if (id !== device) fake.tokens.delete(t);
        fake.devices = fake.devices.filter((d) => d.id === device);
        return json(200, { signedOut: before - fake.devices.length });
      }
      return fail(404, 'not found');
    });
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  fake.url = `http://127.0.0.1:${server.address().port}`;
  fake.close = () => new Promise((resolve) => {
    for (const s of sockets) s.destroy();
    server.close(() => resolve());
  });
  return fake;
}

module.exports = { startFakeAccount, CODE };
