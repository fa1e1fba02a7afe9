#include "platform/facilities.hpp"

namespace corvane::platform {

// Runs after the bridge in every application page. Clicks the page did not
// handle itself on links that open a new window (or any link with Ctrl or
// Shift held) go to the system's handler when the address is a web, mail or
// telephone address; everything else stays with the page.
std::string link_click_script() {
  return R"JS((function () {
  const bridge = window.__CORVANE__;
  if (!bridge || typeof bridge.invoke !== 'function') return;
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    let anchor = null;
    for (const node of path) {
      if (node instanceof HTMLAnchorElement && node.href) { anchor = node; break; }
    }
    if (!anchor) return;
    const newWindow = anchor.target === '_blank' || event.ctrlKey || event.shiftKey;
    if (!newWindow) return;
    let url;
    try { url = new URL(anchor.href, window.location.href); } catch (_) { return; }
    if (!external.has(url.protocol)) return;
    event.preventDefault();
    Promise.resolve(bridge.invoke('plugin:opener|open_url', { url: url.href })).catch(function (error) {
      console.warn('[opener] could not open ' + url.protocol + ' link', error);
    });
  });
})();)JS";
}

}  // namespace corvane::platform
