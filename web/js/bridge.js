// The only way the page talks to the wallet: the operations of window.api.
// Each call gives a Promise that resolves with the operation's answer or
// rejects with an Error; a missing bridge or a call that throws at once is
// turned into a rejection too, so callers handle one kind of failure.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const clip = V.format.clip;

  const OPERATIONS = [
    'address',
    'state',
    'send',
    'deposit_start',
    'deposit_status',
    'deposit_cancel',
    'withdraw',
    'health',
    'version',
    'qr',
    'open_url',
  ];

  function asError(reason) {
    if (reason instanceof Error) return reason;
    return new Error(clip(reason, 200) || 'the call failed');
  }

  // Calls operation `name` with `arg`, or with no argument when `arg` is
  // undefined (some operations take none).
  function call(name, arg) {
    return new Promise(function (resolve, reject) {
      if (OPERATIONS.indexOf(name) < 0) {
        reject(new Error('unknown operation ' + name));
        return;
      }
      const api = root.api;
      const fn = api ? api[name] : undefined;
      if (typeof fn !== 'function') {
        reject(new Error('the wallet bridge is not available'));
        return;
      }
      let pending;
      try {
        pending = arg === undefined ? fn.call(api) : fn.call(api, arg);
      } catch (e) {
        reject(asError(e));
        return;
      }
      Promise.resolve(pending).then(resolve, function (e) {
        reject(asError(e));
      });
    });
  }

  function isObject(x) {
    return x !== null && typeof x === 'object' && !Array.isArray(x);
  }

  // The error text of a failure answer, or a neutral phrase when the answer
  // carries none. Used for answers whose "ok" is not true.
  function answerError(answer) {
    if (isObject(answer) && typeof answer.error === 'string' && answer.error !== '') {
      return clip(answer.error, 300);
    }
    if (isObject(answer) && answer.offline === true) return 'server unreachable';
    return 'no reason was given';
  }

  // Sentence for a call that failed outright (the bridge rejected it).
  function rejectionText(err) {
    const detail = err && err.message ? clip(err.message, 200) : '';
    return 'The wallet could not complete the request' + (detail ? ' (' + detail + ').' : '.');
  }

  // Only web links are handed to the system browser; other schemes (file:,
  // custom handlers) in a server's answer are refused.
  function isWebUrl(x) {
    if (typeof x !== 'string' || x.length > 2048) return false;
    try {
      const u = new URL(x);
      return u.protocol === 'https:' || u.protocol === 'http:';
    } catch (e) {
      return false;
    }
  }

  V.bridge = {
    OPERATIONS: OPERATIONS,
    call: call,
    isObject: isObject,
    answerError: answerError,
    rejectionText: rejectionText,
    isWebUrl: isWebUrl,
  };
})(window);
