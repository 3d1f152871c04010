// Send: the form, the gentle address check, the confirmation step, and the
// answer in plain words, with the form kept on every failure.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, until, TEST } = require('./harness');
const fx = require('./fixtures');

const browser = useBrowser();

async function openSend(overrides) {
  const s = await openPage(browser(), fx.scenario(overrides));
  await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
  await s.page.click('#tab-send');
  return s;
}

async function fillAndReview(s, to, amount, memo) {
  await s.page.fill('#send-to', to);
  await s.page.fill('#send-amount', amount);
  await s.page.fill('#send-memo', memo);
  await s.page.click('#send-review');
}

test('the confirmation shows recipient, amount and memo in full; confirming sends exactly them', TEST, async () => {
  const s = await openSend();
  try {
    const memo = 'Rent for March <b>not bold</b> — thank you!';
    await fillAndReview(s, `  ${fx.ALICE}  `, '12.50', memo);
    assert.equal(await s.page.locator('#send-confirm').isVisible(), true);
    assert.equal(await s.page.locator('#send-form').isHidden(), true);
    assert.equal(await s.text('#send-confirm-to'), fx.ALICE);
    assert.equal(await s.text('#send-confirm-amount'), '12.5 VRN');
    assert.equal(await s.text('#send-confirm-memo'), memo);
    assert.equal(await s.page.locator('#send-confirm-memo b').count(), 0, 'memo is text, not markup');
    assert.equal(await s.page.evaluate(() => document.activeElement.id), 'send-confirm-title');
    assert.equal(await s.page.locator('#send-confirm-warning').isHidden(), true);
    assert.equal((await s.calls('send')).length, 0, 'nothing is sent before confirming');

    await s.page.click('#send-submit');
    await until(s.page, () => !document.getElementById('send-result').hidden);
    const calls = await s.calls('send');
    assert.deepEqual(calls, [{ op: 'send', args: [{ to: fx.ALICE, amount: 12.5, memo }] }]);
    const result = await s.text('#send-result');
    assert.match(result, /Payment sent/);
    assert.match(result, new RegExp(fx.TXID));
    assert.equal(await s.page.locator('#send-form').isHidden(), true);
    // The balance is read again after a payment.
    await until(s.page, () => window.__mock.callsOf('state').length >= 2);

    await s.page.click('#send-result >> text=New payment');
    assert.equal(await s.page.locator('#send-form').isVisible(), true);
    assert.equal(await s.page.inputValue('#send-to'), '');
    assert.equal(await s.page.inputValue('#send-amount'), '');
    assert.deepEqual(s.problems, []);
  } finally {
    await s.close();
  }
});

test('an empty memo is shown as such and sent as the empty text', TEST, async () => {
  const s = await openSend();
  try {
    await fillAndReview(s, fx.BOB, '0.1', '');
    assert.equal(await s.text('#send-confirm-memo'), 'No memo');
    await s.page.click('#send-submit');
    await until(s.page, () => window.__mock.callsOf('send').length === 1);
    assert.deepEqual((await s.calls('send'))[0].args, [{ to: fx.BOB, amount: 0.1, memo: '' }]);
  } finally {
    await s.close();
  }
});

test('Edit returns to the form with every entry kept', TEST, async () => {
  const s = await openSend();
  try {
    await fillAndReview(s, fx.ALICE, '3', 'lunch');
    await s.page.click('#send-back');
    assert.equal(await s.page.locator('#send-confirm').isHidden(), true);
    assert.equal(await s.page.inputValue('#send-to'), fx.ALICE);
    assert.equal(await s.page.inputValue('#send-amount'), '3');
    assert.equal(await s.page.inputValue('#send-memo'), 'lunch');
    assert.equal((await s.calls('send')).length, 0);
  } finally {
    await s.close();
  }
});

