// The single file carries its program deflated, as base64 in a script
// element of its own that is never run (single_file.py): the browser's own
// DecompressionStream inflates it and the program starts, from a web server
// or from a file alike.
Module.instantiateWasm = function (imports, receive) {
  const packed = atob(document.getElementById('tutor-program').textContent.trim());
  const bytes = new Uint8Array(packed.length);
  for (let i = 0; i < packed.length; i++) bytes[i] = packed.charCodeAt(i);
  if (!window.DecompressionStream) {
    document.getElementById('screen-box').textContent = 'This browser is too old for the tutor: it cannot unpack ' +
      'the program (DecompressionStream). A browser of 2023 or later can.';
    return {};
  }
  new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'))).arrayBuffer()
    .then(wasm => WebAssembly.instantiate(wasm, imports))
    .then(result => receive(result.instance, result.module), error => console.error('tutor: ' + error));
  return {};
};
