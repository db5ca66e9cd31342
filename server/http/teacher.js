// The teacher's pages: sign-in, a new class, import, and the buttons that
// change something. Every change carries the session's CSRF token.
(function () {
  'use strict';
  const csrf = document.querySelector('meta[name=csrf]').content;
  const say = text => { document.getElementById('message').textContent = text; };

  async function send(method, url, body, type) {
    const headers = { 'X-CSRF-Token': csrf };
    if (body !== undefined) headers['Content-Type'] = type || 'application/json';
    const response = await fetch(url, { method: method, headers: headers, credentials: 'same-origin',
                                        body: body === undefined ? undefined : (type ? body : JSON.stringify(body)) });
    const answer = await response.json().catch(() => ({}));
    if (!response.ok) throw new Error(answer.error || response.statusText);
    return answer;
  }
  const then = (promise, after) => promise.then(after, error => say(error.message));

  const signin = document.getElementById('signin');
  if (signin) signin.addEventListener('submit', event => {
    event.preventDefault();
    then(send('POST', '/api/teacher/signin', { password: signin.password.value }), () => location.reload());
  });

  const create = document.getElementById('create');
  if (create) {
    create.file.addEventListener('change', async () => {
      if (create.file.files[0]) create.roster.value = await create.file.files[0].text();
    });
    create.addEventListener('submit', event => {
      event.preventDefault();
      then(send('POST', '/api/teacher/classes', { name: create.name.value, roster: create.roster.value }),
           made => { location.href = '/teacher/' + made.class; });
    });
  }

  const imported = document.getElementById('import');
  if (imported) imported.addEventListener('submit', async event => {
    event.preventDefault();
    const text = await imported.file.files[0].text();
    then(send('POST', '/api/teacher/import', text, 'application/json'), made => { location.href = '/teacher/' + made.class; });
  });

  document.addEventListener('click', event => {
    const target = event.target.closest('[data-post], [data-remove], [data-signout], [data-print]');
    if (!target) return;
    event.preventDefault();
    if (target.dataset.confirm && !confirm(target.dataset.confirm)) return;
    if (target.hasAttribute('data-print')) return window.print();
    if (target.hasAttribute('data-signout')) return then(send('POST', '/api/signout'), () => { location.href = '/teacher'; });
    if (target.dataset.remove) {
      const table = document.getElementById('top-ten');
      const url = location.pathname.replace(/^\/teacher\//, '/api/teacher/classes/') + '/table/remove';
      return then(send('POST', url, { place: Number(target.dataset.remove), version: Number(table.dataset.version) }),
                  () => location.reload());
    }
    then(send('POST', target.dataset.post), () => location.reload());
  });
})();
