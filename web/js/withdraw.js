// The Withdraw view: amount and payout method, a confirmation step, then the
// answer in plain words. Entries are kept on every failure.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { byId, setText, show } = V.dom;
  const fmt = V.format;
  const store = V.store;
  const outcome = V.outcome;

  let pending = null; // { amount, method, methodLabel }
  let flow = null;

  function setError(text) {
    const box = byId('withdraw-error');
    setText(box, text);
    show(box, !!text);
  }

  function updateAvailable(s) {
    setText(byId('withdraw-amount-hint'), V.spendable.hint(s));
  }

  function review() {
    setError('');
    const field = byId('withdraw-amount');
    field.removeAttribute('aria-invalid');
    const amount = fmt.parseAmountInput(field.value);
    if (!amount.ok) {
      setError(amount.reason);
      field.setAttribute('aria-invalid', 'true');
      field.focus();
      return;
    }
    const select = byId('withdraw-method');
    const option = select.options[select.selectedIndex];
    pending = { amount: amount.value, method: select.value, methodLabel: option ? option.textContent : select.value };

    setText(byId('withdraw-confirm-amount'), fmt.formatAmount(amount.value) + ' VRN');
    setText(byId('withdraw-confirm-method'), pending.methodLabel);
    const warning = byId('withdraw-confirm-warning');
    const warnings = [];
    if (!amount.exact) {
      warnings.push('The amount cannot be kept to every digit typed; ' + fmt.formatAmount(amount.value) +
        ' VRN will be withdrawn.');
    }
    const overspend = V.spendable.overspendWarning(store, amount.value);
    if (overspend) warnings.push(overspend);
    setText(warning, warnings.join(' '));
    show(warning, warnings.length > 0);
    flow.showConfirm();
  }

  function submit() {
    if (!pending) return;
    const request = pending;
    flow.run('withdraw', { amount: request.amount, method: request.method }, function (answer) {
      pending = null;
      let status = '';
      if (answer.status === 'queued') status = ' Queued for payout.';
      else if (typeof answer.status === 'string' && answer.status !== '') {
        status = ' Status: ' + fmt.clip(answer.status, 60) + '.';
      }
      return {
        title: 'Withdrawal requested',
        lines: outcome.success(
          fmt.formatAmount(request.amount) + ' VRN by ' + request.methodLabel + '.' + status, answer.txid,
          'The coins leave your balance with the next block; the payout follows.', 'New withdrawal', flow.again),
      };
    });
  }

  function init() {
    flow = V.confirmFlow('withdraw', {
      idleLabel: 'Withdraw now',
      busyLabel: 'Withdrawing…',
      entryField: 'withdraw-amount',
      backField: 'withdraw-amount',
      what: 'withdrawal',
      onSubmit: submit,
    });
    byId('withdraw-form').addEventListener('submit', function (ev) {
      ev.preventDefault();
      review();
    });
    byId('withdraw-amount').addEventListener('input', function () {
      byId('withdraw-amount').removeAttribute('aria-invalid');
    });
    store.subscribe(updateAvailable);
  }

  V.withdraw = { init: init };
})(window);
