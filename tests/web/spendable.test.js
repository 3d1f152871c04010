// What Send and Withdraw offer as available: the balance less this wallet's
// own transfers and burns still waiting for a block, as the server counts
// them, computed without floating-point residue.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, until, TEST } = require('./harness');
const fx = require('./fixtures');

const browser = useBrowser();

const out = (amount, extra) => fx.tx(Object.assign({ sender: fx.ME, recipient: fx.ALICE, amount }, extra));
const burn = (amount) => out(amount, { recipient: 'BURN', kind: 'burn' });
const incoming = (amount) => fx.tx({ sender: fx.BOB, recipient: fx.ME, amount });
const mint = (amount) => fx.tx({ sender: 'MINT', recipient: fx.ME, amount, kind: 'mint' });

// [what the case shows, balance, pending entries, hint under both fields]
const HINTS = [
  ['no waiting entries', 1234.55, [], 'Available: 1,234.55 VRN'],
  ['a waiting transfer and burn both count; incoming coins and mints do not', 20,
    [out(2.5), burn(5), incoming(100), mint(50)], 'Available: 12.5 VRN (7.5 pending)'],
  ['a transfer to oneself counts too', 10, [out(4, { recipient: fx.ME })], 'Available: 6 VRN (4 pending)'],
  ['no residue: 0.3 less 0.1 is 0.2', 0.3, [out(0.1)], 'Available: 0.2 VRN (0.1 pending)'],
  ['eight decimals are kept exactly', 1, [out(0.00000001), out(0.1), out(0.2)],
    'Available: 0.69999999 VRN (0.30000001 pending)'],
  ['entries that are not usable amounts are left out', 5,
    [null, 'tx', out({ $num: 'NaN' }), out(-3), out(0), out('lots'), out({ $num: 'Infinity' }), out(1)],
    'Available: 4 VRN (1 pending)'],
  ['more waiting than the balance never shows a negative figure', 1, [out(3)], 'Available: 0 VRN (3 pending)'],
  ['a balance that is not a number', { $num: 'NaN' }, [out(1)], 'Available: \u2014'],
];

test('Send and Withdraw show the balance less this wallet\'s waiting outgoing amounts', TEST, async () => {
  for (const [name, balance, pending, hint] of HINTS) {
    const s = await openPage(browser(), fx.scenario({ state: { answer: fx.state({ balance, pending }) } }));
    try {
      await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
      assert.equal(await s.page.textContent('#send-amount-hint'), hint, name);
      assert.equal(await s.page.textContent('#withdraw-amount-hint'), hint, name);
      assert.deepEqual(s.problems, [], name);
    } finally {
      await s.close();
    }
  }
});

test('the hint follows the state as payments are made and sealed', TEST, async () => {
  const s = await openPage(browser(), fx.scenario({ state: { answer: fx.state({ balance: 17.5, pending: [] }) } }));
  try {
    await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
    assert.equal(await s.page.textContent('#send-amount-hint'), 'Available: 17.5 VRN');
    await s.set('state', { answer: fx.state({ balance: 17.5, pending: [out(7.5)] }) });
    await s.page.evaluate(() => window.Vorinth.store.refresh());
    assert.equal(await s.page.textContent('#send-amount-hint'), 'Available: 10 VRN (7.5 pending)');
    await s.set('state', { answer: fx.state({ balance: 10, pending: [] }) });
    await s.page.evaluate(() => window.Vorinth.store.refresh());
    assert.equal(await s.page.textContent('#withdraw-amount-hint'), 'Available: 10 VRN');
  } finally {
    await s.close();
  }
});

// [balance, pending entries, typed amount, warning expected (a pattern) or null]
const WARNINGS = [
  [0.3, [out(0.1)], '0.2', null],
  [0.3, [out(0.1)], '0.20000001',
    /more than the 0\.2 VRN available: your last known balance of 0\.3 VRN less 0\.1 VRN still waiting for a block/],
  [20, [out(2.5), burn(5), incoming(100)], '12.5', null],
  [20, [out(2.5), burn(5), incoming(100)], '13', /more than the 12\.5 VRN available/],
  [20, [], '20', null],
  [20, [], '20.00000001', /more than your last known balance of 20 VRN; the server will likely refuse it/],
  [{ $num: 'NaN' }, [out(1)], '1000000', null],
];

test('the large-amount warning measures against what is available, not the whole balance', TEST, async () => {
  for (const [balance, pending, amount, expected] of WARNINGS) {
    const name = `${JSON.stringify(balance)} less ${pending.length} waiting, ${amount}`;
    const s = await openPage(browser(), fx.scenario({ state: { answer: fx.state({ balance, pending }) } }));
    try {
      await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
      for (const view of ['send', 'withdraw']) {
        await s.page.click(`#tab-${view}`);
        if (view === 'send') await s.page.fill('#send-to', fx.ALICE);
        await s.page.fill(`#${view}-amount`, amount);
        await s.page.click(`#${view}-review`);
        const warning = s.page.locator(`#${view}-confirm-warning`);
        if (expected === null) assert.equal(await warning.isHidden(), true, `${view}: ${name}`);
        else assert.match(await warning.innerText(), expected, `${view}: ${name}`);
      }
      assert.deepEqual(s.problems, [], name);
    } finally {
      await s.close();
    }
  }
});
