// The self-update banner against a fake release host: the offer, an
// install in progress, a failed install and its retry, and a copy that its
// package manager updates.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { test, expect, open, screenshots } = require('../support/fixtures');
const { Companion } = require('../support/companion');
const { startFakeReleaseHost, versionedCopy } = require('../support/fake_release_host');

const RELEASE = { version: '1.3.0', notes: 'The route map shows flight paths.', addon: '2.4.0' };

async function startWith(host, env = {}) {
  const binary = versionedCopy('1.2.3');
  const companion = await Companion.start({
    binary,
    settings: { aiProvider: 'anthropic', autoAdvice: false },
    env: Object.assign({ ANTHROPIC_API_KEY: 'sk-ant-update-banner-0000', KV_TEST_RELEASE_HOST: host.url, KV_TEST_UPDATE_KEY: host.key }, env),
  });
  companion.binary = binary;
  await companion.sync();
  return companion;
}

async function stop(companion, host) {
  await companion.stop();
  await host.close();
  fs.rmSync(path.dirname(companion.binary), { recursive: true, force: true });
}

test('a copy in its own folder offers the update, shows it running, and says why it failed', async ({ page }, testInfo) => {
  // A checksum the download never matches.
  const host = await startFakeReleaseHost(Object.assign({ sha256: 'a'.repeat(64) }, RELEASE));
  const companion = await startWith(host);
  try {
    await open(page, companion);
    const banner = page.locator('#banner .update-banner');
    await expect(banner.locator('strong')).toHaveText('Wayloom Companion 1.3.0 is available');
    await expect(banner).toContainText('The route map shows flight paths. It carries the Wayloom addon 2.4.0.');
    const button = banner.getByRole('button');
    await expect(button).toHaveText('Update and restart');
    await screenshots(page, testInfo, 'update-offer', page.locator('body'));

    host.hold = true;
    await button.click();
    await expect(banner.locator('strong')).toHaveText('Updating to Wayloom Companion 1.3.0…');
    await expect(button).toBeDisabled();
    await expect(banner.getByRole('status')).toHaveText('Downloading and checking it, then restarting. This page reconnects by itself.');
    host.release();

    await expect(banner.getByRole('alert')).toHaveText("Update download doesn't match its checksum: not installed.");
    await expect(button).toHaveText('Try again');
    await expect(button).toBeEnabled();
    await screenshots(page, testInfo, 'update-error', page.locator('body'));
    // The running program stayed as it was.
    expect(fs.readFileSync(companion.binary).toString('latin1').endsWith('\nKV_TEST_VERSION=1.2.3\n')).toBe(true);
  } finally {
    await stop(companion, host);
  }
});

test('a copy the package manager installed names the update and leaves it to it', async ({ page }, testInfo) => {
  const host = await startFakeReleaseHost(RELEASE);
  const companion = await startWith(host, { KV_TEST_INSTALL_KIND: 'package' });
  try {
    await open(page, companion);
    const banner = page.locator('#banner .update-banner');
    await expect(banner.locator('strong')).toHaveText('Wayloom Companion 1.3.0 is available');
    await expect(banner).toContainText('Update it with your package manager.');
    await expect(banner.getByRole('button')).toHaveCount(0);
    await screenshots(page, testInfo, 'update-package', page.locator('body'));
  } finally {
    await stop(companion, host);
  }
});
