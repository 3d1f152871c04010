// The Service view and the update banner: whether a newer wallet is
// offered (opening its download page in the system browser) and the health
// of the payment service.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});
  const { byId, setText, show } = V.dom;
  const fmt = V.format;
  const bridge = V.bridge;

  let downloadUrl = '';
  let bannerDismissed = false;

  function openDownload() {
    if (!bridge.isWebUrl(downloadUrl)) return;
    bridge.call('open_url', { url: downloadUrl }).catch(function (err) {
      setText(byId('version-status'), 'The browser could not be opened. ' + bridge.rejectionText(err));
    });
  }

  function drawVersion(answer) {
    const current = fmt.clip(answer.current, 40);
    const latest = fmt.clip(answer.latest, 40);
    setText(byId('version-current'), current || fmt.DASH);
    setText(byId('version-latest'), latest || fmt.DASH);
    const update = answer.update_available === true;
    downloadUrl = bridge.isWebUrl(answer.download_url) ? answer.download_url : '';
    const canOpen = update && downloadUrl !== '';
    let status;
    if (!update) status = 'You have the latest version.';
    else if (canOpen) status = 'Version ' + latest + ' is available.';
    else status = 'Version ' + latest + ' is available, but no download link was given.';
    setText(byId('version-status'), status);
    show(byId('version-download'), canOpen);
    setText(byId('update-text'), 'Version ' + latest + ' of the wallet is available.');
    show(byId('update-download'), canOpen);
    show(byId('update-banner'), update && !bannerDismissed);
  }

  function checkVersion() {
    setText(byId('version-status'), 'Checking for updates…');
    return bridge.call('version').then(
      function (answer) {
        if (bridge.isObject(answer)) drawVersion(answer);
        else setText(byId('version-status'), 'The update check gave an answer the wallet does not understand.');
      },
      function (err) {
        setText(byId('version-status'), 'Could not check for updates. ' + bridge.rejectionText(err));
      }
    );
  }

  function drawHealth(provider, mode, text, kind) {
    setText(byId('health-provider'), provider || fmt.DASH);
    setText(byId('health-mode'), mode || fmt.DASH);
    const node = byId('health-status');
    setText(node, text);
    node.className = 'message message-' + kind;
    V.deposit.drawHealth('Payment service: ' + text.charAt(0).toLowerCase() + text.slice(1), kind);
  }

  function checkHealth() {
    setText(byId('health-status'), 'Checking…');
    return bridge.call('health').then(
      function (answer) {
        if (bridge.isObject(answer) && answer.ok === true) {
          const provider = fmt.clip(answer.provider, 60);
          const mode = fmt.clip(answer.mode, 40);
          if (answer.mode === 'sandbox') {
            drawHealth(provider, mode, 'Working, in sandbox mode: test payments only.', 'ok');
          } else if (answer.mode === 'disabled') {
            drawHealth(provider, mode, 'Disabled on this server: deposits are not available.', 'warn');
          } else {
            drawHealth(provider, mode, 'Working.', 'ok');
          }
        } else {
          const reason = bridge.answerError(answer);
          const text = reason === 'server unreachable'
            ? 'Unknown: the server cannot be reached.' : 'Not available: ' + reason + '.';
          drawHealth('', '', text, 'error');
        }
      },
      function (err) {
        drawHealth('', '', 'Unknown. ' + bridge.rejectionText(err), 'error');
      }
    );
  }

  function init() {
    byId('version-check').addEventListener('click', checkVersion);
    byId('version-download').addEventListener('click', openDownload);
    byId('update-download').addEventListener('click', openDownload);
    byId('update-dismiss').addEventListener('click', function () {
      bannerDismissed = true;
      show(byId('update-banner'), false);
      // Focus would be lost with the banner; the current section's tab takes it.
      const tab = document.querySelector('[role="tab"][aria-selected="true"]');
      if (tab) tab.focus();
    });
    byId('health-check').addEventListener('click', checkHealth);
  }

  V.service = { init: init, checkVersion: checkVersion, checkHealth: checkHealth };
})(window);
