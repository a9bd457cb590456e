#include "gtk/shell/bridge_script.h"

#include <cstdint>

namespace talvoy::gtk {
namespace {

// Commands travel by fetch, so raw bodies and raw answers stay bytes end to end. A failure
// answers with a non-2xx status and the failure text as the body; the promise rejects with
// that text unchanged.
//
// The script runs before any page script and keeps its own references to what carries the
// per-process key: the page's scripts may later replace fetch, Headers or anything on
// Object.prototype, and none of that may see the key. So the headers and the request options
// are plain objects without a prototype (read by the browser without running page code), and
// fetch is the one taken at start.
constexpr std::string_view source = R"JS((() => {
  "use strict";
  if (window.__TALVOY_BRIDGE__ || location.protocol !== "@PROTOCOL@:") return;
  const endpoint = "@IPC@";
  const invokeKey = "@KEY@";
  const callbacks = new Map();
  let nextCallback = 1;

  const send = window.fetch.bind(window);
  const create = Object.create;
  const bare = () => create(null);
  const entries = Object.entries;
  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  const ownHeaders = ["content-type", "x-talvoy-invoke-key"];

  async function invoke(command, payload, headers) {
    const raw = isBytes(payload);
    const sent = bare();
    if (headers)
      for (const [name, value] of entries(headers)) {
        const lower = String(name).toLowerCase();
        if (!ownHeaders.includes(lower)) sent[lower] = String(value);
      }
    sent["content-type"] = raw ? "application/octet-stream" : "application/json";
    sent["x-talvoy-invoke-key"] = invokeKey;
    const body = raw ? payload : JSON.stringify(payload === undefined ? {} : payload);
    const options = bare();
    options.method = "POST";
    options.headers = sent;
    options.body = body;
    let response;
    try {
      response = await send(endpoint + encodeURIComponent(command), options);
    } catch (error) {
      throw String((error && error.message) || error);
    }
    if (!response.ok) throw await response.text();
    const type = response.headers.get("Content-Type") || "";
    if (type.startsWith("application/octet-stream")) return response.arrayBuffer();
    const text = await response.text();
    return text === "" ? null : JSON.parse(text);
  }

  function registerCallback(handler) {
    const id = nextCallback++;
    callbacks.set(id, handler);
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  const bridge = { invoke, registerCallback, unregisterCallback };
  Object.defineProperty(bridge, "@DELIVER@", {
    value: (id, message) => {
      const handler = callbacks.get(id);
      if (handler) handler(message);
    },
  });
  Object.defineProperty(window, "__TALVOY_BRIDGE__", { value: Object.freeze(bridge), enumerable: false });
})();)JS";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string bridge_script(std::string_view ipc_base, std::string_view invoke_key, std::string_view page_scheme) {
    std::string script(source);
    replace_all(script, "@PROTOCOL@", page_scheme);
    replace_all(script, "@IPC@", ipc_base);
    replace_all(script, "@KEY@", invoke_key);
    replace_all(script, "@DELIVER@", deliver_function);
    return script;
}

std::string delivery_script(std::int64_t callback, std::string_view message_json) {
    return "window.__TALVOY_BRIDGE__ && window.__TALVOY_BRIDGE__." + std::string(deliver_function) + "(" +
           std::to_string(callback) + ", " + std::string(message_json) + ");";
}

}  // namespace talvoy::gtk
