// The page served by the class server (tutor-server puts this script in
// before the page's own): a bar above the screen where the pupil signs in
// with their name and code, and the calls through which the program's
// server store (server_store.cpp) reads the class's table with its version
// and writes it only if unchanged. When the server cannot be reached, or
// nobody is signed in, the results are kept in this browser (localStorage,
// per pupil) and sent when it is back; one line under the screen says so.
(function() {
'use strict';
// The class's link: its name, '-' and its key, as the codes sheet prints it.
const match = location.pathname.match(/^\/c\/(([A-Za-z0-9_-]{1,32})-[a-z0-9]{10})\/$/);
if (!match) return;
const klass = match[1], className = match[2];
const queueKey = 'talliveronska queue ' + klass;  // [{pupil, line}]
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
// Each record line gets an id once, made here, and goes with it to the
// server every time it is sent (kept, sent again after an answer that never
// came): the server stores a line of an id it has once.
const lineIds = new Map();  // line -> id, until the line is in or kept
function newId() {
    const bytes = new Uint8Array(12);
    crypto.getRandomValues(bytes);
    return Date.now().toString(36) + ':' + Array.from(bytes, b => b.toString(16).padStart(2, '0')).join('');
}
function idOf(line) {
    if (!lineIds.has(line)) lineIds.set(line, newId());
    return lineIds.get(line);
}
function keepLine(line) {
    if (!line) return;
    const lines = queue();
    lines.push({id: idOf(line), pupil: pupil || '', line: line});
    lineIds.delete(line);
    setQueue(lines.slice(-1000));
}

// Sends the lines kept for the signed-in pupil (and those kept while
// nobody was signed in); the server merges the games among them.
async function flush() {
    if (flushing || !pupil) return;
    const mine = queue().filter(entry => entry.pupil === pupil || entry.pupil === '').slice(0, 200);
    if (!mine.length) return;
    const sending = new Set(mine.map(entry => entry.id));
    flushing = true;
    try {
        await call('POST', '/api/records', {lines: mine.map(entry => ({id: entry.id, line: entry.line})), merge: true});
        setQueue(queue().filter(entry => !sending.has(entry.id)));
        say('The results kept in this browser are in the class table now.');
    } catch (error) {
        // Refused for good (not merely unreachable): the server will never take them.
        if (!(error instanceof Unreachable)) setQueue(queue().filter(entry => !sending.has(entry.id)));
    } finally {
        flushing = false;
    }
}
setInterval(flush, 20000);
window.addEventListener('online', flush);

function tellKept(reason) { say(reason + ': your results are kept in this browser and sent when the server is back.'); }

// The program's calls (server_store.cpp); each resolves to a text.
window.tutorServer = {
    // "ok VERSION HEX", "offline", or "error REASON"
    read: async function() {
        try {
            const answer = await call('GET', '/api/table');
            try {
                localStorage.setItem(tableKey, answer.bytes);
            } catch (error) { /* kept in memory only */
            }
            flush();
            return 'ok ' + answer.version + ' ' + answer.bytes;
        } catch (error) {
            if (error instanceof Unreachable) {
                tellKept(capital(error.message));
                return 'offline';
            }
            return 'error ' + error.message;
        }
    },
    // "ok", "conflict", "offline" or "error REASON"
    write: async function(version, hex, line) {
        try {
            // Read and merged again after a conflict, the same line keeps its id.
            await call('PUT', '/api/table',
                {version: Number(version), bytes: hex, records: line ? [{id: idOf(line), line: line}] : []});
            lineIds.delete(line);
            try {
                localStorage.setItem(tableKey, hex);
            } catch (error) { /* kept in memory only */
            }
            say('');
            return 'ok';
        } catch (error) {
            if (error.status === 409) return 'conflict';
            if (error instanceof Unreachable) {
                tellKept(capital(error.message));
                return 'offline';
            }
            return 'error ' + error.message;
        }
    },
    // A record line with no change to the table.
    record: async function(line) {
        try {
            await call('POST', '/api/records', {lines: [{id: idOf(line), line: line}]});
            lineIds.delete(line);
        } catch (error) {
            if (error instanceof Unreachable) {
                keepLine(line);
                tellKept(capital(error.message));
            } else {
                lineIds.delete(line);
            }
        }
    },
    // The table as the game left it, and its line, kept here until the server is back.
    keep: function(hex, line) {
        if (hex) try {
                localStorage.setItem(tableKey, hex);
            } catch (error) { /* kept in memory only */
            }
        keepLine(line);
    },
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
    get queued() { return queue().length; },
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
