// Fakes of Battle.net's hosts on 127.0.0.1, one server for all four roles:
// the OAuth host (authorize redirect, code exchange, client credentials),
// the maker's broker (login redirect, handoff for the verifier), the Profile
// API (account, profile, equipment, statistics, media, item media) and the
// image host (PNG pictures). Tests set what it answers and read what it was
// asked.
'use strict';
const crypto = require('node:crypto');
const http = require('node:http');
const zlib = require('node:zlib');

// ---- pictures: a PNG of one colour ----

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
// A width x height PNG: a soft vertical gradient of `rgb`.
function png(width, height, [r, g, b]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bit depth
  header[9] = 2;  // true colour
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const shade = 0.55 + 0.45 * (1 - y / height);
    for (let x = 0; x < width; x++) {
      const at = y * (width * 3 + 1) + 1 + x * 3;
      rows[at] = r * shade; rows[at + 1] = g * shade; rows[at + 2] = b * shade;
    }
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// ---- what the account holds ----

// One equipped item in the API's shape.
function apiItem(slot, id, name, quality, extra = {}) {
  return Object.assign({
    item: { key: { href: `x/data/wow/item/${id}` }, id }, slot: { type: slot, name: slot }, quantity: 1,
    quality: { type: quality, name: quality }, name, inventory_type: { type: slot, name: extra.inventory || 'Head' },
    binding: { type: 'ON_ACQUIRE', name: 'Binds when picked up' },
  }, extra.more || {});
}

function defaultArmory() {
  return {
    account: [{ name: 'Thrall', realm: 'Whitemane', level: 24, class: 'Shaman', race: 'Orc' }],
    profile: { name: 'Thrall', level: 24, character_class: { name: 'Shaman' }, race: { name: 'Orc' }, faction: { type: 'HORDE' },
      guild: { name: 'Hordelings' }, equipped_item_level: 27, last_login_timestamp: Date.now() - 3600 * 1000 },
    equipment: [
      apiItem('HEAD', 6223, 'Crested Heater Shield', 'UNCOMMON'),
      apiItem('SHOULDER', 5404, 'Serpent Shoulders', 'RARE', {
        inventory: 'Shoulder',
        more: {
          item_subclass: { name: 'Leather' }, armor: { value: 88 }, level: { value: 29 },
          stats: [{ type: { type: 'AGILITY' }, value: 5, display: { display_string: '+5 Agility' } },
            { type: { type: 'CRIT' }, value: 1, is_equip_bonus: true, display: { display_string: 'Improves your chance to get a critical strike by 1%.' } }],
          requirements: { level: { value: 23, display_string: 'Requires Level 23' } },
          durability: { value: 60, display_string: 'Durability 60 / 60' },
          sell_price: { value: 1250 }, description: 'Scales of a coiled serpent.',
        },
      }),
      apiItem('CHEST', 2870, 'Shining Silver Breastplate', 'RARE', { inventory: 'Chest' }),
      apiItem('MAIN_HAND', 1482, 'Shadowfang', 'RARE', {
        inventory: 'One-Hand',
        more: { weapon: { damage: { min_value: 29, max_value: 55, display_string: '29 - 55 Damage' }, attack_speed: { value: 2900, display_string: 'Speed 2.90' },
          dps: { value: 14.5, display_string: '(14.5 damage per second)' } } },
      }),
      // Changed since the last logout: the addon's pants stay on the doll.
      apiItem('LEGS', 6087, 'Chausses of Westfall', 'UNCOMMON', { inventory: 'Legs' }),
      apiItem('BACK', 4739, '<b>Plainstrider</b> Cloak & "Co"', 'UNCOMMON', { inventory: 'Back' }),
    ],
    statistics: { health: 612, power: 780, power_type: { name: 'Mana' }, strength: { effective: 58 }, agility: { effective: 31 },
      stamina: { effective: 55 }, intellect: { effective: 41 }, spirit: { effective: 47 }, armor: { effective: 1418 } },
  };
}

async function startFakeBnet() {
  const fake = {
    armory: defaultArmory(),
    requests: [],
    cancel: false,        // the player cancels at Battle.net
    expired: false,       // the API answers 401 to every token
    imageDelay: 0,        // milliseconds the image host waits before answering
    accountOutage: false, // the account list answers 503 with a long page
    tokens: new Set(),    // tokens handed out
    handoffs: new Map(),  // handoff -> {challenge, used}
    codes: new Set(),
  };
  const issue = () => {
    const token = `tok-${crypto.randomBytes(8).toString('hex')}`;
    fake.tokens.add(token);
    return token;
  };
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      const url = new URL(req.url, fake.url);
      const q = url.searchParams;
      fake.requests.push({ method: req.method, path: url.pathname, query: Object.fromEntries(q), headers: req.headers, body });
      const json = (status, value) => { res.writeHead(status, { 'content-type': 'application/json;charset=UTF-8' }); res.end(JSON.stringify(value)); };
      const redirect = (to) => { res.writeHead(302, { location: to }); res.end(); };
      const p = url.pathname;

      // OAuth host.
      if (req.method === 'GET' && p === '/authorize') {
        const back = new URL(q.get('redirect_uri'));
        back.searchParams.set('state', q.get('state'));
        if (fake.cancel) back.searchParams.set('error', 'access_denied');
        else { const code = `code-${crypto.randomBytes(4).toString('hex')}`; fake.codes.add(code); back.searchParams.set('code', code); }
        return redirect(back.href);
      }
      if (req.method === 'POST' && p === '/token') {
        const form = new URLSearchParams(body);
        if (form.get('grant_type') === 'client_credentials' || fake.codes.delete(form.get('code'))) {
          return json(200, { access_token: issue(), token_type: 'bearer', expires_in: 86399 });
        }
        return json(400, { error: 'invalid_grant', error_description: 'Invalid authorization code' });
      }
      // Broker.
      if (req.method === 'GET' && p === '/bnet/login') {
        const back = new URL(`http://localhost:${q.get('port')}/bnet/done`);
        back.searchParams.set('state', q.get('state'));
        if (fake.cancel) back.searchParams.set('error', 'access_denied');
        else {
          const handoff = `h-${crypto.randomBytes(6).toString('hex')}`;
          fake.handoffs.set(handoff, { challenge: q.get('challenge') });
          back.searchParams.set('handoff', handoff);
        }
        return redirect(back.href);
      }
      if (req.method === 'POST' && p === '/bnet/token') {
        let sent = {};
        try { sent = JSON.parse(body); } catch { /* refused below */ }
        const pending = fake.handoffs.get(sent.handoff);
        fake.handoffs.delete(sent.handoff);
        const challenge = crypto.createHash('sha256').update(String(sent.verifier || '')).digest('base64url');
        if (!pending || pending.challenge !== challenge) return json(400, { error: 'that sign-in can no longer be completed' });
        return json(200, { access_token: issue(), expires_in: 86399 });
      }
      // Image host.
      if (req.method === 'GET' && p.startsWith('/img/')) {
        const colour = p.includes('render') ? [120, 90, 200] : p.includes('avatar') ? [200, 120, 60] : [60 + (p.length * 37) % 180, 150, 90];
        const size = p.includes('render') ? [230, 300] : [56, 56];
        return setTimeout(() => { res.writeHead(200, { 'content-type': 'image/png' }); res.end(png(size[0], size[1], colour)); }, fake.imageDelay);
      }
      // Profile API.
      const token = String(req.headers.authorization || '').replace(/^Bearer /, '');
      if (!fake.tokens.has(token) || fake.expired) return json(401, { code: 401, type: 'BLZWEBAPI00000401', detail: 'Unauthorized' });
      const a = fake.armory;
      if (p === '/profile/user/wow' && fake.accountOutage) {
        res.writeHead(503, { 'content-type': 'text/html' });
        return res.end(`<html><body>${'Service Unavailable '.repeat(100)}</body></html>`);
      }
      if (p === '/profile/user/wow') {
        return json(200, { wow_accounts: [{ id: 1, characters: a.account.map((c, i) => ({
          character: { href: `${fake.url}/profile/wow/character/${c.realm.toLowerCase()}/${c.name.toLowerCase()}?namespace=x` },
          name: c.name, id: 500 + i, level: c.level, playable_class: { name: c.class }, playable_race: { name: c.race }, faction: { type: 'HORDE' },
          realm: { name: c.realm, slug: c.realm.toLowerCase() },
        })) }] });
      }
      const item = /^\/data\/wow\/media\/item\/(\d+)$/.exec(p);
      if (item) return json(200, { id: Number(item[1]), assets: [{ key: 'icon', value: `${fake.url}/img/icons/${item[1]}.png` }] });
      const ch = /^\/profile\/wow\/character\/([^/]+)\/([^/]+)(\/[a-z-]+)?$/.exec(p);
      if (ch) {
        const known = a.account.some((c) => c.realm.toLowerCase() === decodeURIComponent(ch[1]) && c.name.toLowerCase() === decodeURIComponent(ch[2]));
        if (!known) return json(404, { code: 404, type: 'BLZWEBAPI00000404', detail: 'Not Found' });
        const tail = ch[3] || '';
        if (tail === '') return json(200, a.profile);
        if (tail === '/equipment') return json(200, { equipped_items: a.equipment });
        if (tail === '/statistics') return json(200, a.statistics);
        if (tail === '/character-media') {
          return json(200, { assets: [{ key: 'avatar', value: `${fake.url}/img/${ch[1]}/${ch[2]}-avatar.png` },
            { key: 'main-raw', value: `${fake.url}/img/${ch[1]}/${ch[2]}-render.png` }] });
        }
      }
      return json(404, { code: 404, type: 'BLZWEBAPI00000404', detail: 'Not Found' });
    });
  });
  const sockets = new Set();
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  fake.url = `http://127.0.0.1:${server.address().port}`;
  // What the program needs to talk to this fake: in "server" mode through
  // the broker, in "direct" mode with its own credentials.
  fake.env = (mode) => Object.assign({ KV_BNET_OAUTH_HOST: fake.url, KV_BNET_API_HOST: fake.url, KV_BNET_IMAGE_HOST: fake.url },
    mode === 'direct' ? { BLIZZARD_CLIENT_ID: 'fake-client', BLIZZARD_CLIENT_SECRET: 'fake-secret' } : { KV_BNET_SERVER: fake.url });
  fake.imageRequests = () => fake.requests.filter((r) => r.path.startsWith('/img/'));
  fake.close = () => new Promise((resolve) => { for (const s of sockets) s.destroy(); server.close(resolve); });
  return fake;
}

module.exports = { startFakeBnet, png };
