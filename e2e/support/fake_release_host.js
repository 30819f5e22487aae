// A fake of the maker's release host on 127.0.0.1: the release manifest
// signed with an Ed25519 key made for the test, its signature, and the
// download, which can be held back while a test looks at the install.
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

// The update tests' program (built beside the companion), copied into a
// folder of its own so that it counts as a copy that updates itself, and
// made to report `version`.
function versionedCopy(version) {
  const built = process.env.KV_COMPANION_VERSIONED ||
    path.join(path.dirname(process.env.KV_COMPANION), 'korvel-companion-versioned');
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'kv-program-')), 'korvel-companion');
  fs.copyFileSync(built, file);
  fs.appendFileSync(file, `\nKV_TEST_VERSION=${version}\n`);
  fs.chmodSync(file, 0o755);
  return file;
}

// release: { version, notes, addon, download (bytes), sha256 (else the
// download's) }.
async function startFakeReleaseHost(release) {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const key = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url').toString('base64');
  const download = release.download || Buffer.from('not a program');
  let holding = null;
  const server = http.createServer((req, res) => {
    const manifest = JSON.stringify({
      version: release.version, notes: release.notes, addon: release.addon,
      files: { 'linux-amd64': {
        url: `http://127.0.0.1:${server.address().port}/download/korvel-companion`,
        sha256: release.sha256 || crypto.createHash('sha256').update(download).digest('hex'),
        size: download.length,
      } },
    });
    if (req.url === '/releases/latest.json') return res.end(manifest);
    if (req.url === '/releases/latest.json.sig') return res.end(crypto.sign(null, Buffer.from(manifest), privateKey).toString('base64'));
    if (req.url === '/download/korvel-companion') {
      if (host.hold) { holding = () => res.end(download); return undefined; }
      return res.end(download);
    }
    res.statusCode = 404;
    return res.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const host = {
    url: `http://127.0.0.1:${server.address().port}`,
    key,
    hold: false,
    // Lets a held download go.
    release() { host.hold = false; if (holding) holding(); holding = null; },
    close() { host.release(); return new Promise((resolve) => server.close(resolve)); },
  };
  return host;
}

module.exports = { startFakeReleaseHost, versionedCopy };
