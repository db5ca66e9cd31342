// The single file carries its program deflated, as base64 in a script
// element of its own that is never run (single_file.py): the browser's own
// DecompressionStream inflates it and the program starts, from a web server
// or from a file alike. The unpacking and the compile start right after the
// program's element (single_file_start.js); here the module is instantiated.
Module.instantiateWasm = function (imports, receive) {
  if (!window.tutorProgram) {
    document.getElementById('screen-box').textContent = 'This browser is too old for the tutor: it cannot unpack ' +
      'the program (DecompressionStream). A browser of 2023 or later can.';
    return {};
  }
  window.tutorProgram
    .then(module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)))
    .catch(error => console.error('tutor: ' + error));
  return {};
};
