// A scripted stand-in for the wallet's bridge, installed in the page before
// its own scripts run (page.addInitScript). It offers the same eleven
// operations as window.api, records every call with its arguments, and
// answers each operation from a script of steps:
//   { answer: value }        resolve with value
//   { reject: 'message' }    reject with new Error(message)
//   { throws: 'message' }    throw at once instead of returning a Promise
//   { hang: true }           never settle
//   { delay: ms, ... }       settle after ms milliseconds
// A list of steps is used in order and its last step repeats. Numbers that
// JSON cannot carry are written {"$num": "NaN" | "Infinity" | "-Infinity"}.
// Tests change the script at run time with window.__mock.set(op, steps).

'use strict';

function installMock(scenario) {
  function revive(x) {
    if (Array.isArray(x)) return x.map(revive);
    if (x !== null && typeof x === 'object') {
      if (typeof x.$num === 'string' && Object.keys(x).length === 1) return Number(x.$num);
      const out = {};
      for (const k of Object.keys(x)) out[k] = revive(x[k]);
      return out;
    }
    return x;
  }

  const script = {};
  const used = {};
  const calls = [];
  const csp = [];

  function set(op, steps) {
    script[op] = Array.isArray(steps) ? steps.map(revive) : [revive(steps)];
    used[op] = 0;
  }
  for (const op of Object.keys(scenario)) set(op, scenario[op]);

  function step(op) {
    const steps = script[op];
    if (!steps || steps.length === 0) return { reject: 'no answer scripted for ' + op };
    const i = Math.min(used[op], steps.length - 1);
    used[op] += 1;
    return steps[i];
  }

  function operation(op) {
    return function () {
      calls.push({ op: op, args: JSON.parse(JSON.stringify(Array.from(arguments))) });
      const s = step(op);
      if (s.throws) throw new Error(s.throws);
      return new Promise(function (resolve, reject) {
        if (s.hang) return;
        // revive() hands over a fresh copy, so the page cannot change the script.
        function go() {
          if (s.reject !== undefined) reject(new Error(s.reject));
          else resolve(revive(s.answer));
        }
        if (s.delay) setTimeout(go, s.delay);
        else go();
      });
    };
  }

  const api = {};
  ['address', 'state', 'send', 'deposit_start', 'deposit_status', 'deposit_cancel', 'withdraw', 'health', 'version',
    'qr', 'open_url'].forEach(function (op) {
    api[op] = operation(op);
  });
  Object.defineProperty(window, 'api', { value: Object.freeze(api), writable: false, configurable: false });
  window.__mock = {
    calls: calls,
    csp: csp,
    set: set,
    callsOf: function (op) {
      return calls.filter(function (c) {
        return c.op === op;
      });
    },
  };
  document.addEventListener('securitypolicyviolation', function (e) {
    csp.push(e.violatedDirective + ' ' + e.blockedURI);
  });
}

module.exports = { installMock };
