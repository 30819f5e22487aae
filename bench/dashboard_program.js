// The program and the browser for the dashboard benchmarks: the program
// started on a game folder with a fresh settings folder, waited for until it
// lists the characters, and Debian's chromium launched headless.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawn } = require('node:child_process');
const { chromium } = require(path.join(__dirname, '../e2e/node_modules/@playwright/test'));

// Starts BINARY with its settings in HOME and the game in WOW; resolves once
// `count` characters have a save. Returns the link, and stop().
async function startProgram(binary, home, wow, count) {
  const port = 20000 + Math.floor(Math.random() * 20000);
  const token = crypto.randomBytes(24).toString('hex');
  fs.mkdirSync(path.join(home, 'settings'));
  fs.writeFileSync(path.join(home, 'settings/settings.json'), JSON.stringify({ port, token, wowRoot: wow, aiProvider: 'anthropic', autoAdvice: false }));
  const program = spawn(binary, ['-config', path.join(home, 'settings'), '-no-browser'], {
    env: { HOME: home, XDG_DATA_HOME: path.join(home, 'data'), PATH: '/usr/bin:/bin', TZ: 'UTC', ANTHROPIC_API_KEY: 'sk-ant-bench-000000000000' },
    stdio: 'ignore',
  });
  const cookie = { Cookie: `korvel_companion=${token}` };
  for (let i = 0; ; i++) {
    try {
      const s = await (await fetch(`http://127.0.0.1:${port}/api/state`, { headers: cookie })).json();
      if (s.characters.filter((c) => c.snapshot).length === count) break;
    } catch { /* not up yet */ }
    if (i > 400) throw new Error('the program did not list the characters');
    await new Promise((r) => setTimeout(r, 50));
  }
  return { link: `http://127.0.0.1:${port}/?t=${token}`, stop: () => program.kill('SIGTERM') };
}

function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

module.exports = { startProgram, launchBrowser };
