// Turning values from the wallet into text people can read, and reading the
// amounts people type. Nothing here touches the page; every function accepts
// any value (answers come from a remote server) and never throws.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});

  const MINUS = '\u2212';
  const DASH = '\u2014';
  const DECIMALS = 8;
  const NUMBER_TEXT = /^\s*[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?\s*$/i;

  // A number from a JSON number or a plain decimal text; NaN for anything else.
  function toNumber(x) {
    if (typeof x === 'number') return x;
    if (typeof x === 'string' && NUMBER_TEXT.test(x)) return Number(x);
    return NaN;
  }

  // Inserts "," between groups of three digits of a run of digits.
  function groupDigits(digits) {
    return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }

  // Integer and fraction digits of a finite, non-negative number, from the
  // shortest text that reads back as the same number. Starting from those
  // digits (not from the exact binary value) keeps noise such as the
  // trailing ...04 of 0.1 + 0.2 or the ...886 of 123456789012.12345678 out.
  function decimalDigits(a) {
    const parts = a.toExponential().split('e');
    const digits = parts[0].replace('.', '');
    const point = Number(parts[1]) + 1; // digits before the decimal point
    if (point <= 0) return ['0', '0'.repeat(-point) + digits];
    if (point >= digits.length) return [digits + '0'.repeat(point - digits.length), ''];
    return [digits.slice(0, point), digits.slice(point)];
  }

  // Adds one to a run of decimal digits: "129" gives "130", "99" gives "100".
  function increment(digits) {
    const d = digits.split('');
    let i = d.length - 1;
    while (i >= 0 && d[i] === '9') d[i--] = '0';
    if (i < 0) d.unshift('1');
    else d[i] = String(Number(d[i]) + 1);
    return d.join('');
  }

  // Rounds integer and fraction digits to `places` decimals, halves up.
  function roundDigits(int, frac, places) {
    if (frac.length <= places) return [int, frac];
    let kept = int + frac.slice(0, places);
    if (frac.charAt(places) >= '5') kept = increment(kept);
    const cut = kept.length - places;
    return [kept.slice(0, cut), kept.slice(cut)];
  }

  // Text of an amount of coins: rounded to at most 8 decimals, trailing
  // zeros dropped, thousands grouped, a true minus sign for negatives
  // (so 0.1 + 0.2 reads "0.3"). Amounts of 1e21 and more use exponent
  // notation; NaN, the infinities and values that are not numbers give a
  // dash.
  function formatAmount(x) {
    const n = toNumber(x);
    if (!Number.isFinite(n)) return DASH;
    const a = Math.abs(n);
    let text;
    if (a < 1e21) {
      const split = decimalDigits(a);
      const rounded = roundDigits(split[0], split[1], DECIMALS);
      const int = rounded[0].replace(/^0+(?=\d)/, '');
      const frac = rounded[1].replace(/0+$/, '');
      text = groupDigits(int) + (frac ? '.' + frac : '');
    } else {
      text = a.toExponential().replace('e+', 'e');
    }
    return n < 0 && text !== '0' ? MINUS + text : text;
  }

  // An amount as a whole number of hundred-millionths of a coin (a BigInt),
  // rounded to 8 decimals as formatAmount rounds it; null for NaN, the
  // infinities and values that are not numbers. Sums and differences of
  // such counts are exact, so "1234.55 less 12.5" is exactly 1222.05.
  function toUnits(x) {
    const n = toNumber(x);
    if (!Number.isFinite(n)) return null;
    const split = decimalDigits(Math.abs(n));
    const rounded = roundDigits(split[0], split[1], DECIMALS);
    const units = BigInt(rounded[0] + rounded[1].padEnd(DECIMALS, '0'));
    return n < 0 ? -units : units;
  }

  // Text of a count of hundred-millionths of a coin (from toUnits), in the
  // form formatAmount gives; a dash for anything that is not a BigInt.
  function formatUnits(units) {
    if (typeof units !== 'bigint') return DASH;
    const negative = units < 0n;
    const digits = (negative ? -units : units).toString().padStart(DECIMALS + 1, '0');
    const cut = digits.length - DECIMALS;
    return formatAmount((negative ? '-' : '') + digits.slice(0, cut) + '.' + digits.slice(cut));
  }

  // The amount with its sign always shown, for history entries: "+1.5", "−2".
  function formatSignedAmount(x, sign) {
    const body = formatAmount(x);
    if (body === DASH) return body;
    const plain = body.charAt(0) === MINUS ? body.slice(1) : body;
    if (sign > 0) return '+' + plain;
    if (sign < 0) return MINUS + plain;
    return body;
  }

  // True when the typed decimal text and the number it became are the same
  // amount; false when the number had to round (very long amounts).
  function sameDecimal(text, value) {
    const strip = function (t) {
      const dot = t.indexOf('.');
      let int = dot < 0 ? t : t.slice(0, dot);
      let frac = dot < 0 ? '' : t.slice(dot + 1);
      int = int.replace(/^0+(?=\d)/, '') || '0';
      frac = frac.replace(/0+$/, '');
      return frac ? int + '.' + frac : int;
    };
    return strip(text) === formatAmount(value).replace(/,/g, '');
  }

  // Reads an amount typed by a person. Accepts digits with at most one
  // decimal point and at most 8 decimals. Answers {ok: true, value, exact}
  // (exact is false when the number could not hold every typed digit) or
  // {ok: false, reason} with a sentence to show beside the field.
  function parseAmountInput(text) {
    const s = typeof text === 'string' ? text.trim() : '';
    if (s === '') return { ok: false, reason: 'Enter an amount.' };
    if (s.indexOf(',') >= 0) {
      return { ok: false, reason: 'Leave out commas and use a point for decimals, for example 1000 or 12.5.' };
    }
    if (!/^(\d+\.?\d*|\.\d+)$/.test(s)) {
      return { ok: false, reason: 'Enter the amount as a number, for example 12.5.' };
    }
    const dot = s.indexOf('.');
    if (dot >= 0 && s.length - dot - 1 > DECIMALS) {
      return { ok: false, reason: 'Use at most 8 decimal places.' };
    }
    const value = Number(s);
    if (!Number.isFinite(value)) return { ok: false, reason: 'That amount is too large.' };
    if (value <= 0) return { ok: false, reason: 'The amount must be greater than zero.' };
    return { ok: true, value: value, exact: sameDecimal(s, value) };
  }

  // True for text that has the form of an account address: 64 hex digits.
  function looksLikeAddress(x) {
    return typeof x === 'string' && /^[0-9a-fA-F]{64}$/.test(x);
  }

  // Short form of an address for lists: the first and last 8 characters.
  function shortAddress(x) {
    if (typeof x !== 'string' || x === '') return DASH;
    if (x.length <= 20) return x;
    return x.slice(0, 8) + '\u2026' + x.slice(-8);
  }

  // Any value as text of bounded length, for showing text from answers.
  function clip(x, max) {
    let s;
    if (typeof x === 'string') s = x;
    else if (x === null || x === undefined) s = '';
    else if (typeof x === 'number' || typeof x === 'boolean') s = String(x);
    else {
      try {
        s = JSON.stringify(x);
      } catch (e) {
        s = '';
      }
      if (typeof s !== 'string') s = '';
    }
    const limit = max || 300;
    return s.length > limit ? s.slice(0, limit) + '\u2026' : s;
  }

  // Local date and time of a Unix time in seconds; empty text when unusable.
  function formatTime(seconds) {
    if (typeof seconds !== 'number' || !Number.isFinite(seconds)) return '';
    const d = new Date(seconds * 1000);
    if (Number.isNaN(d.getTime())) return '';
    return d.toLocaleString(undefined, {
      year: 'numeric',
      month: 'short',
      day: 'numeric',
      hour: '2-digit',
      minute: '2-digit',
    });
  }

  // Local clock time of a Date, for "updated at" notes.
  function formatClock(date) {
    return date.toLocaleTimeString(undefined, {
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    });
  }

  // Block number as text, or the empty text when the value is not a
  // non-negative integer.
  function formatBlock(x) {
    return Number.isSafeInteger(x) && x >= 0 ? String(x) : '';
  }

  V.format = {
    DASH: DASH,
    MINUS: MINUS,
    toNumber: toNumber,
    formatAmount: formatAmount,
    formatSignedAmount: formatSignedAmount,
    toUnits: toUnits,
    formatUnits: formatUnits,
    parseAmountInput: parseAmountInput,
    looksLikeAddress: looksLikeAddress,
    shortAddress: shortAddress,
    clip: clip,
    formatTime: formatTime,
    formatClock: formatClock,
    formatBlock: formatBlock,
  };
})(typeof window !== 'undefined' ? window : globalThis);
