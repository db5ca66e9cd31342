// The teacher's pages: sign-in, a new class with its preview, import, and
// the forms and buttons that change something. Every change carries the
// session's CSRF token. A form with data-api is sent as JSON of its fields;
// data-then names the page to go to after (with {field} of the answer put
// in), else the page is drawn anew.
(function () {
  'use strict';
  const csrf = document.querySelector('meta[name=csrf]').content;
  const message = document.getElementById('message');
  const say = text => { message.textContent = text; };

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
  const goOn = (where, answer) => {
    if (!where) return location.reload();
    location.href = where.replace(/\{(\w+)\}/g, (all, key) => encodeURIComponent(answer[key]));
  };

  const signin = document.getElementById('signin');
  if (signin) signin.addEventListener('submit', event => {
    event.preventDefault();
    then(send('POST', '/api/teacher/signin', { name: signin.name.value, password: signin.password.value }),
         () => location.reload());
  });

  // A new class: the names as the server reads them first, then made.
  const create = document.getElementById('create');
  if (create) {
    const preview = document.getElementById('preview');
    const names = document.getElementById('preview-names');
    const notes = document.getElementById('preview-notes');
    create.file.addEventListener('change', async () => {
      if (create.file.files[0]) create.roster.value = await create.file.files[0].text();
    });
    const asked = () => ({ name: create.name.value, roster: create.roster.value });
    create.addEventListener('submit', event => {
      event.preventDefault();
      then(send('POST', '/api/teacher/classes', Object.assign(asked(), { preview: true })), seen => {
        names.replaceChildren(...seen.names.map(name => Object.assign(document.createElement('li'), { textContent: name })));
        notes.replaceChildren(...seen.notes.map(note => Object.assign(document.createElement('p'), { textContent: note })));
        if (seen.taken) notes.append(Object.assign(document.createElement('p'),
          { textContent: 'There is a class ' + seen.class + ' already: choose another name.' }));
        document.getElementById('preview-make').disabled = seen.taken;
        preview.querySelector('h2').textContent = 'Check the ' + seen.names.length + ' names of ' + seen.class;
        preview.hidden = false;
        say('');
        preview.querySelector('h2').tabIndex = -1;
        preview.querySelector('h2').focus();
      });
    });
    document.getElementById('preview-make').addEventListener('click', () =>
      then(send('POST', '/api/teacher/classes', asked()), made => { location.href = '/teacher/' + made.class; }));
    document.getElementById('preview-back').addEventListener('click', () => {
      preview.hidden = true;
      create.roster.focus();
    });
  }

  const imported = document.getElementById('import');
  if (imported) imported.addEventListener('submit', async event => {
    event.preventDefault();
    const text = await imported.file.files[0].text();
    then(send('POST', '/api/teacher/import', text, 'application/json'), made => { location.href = '/teacher/' + made.class; });
  });

  // The class page follows the class as it plays: the part marked data-live
  // is fetched and drawn anew at each of the server's events for the class
  // (data-events), and every data-every seconds besides, but not while it
  // holds the focus, so that a keyboard's place is kept (it is drawn once the
  // focus leaves it).
  const live = document.querySelector('[data-live]');
  if (live) {
    let drawing = false, owed = false;
    const redraw = async () => {
      if (drawing || document.hidden || live.contains(document.activeElement)) {
        owed = true;
        return;
      }
      drawing = true;
      owed = false;
      try {
        const response = await fetch(location.href, { credentials: 'same-origin', cache: 'no-store' });
        if (!response.ok) return;
        const fresh = new DOMParser().parseFromString(await response.text(), 'text/html').querySelector('[data-live]');
        if (fresh && fresh.innerHTML !== live.innerHTML && !live.contains(document.activeElement)) {
          live.innerHTML = fresh.innerHTML;
          live.dataset.drawn = String(Number(live.dataset.drawn || 0) + 1);
        }
      } catch (error) {
        owed = true;  // the server away for a moment: the next round tries again
      } finally {
        drawing = false;
      }
    };
    if (live.dataset.events && window.EventSource) {
      const events = new EventSource(live.dataset.events);
      events.addEventListener('change', redraw);
      events.addEventListener('ready', () => { live.dataset.following = 'events'; });
    }
    setInterval(() => { if (owed || !live.dataset.following) redraw(); }, Number(live.dataset.every || 10) * 1000);
    live.addEventListener('focusout', () => setTimeout(() => { if (owed) redraw(); }, 0));
    document.addEventListener('visibilitychange', redraw);
  }

  document.addEventListener('submit', event => {
    const form = event.target.closest('form[data-api]');
    if (!form) return;
    event.preventDefault();
    const body = {};
    for (const input of form.querySelectorAll('input[name]')) body[input.name] = input.type === 'checkbox' ? input.checked : input.value;
    then(send('POST', form.dataset.api, body), answer => goOn(form.dataset.then, answer));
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
    const body = target.dataset.body ? JSON.parse(target.dataset.body) : undefined;
    then(send('POST', target.dataset.post, body), answer => goOn(target.dataset.then, answer));
  });
})();
