// The page served by the class server (tutor-server puts this script in
// before the page's own): a bar above the screen where the pupil signs in
// with their name and code, and the browser's side of the program's class
// table (server_store.cpp, over the client every edition shares): one
// request through fetch, the session signed in now, the line under the
// screen. What a result is, how it is sent, kept while the server is away
// and sent again under its id, and only as the pupil who made it, is the
// program's; this script asks it to send what it keeps after a sign-in,
// when the browser is back online, and now and then.
(function() {
'use strict';
// The class's link: its name, '-' and its key, as the codes sheet prints it.
const match = location.pathname.match(/^\/c\/(([A-Za-z0-9_-]{1,32})-[a-z0-9]{10})\/$/);
if (!match) return;
const klass = match[1], className = match[2];
let csrf = null, pupil = null;
// Counts sign-ins and sign-outs: a "nobody is signed in" answer to a request
// sent before the latest of them says nothing of the pupil signed in now.
let signings = 0;

// ---- the bar above the screen
const style = document.createElement('style');
style.textContent = '#server-bar { position: fixed; left: 0; right: 0; top: 0; height: 2.4em; line-height: 2.4em;' +
    ' font: 13px/2.4em sans-serif; text-align: center; color: #aaa; background: #111; white-space: nowrap; }' +
    '#server-bar select, #server-bar input, #server-bar button { font: inherit; margin: 0 0.3em; }' +
    '#server-bar input { width: 6em; } #server-bar a { color: #55ffff; }' +
    '#screen-box, #end, #choose-program { top: 2.4em !important; }';
document.head.appendChild(style);
const bar = document.createElement('form');
bar.id = 'server-bar';
bar.setAttribute('aria-label', 'Sign in to the class');
document.body.insertBefore(bar, document.body.firstChild);
// Keys typed here are the form's, not the tutor's.
bar.addEventListener('keydown', event => event.stopPropagation());

function say(text) {
    const line = document.getElementById('message');
    if (line) line.textContent = text;
}
const focusScreen = () => {
    const screen = document.getElementById('screen');
    if (screen) screen.focus();
};

function showSignedIn() {
    bar.innerHTML = '';
    bar.append('Class ' + className + ': signed in as ');
    const who = document.createElement('b');
    who.id = 'server-pupil';
    who.textContent = pupil;
    const out = document.createElement('a');
    out.href = '#';
    out.id = 'server-signout';
    out.textContent = 'Sign out';
    out.addEventListener('click', async event => {
        event.preventDefault();
        await call('POST', '/api/signout').catch(() => null);
        pupil = csrf = null;
        ++signings;
        showSignIn();
    });
    bar.append(who, ' \u00b7 ', out);
}

async function showSignIn() {
    // A form already there with its names keeps what the pupil has chosen
    // and typed; one whose names never came is drawn and asked again.
    if (bar.name && bar.name.options && bar.name.options.length > 0 && bar.code) return;
    bar.innerHTML = '';
    const names = document.createElement('select');
    names.name = 'name';
    names.setAttribute('aria-label', 'Your name');
    const code = document.createElement('input');
    code.name = 'code';
    code.autocomplete = 'off';
    code.placeholder = 'code';
    code.setAttribute('aria-label', 'Your code');
    const button = document.createElement('button');
    button.textContent = 'Sign in';
    bar.append('Class ' + className + ': ', names, code, button);
    try {
        const list = await call('GET', '/api/classes/' + klass + '/pupils');
        for (const name of list.pupils) names.add(new Option(name, name));
    } catch (error) {
        say('The class server cannot be reached: ' + error.message);
    }
}

bar.addEventListener('submit', async event => {
    event.preventDefault();
    if (!bar.name) return;
    try {
        const answer =
            await call('POST', '/api/classes/' + klass + '/signin', {name: bar.name.value, code: bar.code.value});
        csrf = answer.csrf;
        pupil = answer.pupil;
        ++signings;
        showSignedIn();
        say('');
        sendKept();
        focusScreen();
    } catch (error) {
        say('Not signed in: ' + error.message);
    }
});

// ---- the server
// One request: "STATUS\nBODY", status 0 when the server was not reached (the
// body says why). `asCsrf`, when given, is the session the request is made
// for: one signed out in the bar meanwhile sends nothing (401).
async function send(method, path, body, asCsrf) {
    if (asCsrf !== undefined && asCsrf !== (csrf || '')) return '401\n{"error": "nobody is signed in"}';
    const headers = {};
    if (body) headers['Content-Type'] = 'application/json';
    if (csrf && method !== 'GET') headers['X-CSRF-Token'] = csrf;
    const sentAt = signings;
    // A server that does not answer within 15 s counts as away (the program
    // waits for the answer).
    const abort = new AbortController(), timer = setTimeout(() => abort.abort(), 15000);
    let status, text;
    try {
        const response = await fetch(path, {
            method: method,
            headers: headers,
            credentials: 'same-origin',
            cache: 'no-store',
            signal: abort.signal,
            body: body || undefined
        });
        status = response.status;
        text = await response.text();
    } catch (error) {
        return '0\nno answer';
    } finally {
        clearTimeout(timer);
    }
    // The session has ended on the server: the bar asks for a sign-in again.
    if (status === 401 && sentAt === signings) {
        pupil = csrf = null;
        showSignIn();
    }
    return status + '\n' + text;
}
// The bar's own requests: the answer's JSON, or an error with its reason.
async function call(method, path, body) {
    const text = await send(method, path, body === undefined ? '' : JSON.stringify(body));
    const status = parseInt(text, 10), rest = text.slice(text.indexOf('\n') + 1);
    if (status === 0) throw new Error(rest);
    let answer = {};
    try {
        answer = JSON.parse(rest);
    } catch (error) { /* no JSON */
    }
    if (status === 401) throw new Error('nobody is signed in');
    if (status < 200 || status > 299) throw new Error(answer.error || String(status));
    return answer;
}

const sendKept = () => { if (pupil && Module.page && Module.page.sendKept) Module.page.sendKept(); };
setInterval(sendKept, 20000);
window.addEventListener('online', sendKept);

// Results that the page of before kept in this browser (localStorage, a
// list of {id, pupil, line}), handed to the program once and then removed.
const oldQueueKey = 'talliveronska queue ' + klass;
function oldKept() {
    let lines = [];
    try {
        lines = JSON.parse(localStorage.getItem(oldQueueKey) || '[]');
    } catch (error) { /* none readable */
    }
    if (!Array.isArray(lines)) return '';
    const one = text => typeof text === 'string' && !/[\r\n]/.test(text);
    return lines.filter(kept => kept && one(kept.id) && one(kept.pupil) && typeof kept.line === 'string')
        .map(kept => kept.id + '\n' + kept.pupil + '\n' + kept.line.replace(/\r?\n$/, '') + '\n')
        .filter(text => text.split('\n').length === 4)
        .join('');
}

// The program's calls (server_store.cpp).
window.tutorServer = {
    oldKept: oldKept,
    oldKeptTaken: () => { try { localStorage.removeItem(oldQueueKey); } catch (error) { /* kept */ } },
    send: send,
    session: () => (pupil || '') + '\n' + (csrf || ''),
    place: () => klass + '\n' + location.hostname + '\n' + (location.port || (location.protocol === 'https:' ? 443 : 80)),
    say: say,
    // The class table's bytes as hex, for the page's "Download the table"; throws why not.
    table: async function() {
        return (await call('GET', '/api/table')).bytes;
    },
    get pupil() { return pupil; },
    // The results this browser keeps for the pupil signed in now.
    get queued() { return Module._web_kept_count ? Module._web_kept_count() : 0; },
};

call('GET', '/api/session').then(answer => {
    if (answer.kind === 'pupil' && answer.link === klass) {
        csrf = answer.csrf;
        pupil = answer.pupil;
        ++signings;
        showSignedIn();
        sendKept();
    } else {
        showSignIn();
    }
}, () => showSignIn());
})();
