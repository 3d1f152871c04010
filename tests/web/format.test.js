// Amounts as people see and type them: at most 8 decimals, no floating-point
// artifacts, grouped thousands, and a dash for what is not a number.

'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openPage, until, TEST } = require('./harness');
const fx = require('./fixtures');

const browser = useBrowser();
const M = '\u2212';
const DASH = '\u2014';

// [value as the page receives it, text shown]
const SHOWN = [
  [{ $num: '0.30000000000000004' }, '0.3'],
  [0.1, '0.1'],
  [1234.55, '1,234.55'],
  [100, '100'],
  [2.5, '2.5'],
  [0, '0'],
  [{ $num: '-0' }, '0'],
  [-3.5, `${M}3.5`],
  [1e-9, '0'],
  [-1e-9, '0'],
  [5e-324, '0'],
  [0.123456789, '0.12345679'],
  [0.00000001, '0.00000001'],
  [0.000000005, '0.00000001'],
  [0.999999999, '1'],
  [99999.999999999, '100,000'],
  [0.1 + 0.7, '0.8'],
  [1.005, '1.005'],
  [123456789012.12345678, '123,456,789,012.12346'],
  [123456789.12345678, '123,456,789.12345678'],
  [9007199254740993, '9,007,199,254,740,992'],
  [1e20, '100,000,000,000,000,000,000'],
  [1e21, '1e21'],
  [{ $num: '1.7976931348623157e308' }, '1.7976931348623157e308'],
  [-1e300, `${M}1e300`],
  [{ $num: 'NaN' }, DASH],
  [{ $num: 'Infinity' }, DASH],
  [{ $num: '-Infinity' }, DASH],
  ['12.5', '12.5'],
  [' 7 ', '7'],
  ['1e3', '1,000'],
  ['abc', DASH],
  ['', DASH],
  ['Infinity', DASH],
  [null, DASH],
  [true, DASH],
  [[], DASH],
  [{}, DASH],
];

test('amounts are shown with at most 8 decimals and no floating-point artifacts', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    const got = await s.page.evaluate((cases) => {
      const revive = (x) => (x && typeof x === 'object' && typeof x.$num === 'string' ? Number(x.$num) : x);
      return cases.map(([v]) => window.Vorinth.format.formatAmount(revive(v)));
    }, SHOWN);
    assert.deepEqual(got, SHOWN.map(([, text]) => text));
  } finally {
    await s.close();
  }
});

// [typed text, value or the start of the reason]
const TYPED = [
  ['12.5', 12.5],
  ['  3 ', 3],
  ['.5', 0.5],
  ['5.', 5],
  ['0.00000001', 0.00000001],
  ['1000000', 1000000],
  ['', 'Enter an amount'],
  ['0', 'The amount must be greater than zero'],
  ['0.000', 'The amount must be greater than zero'],
  ['0.000000001', 'Use at most 8 decimal places'],
  ['1,5', 'Leave out commas'],
  ['1,000', 'Leave out commas'],
  ['-1', 'Enter the amount as a number'],
  ['+1', 'Enter the amount as a number'],
  ['1e3', 'Enter the amount as a number'],
  ['NaN', 'Enter the amount as a number'],
  ['Infinity', 'Enter the amount as a number'],
  ['1.2.3', 'Enter the amount as a number'],
  ['9'.repeat(400), 'That amount is too large'],
];

test('typed amounts are read strictly, with a reason for each refusal', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    const got = await s.page.evaluate((cases) => cases.map(([t]) => window.Vorinth.format.parseAmountInput(t)), TYPED);
    TYPED.forEach(([typed, expect], i) => {
      if (typeof expect === 'number') assert.deepEqual(got[i], { ok: true, value: expect, exact: true }, typed);
      else {
        assert.equal(got[i].ok, false, typed);
        assert.ok(got[i].reason.startsWith(expect), `${typed}: ${got[i].reason}`);
      }
    });
  } finally {
    await s.close();
  }
});

test('an amount too long for a number is flagged as not exact', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    const got = await s.page.evaluate((texts) => texts.map((t) => window.Vorinth.format.parseAmountInput(t).exact),
      ['12345678901234567890', '9007199254740993', '0012.50000000', '123456789012.12345678']);
    assert.deepEqual(got, [false, false, true, false]);
  } finally {
    await s.close();
  }
});

// [value, count of hundred-millionths as text (or null), that count as text]
const UNITS = [
  [1234.55, '123455000000', '1,234.55'],
  [{ $num: '0.30000000000000004' }, '30000000', '0.3'],
  [-3.5, '-350000000', `${M}3.5`],
  [0.000000005, '1', '0.00000001'],
  [1e-9, '0', '0'],
  [0.123456789, '12345679', '0.12345679'],
  [1e20, '10000000000000000000000000000', '100,000,000,000,000,000,000'],
  ['12.5', '1250000000', '12.5'],
  [{ $num: 'NaN' }, null, DASH],
  [{ $num: 'Infinity' }, null, DASH],
  ['abc', null, DASH],
  [null, null, DASH],
];

test('amounts count exactly in hundred-millionths and read back as formatAmount shows them', TEST, async () => {
  const s = await openPage(browser(), fx.scenario());
  try {
    const got = await s.page.evaluate((cases) => {
      const f = window.Vorinth.format;
      const revive = (x) => (x && typeof x === 'object' && typeof x.$num === 'string' ? Number(x.$num) : x);
      return cases.map(([v]) => {
        const units = f.toUnits(revive(v));
        return [units === null ? null : units.toString(), f.formatUnits(units)];
      });
    }, UNITS);
    assert.deepEqual(got, UNITS.map(([, units, text]) => [units, text]));
  } finally {
    await s.close();
  }
});

// Balances from the state answer, as the Account view shows them.
const BALANCES = [
  [{ $num: '0.30000000000000004' }, '0.3'],
  [{ $num: 'NaN' }, DASH],
  [{ $num: 'Infinity' }, DASH],
  [null, DASH],
  ['lots', DASH],
  [123456789012.12345678, '123,456,789,012.12346'],
  [{ $num: '1.7976931348623157e308' }, '1.7976931348623157e308'],
  [1e20, '100,000,000,000,000,000,000'],
];

test('awkward balances never break the Account view or overflow its card', TEST, async () => {
  for (const [balance, text] of BALANCES) {
    const s = await openPage(browser(), fx.scenario({ state: { answer: fx.state({ balance, circulating: balance }) } }));
    try {
      await until(s.page, () => document.getElementById('conn-text').textContent === 'Online');
      assert.equal(await s.text('#balance-amount'), text);
      const fits = await s.page.evaluate(() => {
        const card = document.querySelector('.balance-card').getBoundingClientRect();
        const amount = document.getElementById('balance-amount').getBoundingClientRect();
        return amount.right <= card.right && document.documentElement.scrollWidth === 452;
      });
      assert.ok(fits, `${JSON.stringify(balance)} fits`);
      assert.deepEqual(s.problems, []);
    } finally {
      await s.close();
    }
  }
});
