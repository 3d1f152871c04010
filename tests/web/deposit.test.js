// Deposit: start, open the checkout through open_url, follow the status with
// a growing interval until paid or cancelled, cancel, refresh the balance.
// The page's clock is fake here, so waits are stepped, not slept.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, until, TEST } = require('./harness');
const fx = require('./fixtures');

const browser = useBrowser();

const PENDING = { answer: { ok: true, session_id: 'sess-1', status: 'pending', amount: 25.0 } };
const PAID = { answer: { ok: true, session_id: 'sess-1', status: 'paid', amount: 25.0, txid: '0f'.repeat(32) } };
const CANCELLED = { answer: { ok: true, session_id: 'sess-1', status: 'cancelled', amount: 25.0 } };

async function openDeposit(overrides) {
  const s = await openPage(browser(), fx.scenario(overrides), { clock: true });
  await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
  await s.page.click('#tab-deposit');
  return s;
}

async function start(s, amount) {
  await s.page.fill('#deposit-amount', amount);
  await s.page.click('#deposit-start');
  await until(s.page, () => window.__mock.callsOf('deposit_start').length === 1);
}

// Advances the fake clock and lets the answers that fell due settle.
async function advance(s, ms) {
  await s.page.clock.runFor(ms);
  await s.page.evaluate(() => Promise.resolve());
}

test('a deposit opens its checkout, waits with a growing interval, and refreshes the balance when paid', TEST,
  async () => {
    const s = await openDeposit({ deposit_status: [PENDING, PENDING, PENDING, PAID] });
    try {
      await start(s, '25');
      assert.deepEqual((await s.calls('deposit_start'))[0].args, [{ amount: 25, method: 'sandbox' }]);
      await until(s.page, () => window.__mock.callsOf('open_url').length === 1);
      assert.deepEqual((await s.calls('open_url'))[0].args, [{ url: `${fx.SERVER}/sandbox/checkout/sess-1` }]);
      assert.equal(await s.page.locator('#deposit-form').isHidden(), true);
      assert.equal(await s.text('#deposit-session-title'), 'Deposit of 25 VRN');
      assert.equal(await s.text('#deposit-status'), 'Waiting for payment');
      assert.match(await s.text('#deposit-detail'), /127\.0\.0\.1:8765/);

      // Status checks at 2 s, then 3 s later, then 5 s later: each wait longer.
      const checks = async () => (await s.calls('deposit_status')).length;
      await advance(s, 1900);
      assert.equal(await checks(), 0);
      await advance(s, 200);
      assert.equal(await checks(), 1);
      assert.deepEqual((await s.calls('deposit_status'))[0].args, [{ session_id: 'sess-1' }]);
      await advance(s, 2800);
      assert.equal(await checks(), 1);
      await advance(s, 300);
      assert.equal(await checks(), 2);
      await advance(s, 4700);
      assert.equal(await checks(), 2);
      await advance(s, 200);
      assert.equal(await checks(), 3);

      const stateCalls = (await s.calls('state')).length;
      await advance(s, 8000);
      assert.equal(await checks(), 4);
      await until(s.page, () => document.getElementById('deposit-status').textContent === 'Payment received');
      assert.match(await s.text('#deposit-txid'), /0f0f0f/);
      assert.ok((await s.calls('state')).length > stateCalls, 'the balance is read again once paid');

      // Paid is final: no more checks.
      await advance(s, 60000);
      assert.equal(await checks(), 4);
      assert.equal(await s.page.locator('#deposit-cancel').isHidden(), true);
      await s.page.click('#deposit-new');
      assert.equal(await s.page.locator('#deposit-form').isVisible(), true);
      assert.deepEqual(s.problems, []);
      assert.deepEqual(s.foreignRequests(), []);
    } finally {
      await s.close();
    }
  });

test('the interval stops growing at 30 seconds', TEST, async () => {
  const s = await openDeposit({ deposit_status: PENDING });
  try {
    await start(s, '1');
    // 2 + 3 + 5 + 8 + 13 + 20 = 51 s for six checks, then one every 30 s.
    await advance(s, 51000);
    assert.equal((await s.calls('deposit_status')).length, 6);
    await advance(s, 30000);
    assert.equal((await s.calls('deposit_status')).length, 7);
    await advance(s, 30000);
    assert.equal((await s.calls('deposit_status')).length, 8);
  } finally {
    await s.close();
  }
});

