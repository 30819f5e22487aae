// The real program for one test: a temporary settings folder and game
// folder, a fake Anthropic API, the program started on a free port, and the
// helpers a test needs to play the game's side.
'use strict';
const { spawn } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { savedVariablesText, sampleSync } = require('./saved_variables');
const { startFakeAnthropic } = require('./fake_anthropic');

const BINARY = process.env.KV_COMPANION;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function writeFile(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

class Companion {
  // options: game (make a game folder), addon (installed addon version or
  // ''), files (more files in the game folder: relative path to text),
  // wowRoot (write it into the settings), env (extra variables), settings
  // (extra settings), binary (another program file to run).
  static async start(options = {}) {
    if (!BINARY) throw new Error('KV_COMPANION must name the korvel-companion binary');
    const c = new Companion();
    c.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kv-browser-'));
    c.wow = path.join(c.dir, 'wow');
    c.flavor = path.join(c.wow, '_classic_era_');
    c.settingsDir = path.join(c.dir, 'settings');
    // The fake first: it keeps its port, so the program's port cannot be the
    // same one (the fake's 401 would pass for another copy of the program).
    c.fake = await startFakeAnthropic();
    c.port = await freePort();
    c.token = crypto.randomBytes(24).toString('hex');
    if (options.game !== false) {
      fs.mkdirSync(path.join(c.flavor, 'WTF'), { recursive: true });
      if (options.addon !== '') writeFile(path.join(c.flavor, 'Interface/AddOns/Wayloom/Wayloom.toc'), `## Version: ${options.addon || '1.2.0'}\n`);
      for (const [file, text] of Object.entries(options.files || {})) writeFile(path.join(c.wow, file), text);
    }
    const settings = Object.assign({ port: c.port, token: c.token, wowRoot: options.game === false || options.wowRoot === '' ? '' : c.wow },
      options.settings || {});
    writeFile(path.join(c.settingsDir, 'settings.json'), JSON.stringify(settings, null, 2));
    const env = Object.assign({
      HOME: c.dir, XDG_DATA_HOME: path.join(c.dir, 'data'), XDG_CONFIG_HOME: path.join(c.dir, 'config'),
      PATH: '/usr/bin:/bin', TZ: 'UTC', ANTHROPIC_BASE_URL: c.fake.url,
      // Nothing a browser test starts may reach a real service.
      KV_LOOPBACK_ONLY: '1',
    }, options.env || {});
    c.output = '';
    c.process = spawn(options.binary || BINARY, ['-config', c.settingsDir, '-no-browser'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    c.process.stdout.on('data', (d) => { c.output += d; });
    c.process.stderr.on('data', (d) => { c.output += d; });
    c.exited = new Promise((resolve) => c.process.on('exit', resolve));
    await c.waitFor(async () => (await c.state()) !== null, 10000, 'the program to answer');
    return c;
  }

  get link() { return `http://127.0.0.1:${this.port}/?t=${this.token}`; }

  // The dashboard state, or null while the program does not answer.
  async state() {
    try {
      const res = await fetch(`http://127.0.0.1:${this.port}/api/state`, { headers: { Cookie: `korvel_companion=${this.token}` } });
      return res.ok ? await res.json() : null;
    } catch {
      return null;
    }
  }

  // Whether the program routes a POST to `route` (an unknown path answers
  // 405). The body is not JSON, so a known route refuses it and changes nothing.
  async serves(route) {
    const res = await fetch(`http://127.0.0.1:${this.port}${route}`, {
      method: 'POST', headers: { Cookie: `korvel_companion=${this.token}`, 'Content-Type': 'application/json' }, body: 'probe',
    });
    return res.status !== 405;
  }

  async waitFor(check, ms, what) {
    const end = Date.now() + ms;
    while (Date.now() < end) {
      if (await check()) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error(`timed out waiting for ${what}\n${this.output}`);
  }

  settingsFile() { return JSON.parse(fs.readFileSync(path.join(this.settingsDir, 'settings.json'), 'utf8')); }

  // A save of a character, written as the game writes it.
  save(sync) {
    const [name, realm] = sync.character.key.split('-');
    writeFile(path.join(this.flavor, 'WTF/Account/ACCOUNT', realm, name, 'SavedVariables/Wayloom.lua'), savedVariablesText(sync));
  }

  // Saves a sample character and waits until the program shows it.
  async sync(options = {}, extra = {}) {
    const sync = Object.assign(sampleSync(options), extra);
    this.save(sync);
    await this.waitFor(async () => {
      const s = await this.state();
      return s && s.characters.some((ch) => ch.key === sync.character.key && ch.snapshot && ch.snapshot.savedAt === sync.savedAt);
    }, 10000, `the save of ${sync.character.key}`);
    return sync;
  }

  // Appends lines to the game's chat log, each stamped with its Unix time
  // as the game writes it (local time, here UTC).
  chatLog(lines) {
    const file = path.join(this.flavor, 'Logs/WoWChatLog.txt');
    const text = lines.map(([unix, message]) => {
      const d = new Date(unix * 1000);
      const p2 = (n) => String(n).padStart(2, '0');
      return `${d.getUTCMonth() + 1}/${d.getUTCDate()} ${p2(d.getUTCHours())}:${p2(d.getUTCMinutes())}:${p2(d.getUTCSeconds())}.000  ${message}\n`;
    }).join('');
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.appendFileSync(file, text);
  }

  async stop() {
    if (this.process.exitCode === null) {
      this.process.kill('SIGTERM');
      await Promise.race([this.exited, new Promise((r) => setTimeout(r, 5000))]);
      if (this.process.exitCode === null) this.process.kill('SIGKILL');
    }
    await this.fake.close();
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

module.exports = { Companion, sampleSync };