// Each failure keeps the form as typed and says what happened.
const FAILURES = [
  {
    name: 'a refusal is shown as the server words it',
    step: { answer: { ok: false, error: 'wrong nonce (expected 3)' } },
    expect: [/Payment refused/, /The server refused the payment/, /wrong nonce \(expected 3\)/],
  },
  {
    name: 'a refusal of the wallet itself names the wallet',
    step: { answer: { ok: false, error: 'amount must be positive' } },
    expect: [/The wallet refused the payment/, /amount must be positive/],
  },
  {
    name: 'an unreachable server is said calmly, with a hint that the payment may still arrive',
    step: { answer: { ok: false, error: 'server unreachable' } },
    expect: [/Server unreachable/, /check History before trying again/],
  },
  {
    name: 'a rejected call is shown with its reason',
    step: { reject: 'bridge call failed: no nonce' },
    expect: [/Payment not sent/, /could not complete the request \(bridge call failed: no nonce\)/],
  },
  {
    name: 'a call that throws at once is treated like a rejected one',
    step: { throws: 'boom' },
    expect: [/Payment not sent/, /\(boom\)/],
  },
  {
    name: 'an answer that is not an object is reported, not trusted',
    step: { answer: 'OK' },
    expect: [/Unexpected answer/],
  },
  {
    name: 'a refusal without a message still reads sensibly',
    step: { answer: { ok: false } },
    expect: [/Payment refused/, /no reason was given/],
  },
];

for (const c of FAILURES) {
  test(`send failure: ${c.name}`, TEST, async () => {
    const s = await openSend({ send: c.step });
    try {
      await fillAndReview(s, fx.ALICE, '1234567.12345678', 'keep me');
      await s.page.click('#send-submit');
      await until(s.page, () => !document.getElementById('send-result').hidden);
      const result = await s.text('#send-result');
      for (const re of c.expect) assert.match(result, re);
      assert.match(result, /Your entries are kept/);
      assert.equal(await s.page.locator('#send-form').isVisible(), true);
      assert.equal(await s.page.inputValue('#send-to'), fx.ALICE);
      assert.equal(await s.page.inputValue('#send-amount'), '1234567.12345678');
      assert.equal(await s.page.inputValue('#send-memo'), 'keep me');
      assert.equal(await s.page.evaluate(() => document.activeElement.id), 'send-result');
      assert.deepEqual(s.problems, []);
    } finally {
      await s.close();
    }
  });
}

test('the server\'s refusal text is inserted as text, never as markup', TEST, async () => {
  const s = await openSend({ send: { answer: { ok: false, error: '<img src=x onerror="window.__pwned=1">nope' } } });
  try {
    await fillAndReview(s, fx.ALICE, '1', '');
    await s.page.click('#send-submit');
    await until(s.page, () => !document.getElementById('send-result').hidden);
    assert.equal(await s.page.locator('#send-result img').count(), 0);
    assert.match(await s.text('#send-result'), /<img src=x/);
    assert.equal(await s.page.evaluate(() => window.__pwned), undefined);
    assert.deepEqual(s.foreignRequests(), []);
  } finally {
    await s.close();
  }
});

test('while sending, the button is disabled and a second click sends nothing more', TEST, async () => {
  const s = await openSend({ send: { delay: 300, answer: { ok: true, txid: fx.TXID } } });
  try {
    await fillAndReview(s, fx.ALICE, '2', '');
    await s.page.click('#send-submit');
    assert.equal(await s.page.locator('#send-submit').isDisabled(), true);
    assert.equal(await s.text('#send-submit'), 'Sending…');
    await s.page.evaluate(() => document.getElementById('send-submit').click());
    await until(s.page, () => !document.getElementById('send-result').hidden);
    assert.equal((await s.calls('send')).length, 1);
  } finally {
    await s.close();
  }
});