test('Cancel deposit calls deposit_cancel and stops following it', TEST, async () => {
  const s = await openDeposit({ deposit_status: PENDING, deposit_cancel: CANCELLED });
  try {
    await start(s, '10');
    await s.page.click('#deposit-cancel');
    await until(s.page, () => document.getElementById('deposit-status').textContent === 'Deposit cancelled');
    assert.deepEqual((await s.calls('deposit_cancel'))[0].args, [{ session_id: 'sess-1' }]);
    await advance(s, 120000);
    assert.equal((await s.calls('deposit_status')).length, 0);
    assert.equal(await s.page.locator('#deposit-new').isVisible(), true);
  } finally {
    await s.close();
  }
});

test('a refused cancel leaves the deposit waiting and says why', TEST, async () => {
  const s = await openDeposit({
    deposit_status: PENDING,
    deposit_cancel: [{ answer: { ok: false, error: 'cannot cancel a paid session' } }, { reject: 'gone' }],
  });
  try {
    await start(s, '10');
    await s.page.click('#deposit-cancel');
    await until(s.page, () => /not cancelled/.test(document.getElementById('deposit-check-note').textContent));
    assert.match(await s.text('#deposit-check-note'), /cannot cancel a paid session/);
    assert.equal(await s.text('#deposit-status'), 'Waiting for payment');
    assert.equal(await s.page.locator('#deposit-cancel').isEnabled(), true);
    await s.page.click('#deposit-cancel');
    await until(s.page, () => /\(gone\)/.test(document.getElementById('deposit-check-note').textContent));
    await advance(s, 2100);
    assert.equal((await s.calls('deposit_status')).length, 1, 'still followed');
  } finally {
    await s.close();
  }
});

test('a cancel that finds the deposit already paid shows it as paid', TEST, async () => {
  const s = await openDeposit({ deposit_status: PENDING, deposit_cancel: PAID });
  try {
    await start(s, '25');
    await s.page.click('#deposit-cancel');
    await until(s.page, () => document.getElementById('deposit-status').textContent === 'Payment received');
  } finally {
    await s.close();
  }
});

test('failed status checks are shown calmly and retried with the growing interval', TEST, async () => {
  const s = await openDeposit({
    deposit_status: [{ answer: { ok: false, error: 'server unreachable' } }, { reject: 'call failed' }, PAID],
  });
  try {
    await start(s, '25');
    await advance(s, 2100);
    assert.match(await s.text('#deposit-check-note'), /server unreachable\. Trying again in 3 seconds/);
    assert.equal(await s.page.locator('#deposit-new').isHidden(), true);
    await advance(s, 3100);
    assert.match(await s.text('#deposit-check-note'), /call failed.*Trying again in 5 seconds/);
    await advance(s, 5100);
    await until(s.page, () => document.getElementById('deposit-status').textContent === 'Payment received');
  } finally {
    await s.close();
  }
});

// The note of the last check describes the waiting deposit; once the
// deposit is settled it must not linger beside the final status.
const SETTLED = [
  { name: 'paid after a pending check', status: [PENDING, PAID], note: /^Last checked /, final: 'Payment received' },
  { name: 'paid after a failed check', status: [{ answer: { ok: false, error: 'server unreachable' } }, PAID],
    note: /Trying again in 3 seconds/, final: 'Payment received' },
  { name: 'cancelled after a pending check', status: PENDING, cancel: true, note: /^Last checked /,
    final: 'Deposit cancelled' },
];

for (const c of SETTLED) {
  test(`the check note goes when the deposit is settled: ${c.name}`, TEST, async () => {
    const s = await openDeposit({ deposit_status: c.status });
    try {
      await start(s, '25');
      await advance(s, 2100);
      assert.match(await s.text('#deposit-check-note'), c.note);
      if (c.cancel) await s.page.click('#deposit-cancel');
      else await advance(s, 3100);
      await until(s.page, (t) => document.getElementById('deposit-status').textContent === t, c.final);
      assert.equal(await s.page.textContent('#deposit-check-note'), '');
      assert.deepEqual(s.problems, []);
    } finally {
      await s.close();
    }
  });
}

