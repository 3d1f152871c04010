// Plain-word outcomes of the operations that move coins (send, withdraw):
// turns an answer or a rejected call into a title and lines for a result
// box. Messages from the wallet or server are shown exactly as worded.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { el } = V.dom;
  const bridge = V.bridge;

  // Refusals that the wallet itself makes before contacting the server.
  const WALLET_REFUSALS = ['invalid amount', 'recipient address required', 'amount must be positive'];

  // Lines of a success: the summary, the transaction id if any, a note,
  // and one row of buttons: "Copy ID" and the given follow-up action.
  function success(summary, txid, note, againLabel, onAgain) {
    const lines = [summary];
    const row = el('div', 'button-row');
    if (typeof txid === 'string' && txid !== '') {
      lines.push(el('p', 'result-label', 'Transaction ID'));
      const id = el('p', 'result-line mono breakable', V.format.clip(txid, 200));
      lines.push(id);
      const copy = el('button', 'btn btn-small', 'Copy ID');
      copy.type = 'button';
      copy.addEventListener('click', function () {
        V.dom.copyText(txid, id).then(function (how) {
          copy.textContent = how === 'copied' ? 'Copied' : 'Selected';
        });
      });
      row.appendChild(copy);
    }
    lines.push(note);
    const again = el('button', 'btn btn-small btn-primary', againLabel);
    again.type = 'button';
    again.addEventListener('click', onAgain);
    row.appendChild(again);
    lines.push(row);
    return lines;
  }

  // Describes a failure answer (ok not true). `what` names the operation
  // ("payment", "withdrawal").
  function failure(answer, what) {
    if (!bridge.isObject(answer)) {
      return {
        title: 'Unexpected answer',
        lines: ['The wallet gave an answer it could not read. Check History before trying again.',
          'Your entries are kept.'],
      };
    }
    const reason = bridge.answerError(answer);
    if (reason === 'server unreachable') {
      return {
        title: 'Server unreachable',
        lines: ['The server could not be reached, so the ' + what + ' was not confirmed. ' +
          'If the connection dropped after sending, it may still arrive: check History before trying again.',
          'Your entries are kept.'],
      };
    }
    const by = WALLET_REFUSALS.indexOf(reason) >= 0 ? 'The wallet' : 'The server';
    return {
      title: what.charAt(0).toUpperCase() + what.slice(1) + ' refused',
      lines: [by + ' refused the ' + what + ':', el('p', 'result-quote', reason), 'Your entries are kept.'],
    };
  }

  // Describes a rejected call.
  function rejected(err, what) {
    return {
      title: what.charAt(0).toUpperCase() + what.slice(1) + ' not sent',
      lines: [bridge.rejectionText(err), 'Your entries are kept.'],
    };
  }

  V.outcome = { success: success, failure: failure, rejected: rejected };
})(window);