// Checks made before the confirmation step: they stop it only where the
// payment cannot be formed at all.
const FORM_CHECKS = [
  { to: '', amount: '1', error: /Enter the recipient/, focus: 'send-to' },
  { to: '   ', amount: '1', error: /Enter the recipient/, focus: 'send-to' },
  { to: fx.ALICE, amount: '', error: /Enter an amount/, focus: 'send-amount' },
  { to: fx.ALICE, amount: '0', error: /greater than zero/, focus: 'send-amount' },
  { to: fx.ALICE, amount: '-5', error: /as a number/, focus: 'send-amount' },
  { to: fx.ALICE, amount: 'abc', error: /as a number/, focus: 'send-amount' },
  { to: fx.ALICE, amount: '1,5', error: /Leave out commas/, focus: 'send-amount' },
  { to: fx.ALICE, amount: '0.123456789', error: /at most 8 decimal places/, focus: 'send-amount' },
  { to: fx.ALICE, amount: '1e400', error: /as a number/, focus: 'send-amount' },
];

test('form checks stop the review with a message and focus on the field', TEST, async () => {
  const s = await openSend();
  try {
    for (const c of FORM_CHECKS) {
      await fillAndReview(s, c.to, c.amount, '');
      assert.match(await s.text('#send-error'), c.error, JSON.stringify(c));
      assert.equal(await s.page.evaluate(() => document.activeElement.id), c.focus);
      assert.equal(await s.page.getAttribute(`#${c.focus}`, 'aria-invalid'), 'true');
      assert.equal(await s.page.locator('#send-confirm').isHidden(), true);
    }
    assert.equal((await s.calls('send')).length, 0);
  } finally {
    await s.close();
  }
});

test('an address of the wrong form is a warning only: the payment can still be confirmed', TEST, async () => {
  const s = await openSend();
  try {
    await s.page.fill('#send-to', 'zz-not-hex');
    assert.match(await s.text('#send-to-hint'), /does not look like a Vorinth address/);
    await s.page.fill('#send-to', fx.ALICE.toUpperCase());
    assert.doesNotMatch(await s.text('#send-to-hint'), /does not look like/);
    await fillAndReview(s, fx.ALICE.slice(0, 63), '5000', '');
    const warning = await s.text('#send-confirm-warning');
    assert.match(warning, /does not look like a Vorinth address/);
    assert.match(warning, /more than the 1,222.05 VRN available/);
    await s.page.click('#send-submit');
    await until(s.page, () => window.__mock.callsOf('send').length === 1);
    assert.equal((await s.calls('send'))[0].args[0].to, fx.ALICE.slice(0, 63));
  } finally {
    await s.close();
  }
});

test('an amount that a number cannot hold exactly is pointed out with the amount that will be sent', TEST,
  async () => {
    const s = await openSend();
    try {
      await fillAndReview(s, fx.ALICE, '12345678901234567890', '');
      assert.equal(await s.text('#send-confirm-amount'), '12,345,678,901,234,567,000 VRN');
      assert.match(await s.text('#send-confirm-warning'), /cannot be kept to every digit typed; 12,345,678,901,234,567,000 VRN will be sent/);
    } finally {
      await s.close();
    }
  });

test('sending to one\'s own address is pointed out', TEST, async () => {
  const s = await openSend();
  try {
    await until(s.page, () => window.Vorinth.store.address !== '');
    await fillAndReview(s, fx.ME, '1', '');
    assert.match(await s.text('#send-confirm-warning'), /your own address/);
  } finally {
    await s.close();
  }
});

test('the whole payment can be made with the keyboard alone', TEST, async () => {
  const s = await openSend();
  try {
    const { page } = s;
    await page.focus('#send-to');
    await page.keyboard.type(fx.BOB);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'send-amount');
    await page.keyboard.type('7.25');
    await page.keyboard.press('Tab');
    await page.keyboard.type('by keyboard');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'send-confirm-title');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'send-back');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'send-submit');
    await page.keyboard.press('Enter');
    await until(page, () => !document.getElementById('send-result').hidden);
    assert.deepEqual((await s.calls('send'))[0].args, [{ to: fx.BOB, amount: 7.25, memo: 'by keyboard' }]);
  } finally {
    await s.close();
  }
});
