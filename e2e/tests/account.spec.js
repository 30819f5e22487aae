// The Wayloom account against a fake of the account service: signing in
// with an e-mailed code from Settings and from the first-run screen, the
// hosted coach becoming ready, keeping keys, signing out the other PCs and
// this one, and typing that survives live updates.
'use strict';
const base = require('@playwright/test');
const { open, screenshots } = require('../support/fixtures');
const { Companion } = require('../support/companion');
const { startFakeAccount, CODE } = require('../support/fake_account');
const { twoNewSaves } = require('../support/new_save');

const expect = base.expect;

const test = base.test.extend({
  account: async ({}, use) => {
    const fake = await startFakeAccount();
    try { await use(fake); } finally { await fake.close(); }
  },
  companion: async ({ account }, use) => {
    const c = await Companion.start({ env: { KV_COACH_SERVER: account.url } });
    try { await use(c); } finally { await c.stop(); }
  },
});

const panel = (page) => page.locator('#settings-view .account');
// The Settings group around the panel, heading included, for pictures.
const group = (page) => page.locator('#settings-view .settings-group').first();

async function openSettings(page, companion) {
  await open(page, companion);
  await page.getByRole('button', { name: 'Set up later' }).click();
  await page.locator('.sidebar [data-tab="settings"]').click();
  await expect(panel(page)).toBeVisible();
}

test('signs in with a code from Settings, then signs out', async ({ page, companion, account }, testInfo) => {
  account.signIn('Laptop', Math.floor(Date.now() / 1000) - 3 * 86400);
  await companion.sync();
  await openSettings(page, companion);
  await expect(page.locator('#status')).toContainText('Coach not connected');
  await expect(panel(page)).toHaveAttribute('data-step', 'email');
  await screenshots(page, testInfo, 'account-signed-out', group(page));

  // An address the service refuses: its sentence under the field, the text kept.
  const email = panel(page).getByLabel('E-mail address');
  await email.fill('thrall');
  await panel(page).getByRole('button', { name: 'Send code' }).click();
  await expect(panel(page).locator('.field-error')).toHaveText("That e-mail address doesn't look right.");
  await expect(email).toHaveValue('thrall');

  await email.fill(' Thrall@Example.com ');
  await email.press('Enter');
  await expect(panel(page)).toContainText('Code sent to thrall@example.com');
  const code = panel(page).getByLabel('Sign-in code');
  await code.fill('000000');
  await panel(page).getByRole('button', { name: 'Sign in' }).click();
  await expect(panel(page).locator('.field-error')).toHaveText("That code isn't right. Check the e-mail and try again.");
  await expect(code).toHaveValue('000000');
  await screenshots(page, testInfo, 'account-code-sent', group(page));

  await code.fill(CODE);
  await code.press('Enter');
  await expect(panel(page)).toHaveAttribute('data-step', 'signed-in');
  await expect(panel(page).locator('.account-who')).toContainText('thrall@example.com');
  await expect(panel(page).locator('.account-credits')).toContainText('4,200 of 5,000 credits left this month');
  await expect(panel(page)).toContainText("Your characters' plans go to the Wayloom phone page.");
  await expect(panel(page).locator('.device-list li')).toHaveCount(2);
  await expect(panel(page).locator('.device-list li').nth(1)).toContainText('this PC');
  await expect(panel(page).locator('.device-list li').nth(0)).toContainText('Laptop');
  await expect(page.locator('#status')).not.toContainText('Coach not connected');
  expect(companion.settingsFile().aiProvider).toBe('coach');
  // The account held nothing yet: this PC's settings went there.
  expect(account.sync.rev).toBe(1);

  await panel(page).getByText('Keep my API keys in my account').click();
  await expect.poll(() => account.sync.keepKeys).toBe(true);
  await expect(panel(page).locator('input[role=switch]')).toBeChecked();
  await screenshots(page, testInfo, 'account-signed-in', group(page));

  await panel(page).getByRole('button', { name: 'Sign out other PCs' }).click();
  await expect(panel(page).locator('.device-list li')).toHaveCount(1);
  await expect(page.locator('#activity-list')).toContainText('Signed out 1 other PC(s) from your Wayloom account');

  await panel(page).getByRole('button', { name: 'Sign out', exact: true }).click();
  await expect(panel(page)).toHaveAttribute('data-step', 'email');
  await expect(page.locator('#status')).toContainText('Coach not connected');
  expect(companion.settingsFile().coachToken).toBeUndefined();
});

test('the first-run screen signs in to the hosted coach', async ({ page, companion }, testInfo) => {
  await open(page, companion);
  const welcome = page.locator('#welcome');
  await expect(welcome.getByText('Step 3 of 4')).toBeVisible();
  await welcome.getByRole('button', { name: /Wayloom Coach/ }).click();
  const email = welcome.getByLabel('E-mail address');
  await email.fill('thrall@example.com');
  await email.press('Enter');
  await expect(welcome).toContainText('Code sent to thrall@example.com');
  await screenshots(page, testInfo, 'first-run-account');
  const code = welcome.getByLabel('Sign-in code');
  await code.fill(CODE);
  await code.press('Enter');
  await expect(welcome.getByText('Step 4 of 4')).toBeVisible();
  await expect(welcome.locator('.tick')).toHaveText(['World of Warcraft found', 'Wayloom addon installed', 'Coach connected']);
});

test('typing in the sign-in form survives live updates', async ({ page, companion }) => {
  await companion.sync();
  await openSettings(page, companion);
  const email = panel(page).getByLabel('E-mail address');
  await email.pressSequentially('thrall@');
  await twoNewSaves(page, companion, 2);
  await email.pressSequentially('example.com');
  await expect(email).toBeFocused();
  await expect(email).toHaveValue('thrall@example.com');
});
