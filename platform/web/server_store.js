// The page served by the class server (tutor-server puts this script in
// before the page's own): a bar above the screen where the pupil signs in
// with their name and code, and the calls through which the program's
// server store (server_store.cpp) sends each result once, as its record line
// with its id, and is answered with the class's table. When the server cannot
// be reached, the results are kept in this browser (localStorage) under the
// pupil signed in, and sent when it is back, only while that pupil is signed
// in; what is played while nobody is signed in stays in this browser and is
// never sent. One line under the screen says so.
(function() {
'use strict';
// The class's link: its name, '-' and its key, as the codes sheet prints it.
const match = location.pathname.match(/^\/c\/(([A-Za-z0-9_-]{1,32})-[a-z0-9]{10})\/$/);
if (!match) return;
const klass = match[1], className = match[2];
const queueKey = 'talliveronska queue ' + klass;  // [{id, pupil, line}]
const tableKey = 'talliveronska table ' + klass;  // the last table seen, as hex
let csrf = null, pupil = null, flushing = false;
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
        flush();
        focusScreen();
    } catch (error) {
        say('Not signed in: ' + error.message);
    }
});

// ---- the server
class Unreachable extends Error {}
async function call(method, path, body) {
    const headers = {};
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    if (csrf && method !== 'GET') headers['X-CSRF-Token'] = csrf;
    const sentAt = signings;
    let response;
    try {
        response = await fetch(path, {
            method: method,
            headers: headers,
            credentials: 'same-origin',
            cache: 'no-store',
            body: body === undefined ? undefined : JSON.stringify(body)
        });
    } catch (error) {
        throw new Unreachable('the class server cannot be reached');
    }
    const answer = await response.json().catch(() => ({}));
    if (response.status === 401) {
        if (sentAt === signings) {
            pupil = csrf = null;
            showSignIn();
        }
        throw new Unreachable('nobody is signed in');
    }
    if (response.status >= 500 || response.status === 429) throw new Unreachable(answer.error || response.statusText);
    if (!response.ok) {
        const error = new Error(answer.error || response.statusText);
        error.status = response.status;
        error.answer = answer;
        throw error;
    }
    return answer;
}

function queue() {
    try {
        return JSON.parse(localStorage.getItem(queueKey) || '[]');
    } catch (error) {
        return [];
    }
}
function setQueue(lines) {
    try {
        localStorage.setItem(queueKey, JSON.stringify(lines));
    } catch (error) { /* storage refused */
    }
}
// Each result gets an id once, made here, and goes with it to the server
// every time it is sent (kept, sent again after an answer that never came):
// the server stores a pupil's line of an id once.
function newId() {
    const bytes = new Uint8Array(12);
    crypto.getRandomValues(bytes);
    return Date.now().toString(36) + ':' + Array.from(bytes, b => b.toString(16).padStart(2, '0')).join('');
}
function keepLine(entry) {
    const lines = queue();
    lines.push(entry);
    setQueue(lines.slice(-1000));
}

// Sends the results kept for the signed-in pupil, one at a time; those of
// another pupil (or of nobody) stay.
async function flush() {
    if (flushing || !pupil) return;
    flushing = true;
    const who = pupil;
    let sent = 0;
    try {
        for (;;) {
            const entry = queue().find(kept => kept.pupil === who);
            if (!entry || pupil !== who) break;
            try {
                await call('POST', '/api/results', {id: entry.id, line: entry.line});
                ++sent;
            } catch (error) {
                if (error instanceof Unreachable) break;
                // Refused for good (the server will never take it): said, and dropped.
                say('A result kept in this browser was refused: ' + error.message);
            }
            setQueue(queue().filter(kept => kept.id !== entry.id));
        }
        if (sent) say('The results kept in this browser are with the class server now.');
    } finally {
        flushing = false;
    }
}
setInterval(flush, 20000);
window.addEventListener('online', flush);

function tellKept(reason) { say(reason + ': your results are kept in this browser and sent when the server is back.'); }
function cacheTable(hex) {
    try {
        localStorage.setItem(tableKey, hex);
    } catch (error) { /* kept in memory only */
    }
}

// The program's calls (server_store.cpp); each resolves to a text.
window.tutorServer = {
    // The class's table to show: "ok 0 HEX", "offline", or "error REASON".
    read: async function() {
        try {
            const answer = await call('GET', '/api/table');
            cacheTable(answer.bytes);
            flush();
            return 'ok 0 ' + answer.bytes;
        } catch (error) {
            if (error instanceof Unreachable) {
                tellKept(capital(error.message));
                return 'offline';
            }
            return 'error ' + error.message;
        }
    },
    // One result: "ok PLACE HEX" (the table after it, the place the game
    // got, 0 for none), "offline" (kept here), or "error REASON" (refused).
    result: async function(line) {
        const entry = {id: newId(), pupil: pupil || '', line: line};
        if (!pupil) {
            keepLine(entry);
            say('Nobody is signed in: this result stays in this browser and goes to nobody\'s record.');
            return 'offline';
        }
        try {
            const answer = await call('POST', '/api/results', {id: entry.id, line: line});
            cacheTable(answer.table.bytes);
            say('');
            flush();
            return 'ok ' + answer.place + ' ' + answer.table.bytes;
        } catch (error) {
            if (error instanceof Unreachable) {
                // Kept under the pupil who played it, whoever signs in next.
                keepLine(entry);
                tellKept(capital(error.message));
                return 'offline';
            }
            return 'error ' + error.message;
        }
    },
    // The table as the game left it while the server was away.
    keepTable: function(hex) { cacheTable(hex); },
    // The class table's bytes as hex, for the page's "Download the table"; throws why not.
    table: async function() {
        return (await call('GET', '/api/table')).bytes;
    },
    cached: function() {
        try {
            return localStorage.getItem(tableKey) || '';
        } catch (error) {
            return '';
        }
    },
    get pupil() { return pupil; },
    get queued() { return queue().filter(kept => kept.pupil && kept.pupil === pupil).length; },
};
const capital = text => text.charAt(0).toUpperCase() + text.slice(1);

call('GET', '/api/session').then(answer => {
    if (answer.kind === 'pupil' && answer.link === klass) {
        csrf = answer.csrf;
        pupil = answer.pupil;
        ++signings;
        showSignedIn();
        flush();
    } else {
        showSignIn();
    }
}, () => showSignIn());
})();