test('a session the server no longer knows can be left behind', TEST, async () => {
  const s = await openDeposit({ deposit_status: { answer: { ok: false, error: 'unknown session' } } });
  try {
    await start(s, '25');
    await advance(s, 2100);
    assert.match(await s.text('#deposit-check-note'), /unknown session/);
    await s.page.click('#deposit-new');
    assert.equal(await s.page.locator('#deposit-form').isVisible(), true);
    assert.equal(await s.page.inputValue('#deposit-amount'), '25');
    const checks = (await s.calls('deposit_status')).length;
    await advance(s, 120000);
    assert.equal((await s.calls('deposit_status')).length, checks, 'no more checks once left');
  } finally {
    await s.close();
  }
});

test('Check now and the open-checkout button work while waiting', TEST, async () => {
  const s = await openDeposit({ deposit_status: [PENDING, PAID] });
  try {
    await start(s, '5');
    await until(s.page, () => window.__mock.callsOf('open_url').length === 1);
    await s.page.click('#deposit-open');
    await until(s.page, () => window.__mock.callsOf('open_url').length === 2);
    await s.page.click('#deposit-check');
    await until(s.page, () => window.__mock.callsOf('deposit_status').length === 1);
    await s.page.click('#deposit-check');
    await until(s.page, () => document.getElementById('deposit-status').textContent === 'Payment received');
  } finally {
    await s.close();
  }
});

test('coming back to the window checks the deposit at once', TEST, async () => {
  const s = await openDeposit({ deposit_status: [PENDING, PAID] });
  try {
    await start(s, '5');
    await s.page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await s.page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until(s.page, () => window.__mock.callsOf('deposit_status').length === 1);
    await s.page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await s.page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await s.page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until(s.page, () => document.getElementById('deposit-status').textContent === 'Payment received');
    assert.equal((await s.calls('deposit_status')).length, 2);
  } finally {
    await s.close();
  }
});

// Failures of deposit_start keep the amount and start nothing.
const START_FAILURES = [
  { step: { answer: { ok: false, error: 'amount must be a finite number greater than zero' } },
    expect: /not started: amount must be a finite number greater than zero/ },
  { step: { answer: { ok: false, error: 'server unreachable' } }, expect: /could not be reached, so no deposit/ },
  { step: { reject: 'no bridge today' }, expect: /not started\. The wallet could not complete the request \(no bridge today\)/ },
  { step: { answer: { ok: true } }, expect: /did not start a deposit session/ },
];

test('deposit_start failures are shown and the form keeps its amount', TEST, async () => {
  for (const c of START_FAILURES) {
    const s = await openDeposit({ deposit_start: c.step });
    try {
      await start(s, '42.5');
      await until(s.page, () => !document.getElementById('deposit-error').hidden);
      assert.match(await s.text('#deposit-error'), c.expect);
      assert.equal(await s.page.inputValue('#deposit-amount'), '42.5');
      assert.equal(await s.page.locator('#deposit-session').isHidden(), true);
      assert.equal(await s.page.locator('#deposit-start').isEnabled(), true);
      assert.equal((await s.calls('open_url')).length, 0);
    } finally {
      await s.close();
    }
  }
});

test('a checkout link that is not a web address is never opened', TEST, async () => {
  for (const url of ['file:///etc/passwd', 'javascript:alert(1)', 'smb://host/share', '', null, 42]) {
    const s = await openDeposit({ deposit_start: { answer: { ok: true, session_id: 's', status: 'pending', amount: 1,
      checkout_url: url } } });
    try {
      await start(s, '1');
      await until(s.page, () => !document.getElementById('deposit-session').hidden);
      assert.match(await s.text('#deposit-detail'), /no checkout link that can be opened/);
      assert.equal(await s.page.locator('#deposit-open').isHidden(), true);
      assert.equal((await s.calls('open_url')).length, 0, String(url));
    } finally {
      await s.close();
    }
  }
});

test('an invalid amount never reaches deposit_start', TEST, async () => {
  const s = await openDeposit();
  try {
    await s.page.fill('#deposit-amount', '-3');
    await s.page.click('#deposit-start');
    assert.match(await s.text('#deposit-error'), /as a number/);
    assert.equal((await s.calls('deposit_start')).length, 0);
  } finally {
    await s.close();
  }
});

test('the payment service\'s state is shown beside the deposit form', TEST, async () => {
  const s = await openDeposit({ health: { answer: { ok: true, provider: 'stripe', mode: 'disabled' } } });
  try {
    await until(s.page, () => /disabled/i.test(document.getElementById('deposit-health').textContent));
    assert.match(await s.text('#deposit-health'), /deposits are not available/);
  } finally {
    await s.close();
  }
});
