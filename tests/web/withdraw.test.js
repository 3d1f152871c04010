// Withdraw: amount and method, a confirmation step, the call, the answer;
// entries kept on every failure.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, until, TEST } = require('./harness');
const fx = require('./fixtures');

const browser = useBrowser();

async function openWithdraw(overrides) {
  const s = await openPage(browser(), fx.scenario(overrides));
  await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
  await s.page.click('#tab-withdraw');
  return s;
}

async function review(s, amount) {
  await s.page.fill('#withdraw-amount', amount);
  await s.page.click('#withdraw-review');
}

test('a withdrawal is confirmed, then sent with amount and method, and its answer shown', TEST, async () => {
  const s = await openWithdraw();
  try {
    assert.equal(await s.text('#withdraw-amount-hint'), 'Available: 1,222.05 VRN (12.5 pending)');
    await review(s, '100.5');
    assert.equal(await s.text('#withdraw-confirm-amount'), '100.5 VRN');
    assert.equal(await s.text('#withdraw-confirm-method'), 'Sandbox (test payout)');
    assert.equal(await s.page.locator('#withdraw-confirm-warning').isHidden(), true);
    assert.equal((await s.calls('withdraw')).length, 0, 'nothing happens before confirming');
    await s.page.click('#withdraw-submit');
    await until(s.page, () => !document.getElementById('withdraw-result').hidden);
    assert.deepEqual((await s.calls('withdraw'))[0].args, [{ amount: 100.5, method: 'sandbox' }]);
    const result = await s.text('#withdraw-result');
    assert.match(result, /Withdrawal requested/);
    assert.match(result, /Queued for payout/);
    assert.match(result, new RegExp('cd'.repeat(32)));
    await until(s.page, () => window.__mock.callsOf('state').length >= 2);
    await s.page.click('#withdraw-result >> text=New withdrawal');
    assert.equal(await s.page.inputValue('#withdraw-amount'), '');
    assert.deepEqual(s.problems, []);
  } finally {
    await s.close();
  }
});

test('more than the balance is warned about before confirming', TEST, async () => {
  const s = await openWithdraw();
  try {
    await review(s, '5000');
    assert.match(await s.text('#withdraw-confirm-warning'), /more than the 1,222.05 VRN available: your last known balance of 1,234.55 VRN less 12.5 VRN/);
    await s.page.click('#withdraw-back');
    assert.equal(await s.page.inputValue('#withdraw-amount'), '5000');
  } finally {
    await s.close();
  }
});

const FAILURES = [
  { step: { answer: { ok: false, error: 'insufficient balance' } },
    expect: [/Withdrawal refused/, /The server refused the withdrawal/, /insufficient balance/] },
  { step: { answer: { ok: false, error: 'server unreachable' } }, expect: [/Server unreachable/] },
  { step: { reject: 'nonce answer has no nonce' }, expect: [/Withdrawal not sent/, /nonce answer has no nonce/] },
];

test('withdraw failures are shown in plain words and keep the amount', TEST, async () => {
  for (const c of FAILURES) {
    const s = await openWithdraw({ withdraw: c.step });
    try {
      await review(s, '7.125');
      await s.page.click('#withdraw-submit');
      await until(s.page, () => !document.getElementById('withdraw-result').hidden);
      const result = await s.text('#withdraw-result');
      for (const re of c.expect) assert.match(result, re);
      assert.match(result, /Your entries are kept/);
      assert.equal(await s.page.inputValue('#withdraw-amount'), '7.125');
      assert.equal(await s.page.locator('#withdraw-form').isVisible(), true);
      assert.equal(await s.page.locator('#withdraw-submit').isEnabled(), true);
    } finally {
      await s.close();
    }
  }
});

test('an invalid amount never reaches withdraw', TEST, async () => {
  const s = await openWithdraw();
  try {
    await review(s, '0.000000000');
    assert.match(await s.text('#withdraw-error'), /at most 8 decimal places/);
    await review(s, '0.00000000');
    assert.match(await s.text('#withdraw-error'), /greater than zero/);
    assert.equal(await s.page.getAttribute('#withdraw-amount', 'aria-invalid'), 'true');
    assert.equal((await s.calls('withdraw')).length, 0);
  } finally {
    await s.close();
  }
});
