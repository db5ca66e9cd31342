// The served page (page + tutor.wasm) opened from a file: the browser does
// not let a page from a file read the file beside it, so the page asks for
// tutor.wasm once and starts the program from the chosen file. From a web
// server it loads tutor.wasm itself.
if (location.protocol === 'file:') {
  Module.instantiateWasm = function (imports, receive) {
    const box = document.getElementById('choose-program');
    const input = document.getElementById('program-file');
    box.style.display = 'flex';
    input.addEventListener('change', async function () {
      if (!input.files[0]) return;
      const result = await WebAssembly.instantiate(await input.files[0].arrayBuffer(), imports);
      box.style.display = 'none';
      receive(result.instance, result.module);
    });
    return {};
  };
}

// Served over https or from localhost, the page keeps itself for offline
// starts and can be installed (service_worker.js, manifest.webmanifest); a
// page that the class server serves (its sign-in bar above the screen) is
// the server's to give.
if (location.protocol !== 'file:' && window.isSecureContext && navigator.serviceWorker) {
  window.addEventListener('load', () => !document.getElementById('server-bar') &&
    navigator.serviceWorker.register('service_worker.js').catch(
    error => console.warn('tutor: not kept for offline starts: ' + (error && error.message || error))));
}
