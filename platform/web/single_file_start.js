// Put right after the single file's program (single_file.py): the program
// is unpacked and compiled from here on, while the browser goes on with the
// page and its script, and single_file.js only instantiates it. Null where
// the browser cannot unpack it (no DecompressionStream).
window.tutorProgram = (function () {
  'use strict';
  if (!window.DecompressionStream) return null;
  const packed = atob(document.getElementById('tutor-program').textContent.trim());
  const bytes = new Uint8Array(packed.length);
  for (let i = 0; i < packed.length; i++) bytes[i] = packed.charCodeAt(i);
  const wasm = new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate')),
                            { headers: { 'Content-Type': 'application/wasm' } });
  return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(wasm) :
    wasm.arrayBuffer().then(program => WebAssembly.compile(program));
})();
