// Drives the website in headless Chromium for ServiceWebPagesTest.
//   node WebPagesBrowser.mjs SCENARIO BASE_URL '{"key": "value", ...}'
// With "browser" (a DevTools address) among the parameters the scenario runs in
// a private context of that running Chromium, otherwise in one of its own.
// Links from mails come in the parameters: the test reads the outbox between runs.
// VMP_WEB_SHOTS names a folder: every page is then also saved as PNG there,
// 1280 and 400 pixels wide. Exit code 0 when every step went as expected.
import { createHmac } from 'node:crypto';
import puppeteer from 'puppeteer-core';

const [scenario, base, paramsJson] = process.argv.slice(2);
const params = JSON.parse(paramsJson || '{}');
const shots = process.env.VMP_WEB_SHOTS;

function check(condition, what) {
    if (!condition) throw new Error(what);
}

// RFC 6238 with HMAC-SHA1, six digits, 30-second steps.
function totp(base32, seconds) {
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
    let bits = '';
    for (const c of base32.replace(/=+$/, '')) bits += alphabet.indexOf(c).toString(2).padStart(5, '0');
    const key = Buffer.from(bits.match(/.{8}/g).map((b) => parseInt(b, 2)));
    const counter = Buffer.alloc(8);
    counter.writeBigUInt64BE(BigInt(Math.floor(seconds / 30)));
    const mac = createHmac('sha1', key).update(counter).digest();
    const at = mac[mac.length - 1] & 0xf;
    return String((mac.readUInt32BE(at) & 0x7fffffff) % 1000000).padStart(6, '0');
}

async function open(page, path, status = 200) {
    const response = await page.goto(base + path, { waitUntil: 'load' });
    check(response.status() === status, `${path}: status ${response.status()}, expected ${status}`);
    return response;
}

// Fills the form posting to action and presses its (first) button.
async function submit(page, action, fields = {}, status = 200) {
    const form = `form[action="${action}"]`;
    await page.$eval(form, (f, values) => {
        for (const [name, value] of Object.entries(values)) f.elements[name].value = value;
    }, fields);
    const [response] = await Promise.all([page.waitForNavigation(), page.click(`${form} button`)]);
    check(response.status() === status, `POST ${action}: status ${response.status()}, expected ${status}`);
    return response;
}

async function text(page) {
    return page.$eval('main', (m) => m.innerText);
}

async function expectText(page, wanted) {
    const shown = await text(page);
    check(shown.includes(wanted), `expected "${wanted}" on ${page.url()}, page says:\n${shown}`);
}

async function signIn(page, email, password, code = '', status = 200) {
    await submit(page, '/anmelden', { email, password, totp: code }, status);
}

function shotName(path) {
    return path.slice(1).replace(/\W+/g, '-');
}

async function shoot(page, name) {
    if (!shots) return;
    for (const width of [1280, 400]) {
        await page.setViewport({ width, height: 800 });
        await page.screenshot({ path: `${shots}/${name}-${width}.png`, fullPage: true });
    }
    await page.setViewport({ width: 1280, height: 800 });
}

