#!/usr/bin/env node
// Generated origins and hosts, judged by the module's site rules (through
// site_rules_judge) and by the URL standard's parser (node's URL) plus the
// intended rule: served over https (http where the build allows it) from the
// domain or one of its subdomains, nothing but scheme, host and port given.
// The module may refuse more than the reference; it must never serve what the
// reference refuses, and must serve every canonical address of the product
// written in the rule's own alphabet.
'use strict';
const { spawnSync } = require('child_process');

const DOMAIN = 'tovask.com';
const MAX_ORIGIN = 2048;  // kMaxOriginLength: a longer origin is refused
const judge = process.argv[2];
if (!judge) {
  console.error('usage: site_rules_differential.js SITE_RULES_JUDGE');
  process.exit(2);
}

// A fixed seed: the same cases on every run.
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = generator(16);
const pick = (list) => list[Math.floor(random() * list.length)];
const often = (value, list) => (random() < 0.6 ? value : pick(list));

const NAMES = [
  'tovask.com', 'www.tovask.com', 'play.tovask.com', 'a.b.tovask.com', 'Play.Tovask.Com', 'TOVASK.COM',
  'tovask.com.attacker.net', 'nottovask.com', 'my-tovask.com', 'tovask.co', 'ovask.com', 'evil.com',
  'localhost', 'example.org', '-a.tovask.com', 'a-.tovask.com', 'a..tovask.com', '.tovask.com',
  'xn--tvask-jua.tovask.com', 'xn--zz.tovask.com', 'xn--tvask-jua.com', 'ab--c.tovask.com', '_x.tovask.com',
  '0x7f.tovask.com', 'tovask.com.1', '1.2.3.4', '127.0.0.1', '0x7f.0.0.1', '2130706433', '[::1]', '[1::2]',
  '[::ffff:127.0.0.1]', '[1::2].tovask.com', 'tovask.com.[::1]',
];
const LOOKALIKES = [
  ['o', '\u043e'], ['o', '\u03bf'], ['a', '\u0430'], ['t', '\u0442'], ['c', '\u0441'], ['o', '\uff4f'],
  ['s', '\u017f'], ['k', '\u212a'], ['.', '\u3002'], ['.', '\uff0e'], ['.', '\uff61'], ['v', '\u1d20'],
];
const INSERTS = [
  '\u00ad', '\u200d', '\u200b', '\ufeff', '\u00df', '\u0131', '%2e', '%2E', '%2F', '%5C', '%00', '%', '\\',
  '/', '?', '#', '@', ':', ' ', '\t', '\n', '\0', '\x7f', '[', ']', '*', '^', '|',
];
const SEPARATORS = ['/', '\\', '?', '#', '@', ':', ':1', '%2F', '%5C', '%40', ';', '&', ' ', '\t', '\0'];
const PORTS = [
  ':', ':0', ':1', ':80', ':443', ':8443', ':65535', ':65536', ':99999', ':123456', ':00080', ':000000080',
  ':-1', ':+1', ':1e3', ':0x50', ':1.tovask.com', ':80:80', ': 80', ':80/', ':80?',
];
const USERINFO = ['user@', 'user:pw@', ':@', '@', 'tovask.com@', 'www.tovask.com:443@', 'evil.com@'];
const SCHEMES = ['HTTPS', 'HtTpS', 'http', 'HTTP', 'ftp', 'file', 'ws', 'wss', 'javascript', 'blob:https', 'data', 'httpss', ''];
const JOINERS = [':/', ':\\\\', ':///', ':', ' ://', '://\t', '://\\'];

function lookalike(name) {
  const [from, to] = pick(LOOKALIKES);
  const at = name.indexOf(from);
  return at < 0 ? name : name.slice(0, at) + to + name.slice(at + 1);
}
function flipCase(name) {
  return [...name].map((c) => (random() < 0.3 ? (c === c.toLowerCase() ? c.toUpperCase() : c.toLowerCase()) : c)).join('');
}
function insert(name) {
  const at = Math.floor(random() * (name.length + 1));
  return name.slice(0, at) + pick(INSERTS) + name.slice(at);
}
function percentEncode(name) {
  return [...name].map((c) => (random() < 0.2 ? '%' + c.charCodeAt(0).toString(16).padStart(2, '0') : c)).join('');
}

