// Small helpers for building and updating the page. Text is always set with
// textContent, never parsed as markup.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});

  // The element with the given id; throws when the page lacks it, which is a
  // fault in the page itself, not in an answer.
  function byId(id) {
    const node = document.getElementById(id);
    if (!node) throw new Error('page element missing: ' + id);
    return node;
  }

  // Creates an element with an optional class name and text.
  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  }

  // Sets the text of a node, touching the node only when the text changes
  // (so live regions do not announce the same words again).
  function setText(node, text) {
    const value = text === undefined || text === null ? '' : String(text);
    if (node.textContent !== value) node.textContent = value;
  }

  function show(node, visible) {
    node.hidden = !visible;
  }

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  // Reads a short message to screen readers without showing it.
  let announceTimer = 0;
  function announce(text) {
    const region = document.getElementById('announcer');
    if (!region) return;
    region.textContent = '';
    clearTimeout(announceTimer);
    announceTimer = setTimeout(function () {
      region.textContent = String(text);
    }, 60);
  }

  // Fills a result box: a title line, then paragraphs; kind is "ok",
  // "error" or "warn" and picks the colour.
  function fillResult(box, kind, title, lines) {
    clear(box);
    box.className = 'result result-' + kind;
    box.appendChild(el('p', 'result-title', title));
    (lines || []).forEach(function (line) {
      if (line instanceof Node) box.appendChild(line);
      else box.appendChild(el('p', 'result-line', line));
    });
    box.hidden = false;
  }

  // Copies text to the clipboard. Where the clipboard cannot be used, the
  // given element's text is selected so the person can copy it by hand.
  // Resolves with "copied" or "selected".
  function copyText(text, selectNode) {
    function selectByHand() {
      if (selectNode) {
        const range = document.createRange();
        range.selectNodeContents(selectNode);
        const sel = window.getSelection();
        sel.removeAllRanges();
        sel.addRange(range);
        try {
          if (document.execCommand && document.execCommand('copy')) return 'copied';
        } catch (e) {
          // Fall through to a manual copy.
        }
      }
      return 'selected';
    }
    const clip = navigator.clipboard;
    if (clip && typeof clip.writeText === 'function') {
      return clip.writeText(text).then(
        function () {
          return 'copied';
        },
        function () {
          return selectByHand();
        }
      );
    }
    return Promise.resolve(selectByHand());
  }

  V.dom = {
    byId: byId,
    el: el,
    setText: setText,
    show: show,
    clear: clear,
    announce: announce,
    fillResult: fillResult,
    copyText: copyText,
  };
})(window);
