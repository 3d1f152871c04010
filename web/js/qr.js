// Safe import of the QR code SVG that the wallet draws. The text is parsed
// as an inert SVG document and rebuilt element by element: only svg, path
// and rect survive, each with a short list of drawing attributes whose
// values must look like numbers, path data or colours. Scripts, links,
// styles, event handlers and foreign content are dropped.
(function (root) {
  'use strict';
  const V = (root.Vorinth = root.Vorinth || {});

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const MAX_TEXT = 2 * 1024 * 1024;
  const MAX_ELEMENTS = 20000;

  const NUMBER = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?(%|px)?$/;
  const NUMBER_LIST = /^[-+\d.eE\s,]{1,200}$/;
  const PATH_DATA = /^[MmLlHhVvZzCcSsQqTtAa\d\s.,eE+-]*$/;
  const COLOUR = /^(#[0-9a-fA-F]{3,8}|[a-zA-Z]{1,30})$/;
  const KEYWORD = /^[a-zA-Z-]{1,40}$/;

  const ATTRIBUTES = {
    svg: { viewBox: NUMBER_LIST, width: NUMBER, height: NUMBER, fill: COLOUR, stroke: COLOUR,
      'shape-rendering': KEYWORD },
    path: { d: PATH_DATA, fill: COLOUR, stroke: COLOUR, 'stroke-width': NUMBER,
      'fill-rule': KEYWORD, 'shape-rendering': KEYWORD },
    rect: { x: NUMBER, y: NUMBER, width: NUMBER, height: NUMBER, fill: COLOUR, stroke: COLOUR,
      'stroke-width': NUMBER, 'shape-rendering': KEYWORD },
  };

  // Copies one element and its allowed descendants; counts elements in
  // `budget` so a huge document cannot stall the page.
  function rebuild(source, budget) {
    const name = source.localName;
    const allowed = ATTRIBUTES[name];
    if (!allowed || source.namespaceURI !== SVG_NS) return null;
    if (--budget.left < 0) throw new Error('QR drawing too large');
    const copy = document.createElementNS(SVG_NS, name);
    for (const attr of Array.from(source.attributes)) {
      if (attr.namespaceURI) continue;
      const rule = allowed[attr.name];
      if (rule && rule.test(attr.value.trim())) copy.setAttribute(attr.name, attr.value.trim());
    }
    for (const child of Array.from(source.children)) {
      const kept = rebuild(child, budget);
      if (kept) copy.appendChild(kept);
    }
    return copy;
  }

  // Answers a new, clean <svg> element for the given SVG text, or throws an
  // Error when the text is not a usable SVG document.
  function importSvg(text, label) {
    if (typeof text !== 'string' || text === '') throw new Error('no QR drawing');
    if (text.length > MAX_TEXT) throw new Error('QR drawing too large');
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    const top = doc.documentElement;
    if (!top || top.localName !== 'svg' || top.namespaceURI !== SVG_NS ||
        doc.getElementsByTagName('parsererror').length > 0) {
      throw new Error('the QR drawing could not be read');
    }
    const svg = rebuild(top, { left: MAX_ELEMENTS });
    if (!svg.hasAttribute('viewBox')) {
      const w = parseFloat(svg.getAttribute('width'));
      const h = parseFloat(svg.getAttribute('height'));
      if (w > 0 && h > 0) svg.setAttribute('viewBox', '0 0 ' + w + ' ' + h);
    }
    // The page sizes the drawing itself.
    svg.removeAttribute('width');
    svg.removeAttribute('height');
    svg.setAttribute('class', 'qr-svg');
    svg.setAttribute('role', 'img');
    svg.setAttribute('aria-label', label || 'QR code');
    svg.setAttribute('focusable', 'false');
    return svg;
  }

  V.qr = { importSvg: importSvg };
})(window);
