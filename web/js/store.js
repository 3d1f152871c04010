// The account as the page last saw it: address, server, the last good state
// answer and the connection status. Views subscribe and redraw on change.
// The state is refreshed on demand and on a modest timer while the window
// is visible; refreshes never overlap.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const bridge = V.bridge;

  const REFRESH_MS = 15000;

  const store = {
    address: '', // the wallet's own address, once known
    server: null, // the server base URL in use (text), once known
    addressError: '', // why the address could not be read
    state: null, // last state answer with "ok" true
    status: 'unknown', // "unknown", "online", "offline" or "error"
    message: '', // words for the last failed refresh
    updatedAt: null, // Date of the last good state answer
    refreshing: false,
  };

  const listeners = [];
  function notify() {
    listeners.forEach(function (fn) {
      try {
        fn(store);
      } catch (e) {
        // One view's fault must not stop the others from drawing.
        if (root.console) root.console.error(e);
      }
    });
  }

  store.subscribe = function (fn) {
    listeners.push(fn);
    fn(store);
  };

  store.loadAddress = function () {
    return bridge.call('address').then(
      function (answer) {
        if (bridge.isObject(answer) && typeof answer.address === 'string') {
          store.address = answer.address;
          store.addressError = '';
        } else {
          store.addressError = 'The wallet gave no address.';
        }
        if (bridge.isObject(answer) && typeof answer.server === 'string') store.server = answer.server;
        notify();
      },
      function (err) {
        store.addressError = bridge.rejectionText(err);
        notify();
      }
    );
  };

  let inFlight = null;
  store.refresh = function () {
    if (inFlight) return inFlight;
    store.refreshing = true;
    notify();
    inFlight = bridge
      .call('state')
      .then(
        function (answer) {
          if (bridge.isObject(answer) && answer.ok === true) {
            store.state = answer;
            store.status = 'online';
            store.message = '';
            store.updatedAt = new Date();
            if (typeof answer.server === 'string') store.server = answer.server;
          } else if (bridge.isObject(answer) && answer.offline === true) {
            store.status = 'offline';
            store.message = 'The server cannot be reached.';
          } else if (bridge.isObject(answer)) {
            store.status = 'error';
            store.message = 'The server answered: ' + V.format.clip(bridge.answerError(answer), 120) + '.';
          } else {
            store.status = 'error';
            store.message = 'The server gave an answer the wallet does not understand.';
          }
        },
        function (err) {
          store.status = 'error';
          store.message = bridge.rejectionText(err);
        }
      )
      .then(function () {
        inFlight = null;
        store.refreshing = false;
        notify();
      });
    return inFlight;
  };

  let timer = 0;
  store.startAutoRefresh = function () {
    if (timer) return;
    timer = setInterval(function () {
      if (!document.hidden) store.refresh();
    }, REFRESH_MS);
    document.addEventListener('visibilitychange', function () {
      if (!document.hidden) store.refresh();
    });
  };

  V.store = store;
})(window);
