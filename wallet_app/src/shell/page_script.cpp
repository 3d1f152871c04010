/*
 * Produces the injected script by copying a fixed JavaScript template and filling four
 * placeholders with JSON texts: the page path, the message channel's name, the token and the array
 * of operation names. The script returns early and defines nothing unless it is the top window at
 * a "file:" address with an empty host and search, and a decoded path equal to the page path, and
 * the channel exists. Otherwise it keeps local references to postMessage, JSON.stringify,
 * Object.defineProperty, Promise.prototype.then and similar built-ins, so later changes to those
 * globals do not reach the calls. It then builds window.api from NAMES; each function copies its
 * arguments into an array, posts the three-line message and reads the answer with a strict parser
 * that requires the whole text to be one value.
 */
#include "page_script.h"

#include <string_view>

#include "chain/json.h"
#include "chain/json_writer.h"
#include "operations.h"

namespace wallet {

namespace {

// @INDEX_PATH@, @TOKEN@, @NAMES@ and @CHANNEL@ are replaced by JSON texts.
constexpr std::string_view kTemplate = R"JS((function () {
  "use strict";
  if (window.top !== window) return;
  var loc = window.location;
  var path;
  try {
    path = decodeURIComponent(loc.pathname);
  } catch (e) {
    return;
  }
  if (loc.protocol !== "file:" || loc.host !== "" || loc.search !== "" ||
      path !== @INDEX_PATH@) {
    return;
  }
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[@CHANNEL@];
  if (!channel) return;

  var TOKEN = @TOKEN@;
  var NAMES = @NAMES@;
  var post = channel.postMessage.bind(channel);
  var stringify = JSON.stringify;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var fromCharCode = String.fromCharCode;
  var toNumber = Number;
  var ErrorType = Error;
  var PromiseType = Promise;
  var then = Promise.prototype.then;
  var NUMBER = /-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/y;

  function own(target, key, value) {
    defineProperty(target, key, {
      value: value, writable: true, enumerable: true, configurable: true
    });
  }

  // Reads the answer text. Keys become own properties through
  // defineProperty, so "__proto__" is an ordinary member.
  function parse(text) {
    var i = 0;
    var n = text.length;
    function fail() {
      throw new ErrorType("malformed answer at " + i);
    }
    function space() {
      for (;;) {
        var c = text.charCodeAt(i);
        if (c === 32 || c === 9 || c === 10 || c === 13) i++;
        else return;
      }
    }
    function word(w, v) {
      if (text.slice(i, i + w.length) !== w) fail();
      i += w.length;
      return v;
    }
    function string() {
      i++;
      var out = "";
      var start = i;
      for (;;) {
        if (i >= n) fail();
        var c = text.charCodeAt(i);
        if (c === 34) {
          out += text.slice(start, i);
          i++;
          return out;
        }
        if (c < 32) fail();
        if (c !== 92) {
          i++;
          continue;
        }
        out += text.slice(start, i);
        var e = text.charAt(i + 1);
        i += 2;
        if (e === "u") {
          var hex = text.slice(i, i + 4);
          if (!/^[0-9a-fA-F]{4}$/.test(hex)) fail();
          out += fromCharCode(parseInt(hex, 16));
          i += 4;
        } else if (e === '"' || e === "\\" || e === "/") {
          out += e;
        } else if (e === "b") {
          out += "\b";
        } else if (e === "f") {
          out += "\f";
        } else if (e === "n") {
          out += "\n";
        } else if (e === "r") {
          out += "\r";
        } else if (e === "t") {
          out += "\t";
        } else {
          fail();
        }
        start = i;
      }
    }
    function value() {
      space();
      var c = text.charAt(i);
      if (c === "{") {
        i++;
        var o = {};
        space();
        if (text.charAt(i) === "}") {
          i++;
          return o;
        }
        for (;;) {
          space();
          if (text.charAt(i) !== '"') fail();
          var k = string();
          space();
          if (text.charAt(i) !== ":") fail();
          i++;
          own(o, k, value());
          space();
          c = text.charAt(i++);
          if (c === "}") return o;
          if (c !== ",") fail();
        }
      }
      if (c === "[") {
        i++;
        var a = [];
        space();
        if (text.charAt(i) === "]") {
          i++;
          return a;
        }
        for (;;) {
          own(a, a.length, value());
          space();
          c = text.charAt(i++);
          if (c === "]") return a;
          if (c !== ",") fail();
        }
      }
      if (c === '"') return string();
      if (c === "t") return word("true", true);
      if (c === "f") return word("false", false);
      if (c === "n") return word("null", null);
      if (c === "N") return word("NaN", NaN);
      if (c === "I") return word("Infinity", Infinity);
      if (c === "-" && text.charAt(i + 1) === "I") return word("-Infinity", -Infinity);
      NUMBER.lastIndex = i;
      var m = NUMBER.exec(text);
      if (m === null) fail();
      i += m[0].length;
      return toNumber(m[0]);
    }
    var result = value();
    space();
    if (i !== n) fail();
    return result;
  }

  function call(name, args) {
    var list = [];
    for (var k = 0; k < args.length; k++) own(list, k, args[k]);
    var message;
    try {
      message = TOKEN + "\n" + name + "\n" + stringify(list);
    } catch (e) {
      return PromiseType.reject(
          new ErrorType(name + ": the arguments cannot be sent (" + e.message + ")"));
    }
    return then.call(post(message), function (answer) {
      if (typeof answer !== "string") throw new ErrorType(name + " failed");
      return parse(answer);
    }, function (e) {
      var text = e && e.message !== undefined ? e.message : e;
      throw new ErrorType(String(text));
    });
  }

  var api = {};
  NAMES.forEach(function (name) {
    own(api, name, freeze(function () {
      return call(name, arguments);
    }));
  });
  defineProperty(window, "api", {
    value: freeze(api), writable: false, enumerable: true, configurable: false
  });
})();
)JS";

// Replaces each occurrence of `from`, left to right, and resumes each search just past the
// inserted text, so a `to` that itself contains `from` is not rescanned; for example "x@A@y@A@"
// with from "@A@" and to "1" gives a match at 1, then a search from 2 finds 3, giving "x1y1".
void replace_all(std::string& s, std::string_view from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

}  // namespace

std::string page_script(const std::string& index_path, const std::string& token) {
  chain::JsonArray names;
  // The order of kOperations fixes the order of NAMES and so of window.api's keys; each op.name
  // becomes one JSON string.
  for (const Operation& op : kOperations) names.emplace_back(op.name);
  // A copy, since replace_all edits the text in place and kTemplate is constant.
  std::string s(kTemplate);
  // Placeholders never occur in the values put in, and each JSON text below
  // is a valid JavaScript expression (write_json escapes to ASCII, so
  // U+2028 and U+2029 cannot end a line).
  replace_all(s, "@INDEX_PATH@", chain::write_json(chain::Json(index_path)));
  // The channel name becomes a quoted string literal used as the key into
  // window.webkit.messageHandlers; a page without that handler gets no api.
  replace_all(s, "@CHANNEL@", chain::write_json(chain::Json(kBridgeChannel)));
  // The token becomes a string literal kept in a local of the script's closure rather than on any
  // global, and it begins every posted message.
  replace_all(s, "@TOKEN@", chain::write_json(chain::Json(token)));
  // The names are moved in because they are not used afterwards; they become an array literal
  // whose forEach defines one api function per name.
  replace_all(s, "@NAMES@", chain::write_json(chain::Json(std::move(names))));
  return s;
}

}  // namespace wallet
