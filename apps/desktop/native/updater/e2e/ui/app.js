// Checks for an update and installs the one found, as the update banner would.
const bridge = window.__CORVANE__;
const steps = document.getElementById('steps');
const results = (window.__results = { progress: 0 });

function show(name, outcome, value) {
  results[name] = { outcome, value };
  const item = document.createElement('li');
  item.id = 'step-' + name;
  item.textContent = `${name}: ${outcome} ${JSON.stringify(value)}`;
  steps.appendChild(item);
}

async function call(name, cmd) {
  try {
    const value = await bridge.invoke(cmd, {});
    show(name, 'ok', value);
    return { ok: true, value };
  } catch (e) {
    show(name, 'failed', e);
    return { ok: false, value: e };
  }
}

async function main() {
  if (!bridge) return show('bridge', 'failed', 'no bridge');
  await bridge.listen('cv:update-progress', () => {
    results.progress += 1;
  });
  const found = await call('check', 'check_for_update');
  if (found.ok && found.value) {
    const installed = await call('install', 'install_update');
    // Kept across the restart, so the test sees that the answer arrived.
    const rid = await bridge.invoke('plugin:store|load', { path: 'update-answer.json' });
    await bridge.invoke('plugin:store|set', { rid, key: 'install', value: installed });
    await bridge.invoke('plugin:store|save', { rid });
  }
  document.body.dataset.done = 'yes';
}

main();