const scenarios = {
    async signUp(page) {
        await open(page, '/registrieren');
        await submit(page, '/registrieren', { email: params.email, password: params.password, password2: 'other one' },
            400);
        await expectText(page, 'Die beiden Passwörter stimmen nicht überein.');
        await submit(page, '/registrieren', { email: params.email, password: params.password, password2: params.password });
        await expectText(page, 'Bitte bestätige deine Adresse');
    },

    // Confirm through the mailed link, sign in, cloud backup on, second
    // factor set up, then out and in again with a code.
    async account(page) {
        await open(page, params.link);
        await expectText(page, 'Deine E-Mail-Adresse ist bestätigt.');
        await open(page, '/konto');
        await signIn(page, params.email, params.password);
        await expectText(page, params.email);
        await submit(page, '/konto/cloud');
        await expectText(page, 'Cloud-Sicherung eingeschaltet.');
        await open(page, '/konto/2fa');
        const secret = await page.$eval('#totp-secret', (e) => e.textContent);
        const uri = await page.$eval('#totp-uri', (e) => e.textContent);
        check(uri.startsWith('otpauth://totp/') && uri.includes(`secret=${secret}`), `URI ${uri}`);
        await submit(page, '/konto/2fa', { code: totp(secret, Date.now() / 1000 - 300) }, 400);
        await submit(page, '/konto/2fa', { code: totp(secret, Date.now() / 1000) });
        await expectText(page, 'Die Zwei-Faktor-Anmeldung ist eingeschaltet.');
        await submit(page, '/abmelden');
        await signIn(page, params.email, params.password, '', 401);
        await expectText(page, 'Bitte gib den 6-stelligen Code');
        // The next step's code: the current one was used to switch the factor on.
        await signIn(page, params.email, params.password, totp(secret, Date.now() / 1000 + 30));
        await expectText(page, params.email);
        console.log(JSON.stringify({ secret }));
    },

    // The program's browser sign-in confirmed by a visitor who signs in on the
    // way; then the backed-up data deleted after the confirmation step.
    async appLogin(page) {
        await open(page, '/app-anmeldung');
        await signIn(page, params.email, params.password);
        check(page.url() === `${base}/app-anmeldung`, `after sign-in at ${page.url()}`);
        await submit(page, '/app-anmeldung', { code: 'ZZZZ-ZZZZ' }, 400);
        await open(page, '/app-anmeldung');
        await submit(page, '/app-anmeldung', { code: params.code.toLowerCase().replace('-', ' ') });
        await expectText(page, 'Das Programm ist jetzt angemeldet.');
        await open(page, '/konto');
        await submit(page, '/konto/daten-loeschen');
        await expectText(page, 'werden endgültig gelöscht');
        await submit(page, '/konto/daten-loeschen');
        await expectText(page, 'Deine gesicherten Daten sind gelöscht.');
    },

    // The same answer whether or not the address has an account.
    async forgot(page) {
        for (const email of ['nobody@example.org', params.email]) {
            await open(page, '/passwort-vergessen');
            await submit(page, '/passwort-vergessen', { email });
            await expectText(page, 'Wenn es für diese Adresse ein Konto gibt');
        }
    },

    // A new password through the mailed link; the old one is then refused.
    async reset(page) {
        const link = params.link;
        await open(page, link);
        await submit(page, '/passwort-neu', { password: params.newPassword, password2: params.newPassword });
        await expectText(page, 'Dein Passwort ist geändert.');
        await open(page, link);
        await submit(page, '/passwort-neu', { password: 'third password', password2: 'third password' }, 400);
        await expectText(page, 'schon benutzt');
        await open(page, '/konto');
        await signIn(page, params.email, params.oldPassword, '', 401);
        await signIn(page, params.email, params.newPassword);
        await expectText(page, params.email);
    },

    // Every page in both languages; English pages carry no German; "next"
    // leads only to paths of this site; feedback and a review sent.
    async language(page) {
        const pages = [['/konto', 200], ['/registrieren', 200], ['/passwort-vergessen', 200], ['/feedback', 200],
            ['/bewerten', 200], ['/passwort-neu?token=unknown', 200], ['/e-mail-bestaetigen?token=unknown', 400]];
        const signedInPages = ['/konto', '/konto/2fa', '/app-anmeldung'];
        for (const english of [false, true]) {
            const suffix = english ? 'en' : 'de';
            await open(page, '/konto');
            if (english) {
                await Promise.all([page.waitForNavigation(), page.click('#language')]);
                check(page.url() === `${base}/konto`, `the language link went to ${page.url()}`);
            }
            for (const [path, status] of pages) {
                await open(page, path, status);
                await checkLanguage(page, english);
                await shoot(page, `${shotName(path)}-${suffix}`);
            }
            await open(page, '/konto');
            await signIn(page, params.email, params.password);
            for (const path of signedInPages) {
                await open(page, path);
                await checkLanguage(page, english);
                await shoot(page, `${shotName(path)}-signed-in-${suffix}`);
            }
            await open(page, '/konto');
            await submit(page, '/abmelden');
        }
        for (const next of ['//evil.example/x', 'https://evil.example/', '/\\evil.example', 'konto']) {
            await open(page, `/sprache/de?next=${encodeURIComponent(next)}`);
            check(page.url() === `${base}/konto`, `next ${next} led to ${page.url()}`);
        }
        await open(page, '/sprache/en?next=%2Ffeedback');
        check(page.url() === `${base}/feedback`, `next /feedback led to ${page.url()}`);
        await submit(page, '/feedback', { kind: 'bug', rating: '2', message: params.message });
        await expectText(page, 'Thanks for your feedback!');
        await open(page, '/bewerten');
        await submit(page, '/bewerten', { rating: '5', message: 'Great <b>tool</b>' });
        await expectText(page, 'Thanks for your review!');
    },

    // A form whose token was removed or changed is refused.
    async csrf(page) {
        for (const token of [null, 'forged']) {
            await open(page, '/konto');
            await page.$eval('form[action="/anmelden"]', (f, value) => {
                if (value === null) f.elements.csrf.remove();
                else f.elements.csrf.value = value;
            }, token);
            await submit(page, '/anmelden', { email: params.email, password: params.password }, 403);
            await expectText(page, 'Das Formular ist abgelaufen');
        }
    },
};

async function checkLanguage(page, english) {
    const lang = await page.$eval('html', (h) => h.lang);
    check(lang === (english ? 'en' : 'de'), `${page.url()} is in "${lang}"`);
    if (!english) return;
    const shown = await page.$eval('body', (b) => b.innerText);
    const german = shown.match(/[äöüÄÖÜß]|\b(und|oder|Konto|Passwort|Anmelden|bitte)\b/);
    check(!german, `German "${german && german[0]}" on the English page ${page.url()}:\n${shown}`);
}

const browser = params.browser
    ? await puppeteer.connect({ browserWSEndpoint: params.browser })
    : await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
    });
const context = await browser.createBrowserContext();
try {
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    // A German browser: the pages follow it until the language link is used.
    await page.setExtraHTTPHeaders({ 'Accept-Language': 'de-DE,de;q=0.9' });
    await scenarios[scenario](page);
} catch (error) {
    console.error(`${scenario}: ${error.message}`);
    process.exitCode = 1;
} finally {
    await context.close();
    await (params.browser ? browser.disconnect() : browser.close());
}