// A host with its port, as location.host gives it or an origin carries it.
function hostAndPort() {
  let name = pick(NAMES);
  const steps = Math.floor(random() * 3);
  for (let i = 0; i < steps; ++i) {
    switch (Math.floor(random() * 7)) {
      case 0: name = flipCase(name); break;
      case 1: name = lookalike(name); break;
      case 2: name = insert(name); break;
      case 3: name = percentEncode(name); break;
      case 4: name = 'evil.com' + pick(SEPARATORS) + '.' + name; break;  // another host, read first
      case 5: name += '.'.repeat(1 + Math.floor(random() * 2)); break;
      case 6: name = 'a'.repeat(pick([63, 64, 255, 2100])) + '.' + name; break;  // overlong
    }
  }
  return often('', USERINFO) + name + often('', PORTS);
}

const asciiLower = (text) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());
const RULE_ALPHABET = /^[A-Za-z0-9.-]+(:[0-9]{1,5})?$/;

function reference(mode, text) {
  let url;
  try {
    url = new URL(mode === 'h' ? 'https://' + text + '/' : text);
  } catch {
    return { serves: false, canonical: false };
  }
  const schemes = mode === 'O' ? ['https:', 'http:'] : ['https:'];
  let name = url.hostname;
  if (name.endsWith('.')) name = name.slice(0, -1);
  const serves = schemes.includes(url.protocol) && !url.username && !url.password && !url.search && !url.hash &&
                 url.pathname === '/' && (name === DOMAIN || name.endsWith('.' + DOMAIN));
  const canonical = mode === 'h' ? url.host === asciiLower(text) : url.origin === asciiLower(text);
  return { serves, canonical };
}

// The product's own addresses in the rule's alphabet, which the module must serve.
function mustServe(mode, text, ref) {
  if (!ref.serves || !ref.canonical || Buffer.byteLength(text) >= MAX_ORIGIN) return false;
  const host = mode === 'h' ? text : text.slice(text.indexOf('://') + 3);
  const subdomains = host.toLowerCase().split(':')[0].split('.');
  return RULE_ALPHABET.test(host) && !subdomains.some((label) => label.startsWith('xn--'));
}

const cases = [];
for (const host of ['tovask.com', 'www.tovask.com', 'a.b.tovask.com', 'tovask.com:8443', 'www.tovask.com:65535',
                    'tovask.com.', 'WWW.TOVASK.COM', 'play.tovask.com.:80', '-a.tovask.com', 'tovask.com:0',
                    'a'.repeat(63) + '.tovask.com']) {
  cases.push(['h', host], ['o', 'https://' + host], ['O', 'HTTPS://' + host], ['O', 'http://' + host]);
}
const fixed = cases.length;
for (let i = 0; i < 2000; ++i) cases.push(['h', hostAndPort()]);
for (let i = 0; i < 2000; ++i) {
  const origin = often('https', SCHEMES) + often('://', JOINERS) + hostAndPort();
  cases.push(['o', origin], ['O', origin]);
}

const input = cases.map(([mode, text]) => mode + ' ' + Buffer.from(text, 'utf8').toString('hex')).join('\n') + '\n';
const run = spawnSync(judge, [DOMAIN], { input, encoding: 'utf8', maxBuffer: 1 << 24 });
if (run.status !== 0) {
  console.error(`site_rules_judge failed (${run.status ?? run.signal}): ${run.stderr}`);
  process.exit(1);
}
const verdicts = run.stdout.split('\n').filter((line) => line !== '');
if (verdicts.length !== cases.length) {
  console.error(`site_rules_judge answered ${verdicts.length} of ${cases.length} cases`);
  process.exit(1);
}

const show = (text) => JSON.stringify(text.length > 120 ? text.slice(0, 120) + '...' : text);
const failures = [];
const failedCases = new Set();
let servedByBoth = 0;
let refusedBeyond = 0;
// SHOW_BEYOND=1 lists what the module alone refuses.
cases.forEach(([mode, text], i) => {
  const module = verdicts[i] === '1';
  const ref = reference(mode, text);
  const fail = (why) => {
    failures.push(`${why}: ${mode} ${show(text)}`);
    failedCases.add(i);
  };
  if (module && !ref.serves) fail('served, though the reference refuses');
  if (!module && mustServe(mode, text, ref)) fail('refused, though a product address');
  if (i < fixed && !module) fail('refused a fixed product address');
  if (module && ref.serves) ++servedByBoth;
  if (!module && ref.serves) {
    ++refusedBeyond;
    if (process.env.SHOW_BEYOND) console.log(`refused by the module alone: ${mode} ${show(text)}`);
  }
});

for (const failure of failures.slice(0, 40)) console.log(failure);
console.log(`site rules against the URL standard: ${cases.length} cases, ${servedByBoth} served by both, ` +
            `${refusedBeyond} refused by the module alone`);
console.log(`${cases.length - failedCases.size} passed, ${failedCases.size} failed`);
process.exit(failures.length === 0 ? 0 : 1);
