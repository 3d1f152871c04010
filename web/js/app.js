// Starts the page: wires every view, reads the address and the account
// state, checks for updates and the payment service, and keeps the state
// fresh while the window is open.
(function (root) {
  'use strict';
  const V = root.Vorinth;

  function start() {
    V.tabs.init();
    V.account.init();
    V.send.init();
    V.deposit.init();
    V.withdraw.init();
    V.history.init();
    V.service.init();

    V.store.loadAddress();
    V.store.refresh();
    V.service.checkVersion();
    V.service.checkHealth();
    V.store.startAutoRefresh();

    // The health of the payment service matters most when depositing.
    V.tabs.onChange(function (name) {
      if (name === 'deposit' || name === 'service') V.service.checkHealth();
    });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})(window);
